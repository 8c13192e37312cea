// Finding a window's controls by their object names, as a test robot or a
// screen reader would, so that windows keep their controls private.
//
//   Child<QPushButton>(w, "BitBtn1")->click();
//   TypeText(Child<QLineEdit>(w, "efName"), "борщ");
//   Child<QAction>(main, "N2")->trigger();
//
// A control that is not there, or not of that kind, ends the test run with
// its name: every later step would fail less clearly.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

template <class T>
T* Child(const QObject* parent, const char* objectName) {
  T* child = parent->findChild<T*>(QString::fromLatin1(objectName));
  if (!child)
    qFatal("%s has no %s named %s", qPrintable(parent->objectName()), T::staticMetaObject.className(), objectName);
  return child;
}
