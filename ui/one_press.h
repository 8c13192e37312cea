// Buttons whose work must not run twice by accident: printing a bill, a
// kitchen ticket, closing the shift. A press that arrives while the work of
// the previous one is still running (a question box or a printer wait lets
// events through), and the second click of a double click, do nothing.
// Pressing again once the work is done works as always.
//
//   ConnectOnePress(BitBtn1, this, [this] { BitBtn1Click(); });
//   ConnectOnePress(N2, this, [this] { N2Click(); });
//
// The work runs under RunHandler (handler.h), like every slot.
#pragma once

#include <functional>

class QAbstractButton;
class QAction;
class QObject;

void ConnectOnePress(QAbstractButton* button, QObject* context, std::function<void()> work);
void ConnectOnePress(QAction* action, QObject* context, std::function<void()> work);
