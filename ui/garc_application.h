// The application object of both programs. Every event passes through
// RunHandler (handler.h): an exception that escapes an event handler or a
// slot shows the error box and runs the registered cleanups, and the program
// goes on with its next event. Its windows' default font is "MS Sans Serif"
// (or the nearest the system has), 11 pixels high.
//
//   int main(int argc, char** argv) {
//     GarcApplication app(argc, argv);
//     ...
//     return app.exec();
//   }
#pragma once

#include <QApplication>

class GarcApplication final : public QApplication {
 public:
  GarcApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};
