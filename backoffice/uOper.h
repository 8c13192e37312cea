// The sales journal "Журнал реализации": every line the waiter station has
// appended, narrowed by "&Фильтр" to a period between two dates and times
// of day.
#pragma once

#include <QDialog>
#include <QPushButton>

#include "date_edit.h"
#include "db_grid.h"
#include "sales_period.h"
#include "spin_edit.h"

class TfMain;

class TfOper : public QDialog {
  Q_OBJECT

 public:
  explicit TfOper(TfMain& main);

  // The period the fields now hold.
  office::Period Bounds() const;

  void Button1Click();
  void SaveButtonClick();

 private:
  TDateEdit *eDateFrom, *eDateTo;
  TSpinEdit *eHFrom, *eMFrom, *eSFrom, *eHTo, *eMTo, *eSTo;
  QPushButton* Button1;     // "&Фильтр"
  QPushButton* SaveButton;  // "Отчет": the sales report over the journal's period
  TDBGrid* RxDBGrid1;

  TfMain& main_;
};
