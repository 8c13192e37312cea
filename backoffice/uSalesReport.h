// "Отчеты о продажах": the sales journal's lines in a period, grouped by
// menu item, category, waiter, hour, day or shift, as a table beside a
// chart of the takings; printed through the report engine or saved as CSV.
// The figures come from sales_report.h; this window only shows them.
//
// The period works as the journal's filter does (both ends included); the
// window opens on the period it is given and shows its figures at once.
// "&Сформировать" takes the period typed in, a new grouping applies at once.
// A journal without shift numbers offers «Смены» greyed out, its tooltip
// saying why.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "date_edit.h"
#include "fr_report.h"
#include "sales_chart.h"
#include "sales_period.h"
#include "sales_report.h"
#include "sales_report_model.h"
#include "spin_edit.h"

class TfMain;

class TfSalesReport : public QDialog {
  Q_OBJECT

 public:
  // Reads the journal of `main` (its whole table, whatever the journal's
  // own filter keeps) over `period`, grouped by menu item.
  TfSalesReport(TfMain& main, const office::Period& period);

  // The figures shown and the period they were taken over.
  const sales::Report& Shown() const { return model_.Report(); }
  const office::Period& ShownPeriod() const { return period_; }

  // "&Сформировать": the figures for the period in the fields. A date that
  // is empty or none, an hour out of range, or a start after the end is
  // refused, and the figures stay.
  void bBuildClick();
  // "&Печать": the figures as shown (in the table's order) through the
  // report engine: on the printer, or as a PDF in print/; says where.
  void bPrintClick();
  // "Сохранить &CSV": asks for a file and writes SpreadsheetCsv there.
  void bCsvClick();

  TfrReport fRep;  // the printout

 private:
  void Build(const office::Period& period, sales::Grouping by);
  void ShowPeriod(const office::Period& period);
  sales::Grouping Chosen() const;

  TDateEdit *eDateFrom, *eDateTo;
  TSpinEdit *eHFrom, *eMFrom, *eSFrom, *eHTo, *eMTo, *eSTo;
  QComboBox* cbGrouping;  // "Группировка"
  QPushButton *bBuild, *bPrint, *bCsv;
  QLabel* lCaption;  // what the figures are: the grouping and the period
  QTableView* tvRows;
  SalesChart* chart;

  SalesReportModel model_;
  SalesRowsProxy sorted_;
  office::Period period_;
  TfMain& main_;
};
