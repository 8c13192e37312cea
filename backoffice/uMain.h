// The back office's main window "Администратор": the seven tables the
// manager keeps, their record filters, the run state the work windows share,
// and the menu "Операции" that opens them. It has no controls of its own.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <memory>
#include <string>

#include "DunorTbl.h"
#include "hall_poller.h"
#include "handler.h"
#include "office_hall.h"
#include "sales_period.h"

class TfOper;
class TfPostDetal;

class TfMain : public QMainWindow {
  Q_OBJECT

 public:
  // Opens six tables from the working folder, and of the sales journal only
  // its header: the journal is read when it is first shown (OpenJournal). A
  // missing or damaged file (the journal's header included) raises the
  // engine's error and no window is made.
  explicit TfMain(QWidget* parent = nullptr);
  ~TfMain() override;

  TDunorTable tMenu{"tMenu"}, tGroup{"tGroup"}, tCalc{"tCalc"}, tCat{"tCat"}, tPost{"tPost"}, tGarc{"tGarc"},
      tOper{"tOper"};
  TDataSource sMenu{&tMenu}, sGroup{&tGroup}, sCalc{&tCalc}, sCat{&tCat}, sPost{&tPost}, sGarc{&tGarc}, sOper{&tOper};

  // Run state.
  std::string CatFind;  // the catalogue's search
  int CatMode = 0;      // Enter in the catalogue: 1 recipe line, 2 supply, 0 nothing
  bool NewGroup = false, NewMenu = false, NewCat = false, NewPost = false, NewGarc = false;
  int CurGrp = 0, CurMenuId = 0, CurCatId = 0, CurNum = 0;
  int PostCat = 0;                    // the ingredient chosen for the supply window
  TfOper* fOper = nullptr;            // the sales journal window while it is open
  office::Period OperPeriod;          // the journal's bounds when "&Фильтр" was pressed last
  TfPostDetal* fPostDetal = nullptr;  // the supply window while it is open

  void N1Click();
  void N2Click();
  void N3Click();
  void N4Click();
  void N5Click();  // "Отчеты о продажах" over the whole journal

  // "Отчеты о продажах" over `period`, modal.
  void ShowSalesReport(const office::Period& period);
  // Reads the sales journal into tOper when it is not open yet, and again
  // when its file has changed since (shifts the station closed meanwhile),
  // keeping its filter. Raises the engine's error for a damaged file.
  void OpenJournal();

  void tMenuFilterRecord(TDataSet& dataSet, bool& accept);
  void tCalcFilterRecord(TDataSet& dataSet, bool& accept);
  void tCatFilterRecord(TDataSet& dataSet, bool& accept);
  void tOperFilterRecord(TDataSet& dataSet, bool& accept);

  // A stock that is not the sum of its supplies is reported (with the
  // question whether to set it so) once the window first shows.
  void CheckStock();

  // The hall the back office works on; null in a folder without hall.conf.
  std::unique_ptr<office::OfficeHall> hall;
  // After a poll, with no window open: the tables brought up to date.
  void HallTick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QAction* N1 = nullptr;  // "Справочник меню-калькуляции"
  QAction* N3 = nullptr;  // "Справочник официантов"
  QAction* N2 = nullptr;  // "Журнал поступлений"
  QAction* N4 = nullptr;  // "Журнал реализации"
  QAction* N5 = nullptr;  // "Отчеты о продажах"

  // After a failed handler: a record it left half-filled is cancelled.
  std::unique_ptr<ScopedHandlerCleanup> cancelEdits_;
  // The journal's filter reads these for every line (found at its first).
  TField* operDate_ = nullptr;
  TField* operTime_ = nullptr;
  bool shown_ = false;
  HallPoller* poller_ = nullptr;
  bool syncing_ = false;
};

extern TfMain* fMain;
