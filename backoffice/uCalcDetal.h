// The recipe line editor "Ингридиент в калькуляцию": how much of the
// ingredient current in the catalogue goes into one portion of the menu
// item current in the menu list.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "calc_edit.h"

class TfMain;

class TfCalcDetal : public QDialog {
  Q_OBJECT

 public:
  explicit TfCalcDetal(TfMain& main, QWidget* parent = nullptr);

  void BitBtn1Click();

 private:
  QLabel* lCap;
  TCalcEdit* eKol;
  QLabel* lEd;
  QPushButton *BitBtn1, *BitBtn2;

  TfMain& main_;
};
