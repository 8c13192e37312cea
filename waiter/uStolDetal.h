// The table window: the open order lines of table StolNo (the main window's
// tZal, narrowed by its filter), with adding and deleting lines, the
// kitchen ticket and the settlement with its bill. Modal over the hall.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "db_grid.h"

class TfMain;

class TfStolDetal : public QDialog {
  Q_OBJECT

 public:
  explicit TfStolDetal(TfMain& main, QWidget* parent = nullptr);

  void sAddClick();
  void sDelClick();
  void BitBtn3Click();
  void BitBtn1Click();
  void BitBtn2Click();
  // The table's total under the grid and on its panel, after any change.
  void ShowTotal();

 private:
  QToolButton* sAdd;
  QToolButton* sDel;
  TDBGrid* RxDBGrid1;
  QPushButton* BitBtn3;  // "Заказ кухня"
  QPushButton* BitBtn1;  // "Расчет"
  QPushButton* BitBtn2;  // "Закрыть"
  QLabel* lTotal;        // the table's total

  TfMain& main_;
};
