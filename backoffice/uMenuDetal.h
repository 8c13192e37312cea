// The menu item editor "Строка меню": name, price and whether the item is on
// the menu. A new item goes to the group current in the group list; an
// edited one stays in its own group.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "calc_edit.h"

class TfMain;

class TfMenuDetal : public QDialog {
  Q_OBJECT

 public:
  // A new item when main.NewMenu is set, else tMenu's current one.
  explicit TfMenuDetal(TfMain& main);

  void BitBtn1Click();

 private:
  QLineEdit* eName;
  TCalcEdit* ePrice;
  QCheckBox* InMenu;
  QPushButton *BitBtn1, *BitBtn2;

  TfMain& main_;
};
