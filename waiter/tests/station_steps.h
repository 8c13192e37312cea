// What the station's window tests do again and again: sign in by typing a
// code, enter a line through the entry window, or order straight through
// the order-line code as the entry window does.
#pragma once

#include <functional>
#include <string>

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "children.h"
#include "keyboard.h"
#include "order_lines.h"
#include "spin_edit.h"
#include "uCodeGarc.h"
#include "uMain.h"
#include "uZakazDetal.h"

// A sign-in step: the code typed into the prompt, then Enter.
inline std::function<void(TfCodeGarc*)> TypeCode(const QString& code) {
  return [code](TfCodeGarc* w) {
    TypeText(Child<QLineEdit>(w, "eCode"), code);
    QTest::keyClick(Child<QLineEdit>(w, "eCode"), Qt::Key_Return);
  };
}

// Types a search, sets the quantity and presses "Внести".
inline void EnterLine(TfZakazDetal* w, const QString& search, int kol) {
  Child<QLineEdit>(w, "efName")->clear();
  TypeText(Child<QLineEdit>(w, "efName"), search);
  Child<TSpinEdit>(w, "eKol")->setValue(kol);
  Child<QPushButton>(w, "BitBtn1")->click();
}

// Orders `kol` portions of the menu item whose name holds `search`, as the
// entry window does, for the signed-in waiter at table StolNo.
inline void Order(TfMain& m, const std::string& search, int kol) {
  m.FindText = search;
  m.tMenu.SetFiltered(true);
  waiter::AddOrderLine(m.tZal, m.tMenu, m.StolNo, m.GarcName, kol, waiter::Now());
  m.FindText.clear();
  m.tMenu.SetFiltered(true);
}
