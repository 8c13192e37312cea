// The waiter editor "Официант": the name and the code ("Пароль") the waiter
// signs in with at the station. Refuses an empty name, an empty code and a
// code another waiter has.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

class TfMain;

class TfGarcDetal : public QDialog {
  Q_OBJECT

 public:
  // A new waiter when main.NewGarc is set, else tGarc's current one.
  TfGarcDetal(TfMain& main, QWidget* parent = nullptr);

  void BitBtn1Click();

 private:
  QLineEdit *eName, *eCode;
  QPushButton *BitBtn1, *BitBtn2;

  TfMain& main_;
};
