// The waiter station's main window: the hall map of 17 tables, each showing
// the waiter who served it last and, while the table has open lines, a busy
// colour and the table's open sum; the station's tables, its report and the
// run state every other window reads.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DunorTbl.h"
#include "dataset_rows.h"
#include "fr_dataset.h"
#include "fr_report.h"
#include "handler.h"
#include "sales_journal.h"

class TfMain : public QMainWindow {
  Q_OBJECT

 public:
  // Opens the five tables from the working folder; a missing or damaged
  // file raises the engine's error and no window is made.
  explicit TfMain(QWidget* parent = nullptr);
  ~TfMain() override;

  // The label of table StolNo shows `value`; nothing for an unknown number.
  void ShowName(const std::string& value);
  // The click on any of the 17 panels: StolNo, then the sign-in.
  void p1Click(QObject* Sender);
  // The sign-in after a panel click: the code prompt, then the table window.
  void SignIn();
  // "Операции" → "Закрыть смену".
  void N2Click();
  void tZalFilterRecord(TDataSet& dataSet, bool& accept);
  void tMenuFilterRecord(TDataSet& dataSet, bool& accept);
  QPushButton* Panel(int tableNumber) const;
  QLabel* NameLabel(int tableNumber) const;
  // The panel of `tableNumber` shows the table busy with `sum` open (any
  // sum but none), or free.
  void ShowTableSum(int tableNumber, std::optional<double> sum);
  // After a change of table StolNo's lines: its panel shows what the
  // table window's view (all its lines) now adds up to.
  void ShowOpenSum();
  // Where the last printout went, in the status bar, when no printer was
  // found (a PDF in print/); a printout that reached a printer clears it.
  // A waiter is not stopped by a box for every print.
  void ShowPrintResult(const report::PrintResult& result);

  // Run state.
  int StolNo = 0;
  std::string GarcName;
  std::string GarcCode;  // the code typed at the last sign-in
  std::string FindText;
  bool KuhOnly = false;
  // With KuhOnly: only the kitchen lines no ticket has listed yet.
  bool NewOnly = false;
  // While a cancellation ticket prints: the one line it is for.
  const TDunorRecord* TicketLine = nullptr;

  TDunorTable tMenu{"tMenu"}, tZal{"tZal"}, tSmena{"tSmena"}, tOper{"tOper"}, tGarc{"tGarc"};
  TDataSource sMenu{&tMenu}, sZal{&tZal};
  // The station only appends to the sales journal: tOper holds its fields,
  // not its lines (sales_journal.h).
  SalesJournal journal{tOper};
  TDunorTable rTab{"rTab"};
  // The day report's rows by waiter (name, lines, summ).
  TDunorTable rGarc{"rGarc"};
  TfrReport fRep;
  DatasetRows zalRows{&tZal}, dayRows{&rTab}, garcRows{&rGarc};
  TfrDBDataSet frZal{"frZal", &zalRows}, fDayRep{"fDayRep", &dayRows}, fDayGarc{"fDayGarc", &garcRows};

 signals:
  // After a panel click stored StolNo, before the sign-in.
  void TableChosen(int tableNumber);

 private:
  QAction* N2 = nullptr;

  void FormCreate();
  void BuildHall();

  // After a failed handler: a record it left half-filled is cancelled, so
  // no later scroll posts it and no later save writes it.
  std::unique_ptr<ScopedHandlerCleanup> cancelEdits_;
  std::map<int, QPushButton*> panels_;
  std::map<int, QLabel*> labels_;
  std::map<int, QLabel*> sums_;
  QLabel* printNote_ = nullptr;
};

extern TfMain* fMain;
