#include "garc_application.h"

#include <QFont>

#include "handler.h"

GarcApplication::GarcApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Every window's default font, dialogs included (a top-level window does
  // not take its parent's font).
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
}

bool GarcApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  // A failed event counts as handled: the error was shown, and nothing else
  // (a parent widget, a shortcut) should act on it a second time.
  if (!RunHandler([&] { handled = QApplication::notify(receiver, event); })) return true;
  return handled;
}
