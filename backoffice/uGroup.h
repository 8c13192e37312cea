// The group editor "Группа": a name and the category picked from a list.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

class TfMain;

class TfGroup : public QDialog {
  Q_OBJECT

 public:
  // A new group when main.NewGroup is set, else the current one.
  explicit TfGroup(TfMain& main);

  void BitBtn1Click();

 private:
  QLineEdit* eName;
  QComboBox* eType;
  QPushButton *BitBtn1, *BitBtn2;  // "Внести", "Закрыть"

  TfMain& main_;
};
