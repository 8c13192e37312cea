// The waiter station's main window: the hall map of 17 tables, each showing
// the waiter who served it last and, while the table has open lines, a busy
// colour and the table's open sum; the station's tables, its report and the
// run state every other window reads.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DunorTbl.h"
#include "dataset_rows.h"
#include "fr_dataset.h"
#include "fr_report.h"
#include "hall_poller.h"
#include "handler.h"
#include "order_lines.h"
#include "sales_journal.h"
#include "station_hall.h"

class TfMain : public QMainWindow {
  Q_OBJECT

 public:
  // Opens the five tables from the working folder; a missing or damaged
  // file raises the engine's error and no window is made. With hall.conf
  // there, the tables are the hall's (StationHall) and the folder's files
  // its local copy.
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

  // --- on a hall
  // After a poll: brings in what other stations changed, as far as what is
  // open allows (docs/stations.md, Polling), and redraws what changed.
  void HallTick();
  // The hall map after zal changed behind its back: sums and waiters of the
  // tables whose lines changed since `before`.
  void ShowHallChanges(const std::map<int, waiter::TableState>& before);
  // The status bar's word on the server and the station's files.
  void ShowHallStatus();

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
  // The hall the station works on; null in a folder without hall.conf.
  std::unique_ptr<waiter::StationHall> hall;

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
  QLabel* hallNote_ = nullptr;
  HallPoller* poller_ = nullptr;
  bool syncing_ = false;
  QString backNote_;  // "back online", for a while after the outbox went
  QTimer backNoteTimer_;
};

extern TfMain* fMain;
