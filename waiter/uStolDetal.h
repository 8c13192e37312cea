// The table window: the open order lines of table StolNo (the main window's
// tZal, narrowed by its filter), with adding and deleting lines, the
// kitchen ticket and the settlement with its bill. Modal over the hall.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <string>

#include "DunorTbl.h"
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
  // A kitchen ticket over the table's kitchen lines (only those not sent
  // yet with `newOnly`, then marked sent), or over the one line `line` (a
  // cancellation); `mark` on top. The list shows every line again after.
  void PrintTicket(bool newOnly, const TDunorRecord* line, const std::string& mark);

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
