// The ingredient editor "Ингридиент": the name, the accounting and purchase
// units, how many accounting units a purchase unit holds, and the purchase
// price. The stock is not edited here: only supplies change it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "calc_edit.h"

class TfMain;

class TfCatDetal : public QDialog {
  Q_OBJECT

 public:
  // A new ingredient when main.NewCat is set, else tCat's current one.
  explicit TfCatDetal(TfMain& main, QWidget* parent = nullptr);

  void eBaseEdChange();
  void BitBtn1Click();

 private:
  QLineEdit *eName, *eBaseEd, *eEd;
  TCalcEdit *eKol, *ePrice;
  QLabel* cEd;  // the accounting unit again, after "Объем/Вес"
  QPushButton *BitBtn1, *BitBtn2;

  TfMain& main_;
};
