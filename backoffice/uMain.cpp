/*
 * Main back-office window. It owns the tables and their filters and opens them either through the
 * hall, when a hall config is read, or straight from the working folder. Each work window is
 * opened modally from the Operations menu. The work windows share state through its public fields:
 * New* flags and Cur* ids pass from lists to editors, and CatFind and OperPeriod feed the filters.
 * With a hall, a poller drives HallTick, which syncs only when no modal window is up. After the
 * first show it compares each ingredient's stock with its supplies.
 */
#include "uMain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include "DunorFile.h"
#include "dialog_service.h"
#include "name_search.h"
#include "office_messages.h"
#include "rtl/numconv.h"
#include "sales_report.h"
#include "schema.h"
#include "supply.h"
#include "uGarc.h"
#include "uMenu.h"
#include "uOper.h"
#include "uPost.h"
#include "uSalesReport.h"

// Set at the end of the constructor. The destructor clears it only if it still points at this
// window.
TfMain* fMain = nullptr;

TfMain::TfMain(QWidget* parent) : QMainWindow(parent) {
  // The filters are installed before any table opens.
  tMenu.OnFilterRecord = [this](TDataSet& d, bool& accept) { tMenuFilterRecord(d, accept); };
  tCalc.OnFilterRecord = [this](TDataSet& d, bool& accept) { tCalcFilterRecord(d, accept); };
  tCat.OnFilterRecord = [this](TDataSet& d, bool& accept) { tCatFilterRecord(d, accept); };
  tOper.OnFilterRecord = [this](TDataSet& d, bool& accept) { tOperFilterRecord(d, accept); };
  // tOper is not in this list: only its header is opened below.
  const std::pair<TDunorTable*, const char*> tables[] = {
      {&tMenu, schema::file::kMenu}, {&tGroup, schema::file::kGroup}, {&tCalc, schema::file::kCalc},
      {&tCat, schema::file::kCat},   {&tPost, schema::file::kPost},   {&tGarc, schema::file::kGarc},
  };
  if (std::optional<dunor::HallConfig> conf = hall::ReadConf()) {
    hall = std::make_unique<office::OfficeHall>(*conf);
    std::vector<std::string> files;
    for (const schema::TableSpec& t : schema::Tables()) files.emplace_back(t.file);
    // Every file named in schema::Tables() is offered for fetching before the tables are opened.
    hall->FetchIfNew(files);
    std::vector<office::OfficeHall::Table> onHall;
    // The journal is the stations' table: not copied here.
    for (const auto& [table, file] : tables) onHall.push_back({table, file, table != &tOper});
    hall->Open(onHall);
  } else {
    for (const auto& [table, file] : tables) {
      table->SetTableName(file);
      table->Open();
    }
  }
  // Years of sales are read only when the manager asks to see them; a
  // journal that cannot even be opened is refused now, as before.
  tOper.SetTableName(schema::file::kOper);
  {
    // A scratch table is used only to open the journal's header, and its result is dropped. What
    // stops the constructor for a bad journal is the error that opening raises.
    TDunorTable header(tOper.Name);
    header.SetTableName(schema::file::kOper);
    rtl::FileIdentity read;
    static_cast<void>(dunor::OpenTableHeader(header, read));
  }

  setObjectName("fMain");
  setWindowTitle(QString::fromStdString(office::msg::OfficeTitle()));
  // The size it returns to from maximized, centred on the screen.
  resize(548, 419);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(548 / 2, 419 / 2));
  auto* empty = new QWidget(this);
  empty->setObjectName("client");
  setCentralWidget(empty);

  QMenu* ops = menuBar()->addMenu(QStringLiteral("Операции"));
  ops->setObjectName("MainMenu1");
  N1 = ops->addAction(QStringLiteral("Справочник меню-калькуляции"));
  N3 = ops->addAction(QStringLiteral("Справочник официантов"));
  ops->addSeparator();
  N2 = ops->addAction(QStringLiteral("Журнал поступлений"));
  N4 = ops->addAction(QStringLiteral("Журнал реализации"));
  N5 = ops->addAction(QStringLiteral("Отчеты о продажах"));
  N1->setObjectName("N1");
  N2->setObjectName("N2");
  N3->setObjectName("N3");
  N4->setObjectName("N4");
  N5->setObjectName("N5");
  connect(N1, &QAction::triggered, this, Guarded([this] { N1Click(); }));
  connect(N2, &QAction::triggered, this, Guarded([this] { N2Click(); }));
  connect(N3, &QAction::triggered, this, Guarded([this] { N3Click(); }));
  connect(N4, &QAction::triggered, this, Guarded([this] { N4Click(); }));
  connect(N5, &QAction::triggered, this, Guarded([this] { N5Click(); }));

  // Each table still in edit or insert state is cancelled, tOper included.
  cancelEdits_ = std::make_unique<ScopedHandlerCleanup>([this] {
    for (TDunorTable* t : {&tMenu, &tGroup, &tCalc, &tCat, &tPost, &tGarc, &tOper})
      if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
  });
  if (hall) {
    poller_ = new HallPoller(hall->Store(), 1000, this);
    connect(poller_, &HallPoller::Answered, this, [this](quint64 revision) {
      // The answered revision is recorded before the tick decides whether to sync.
      hall->Checked(revision);
      HallTick();
    });
    connect(poller_, &HallPoller::Tick, this, [this] { HallTick(); });
    poller_->Start();
  }
  fMain = this;
}

void TfMain::HallTick() {
  // A window open over the main window may be in the middle of an edit.
  if (!hall || syncing_ || QApplication::activeModalWidget() || !hall->SyncDue()) return;
  // syncing_ keeps a tick that arrives while Sync runs from starting a second sync.
  syncing_ = true;
  RunHandler([this] { hall->Sync(); });
  syncing_ = false;
}

TfMain::~TfMain() {
  if (fMain == this) fMain = nullptr;
}

void TfMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Later shows, for example after a restore, do not check the stock again.
  if (shown_) return;
  shown_ = true;
  // After the window is on screen, so that the question stands over it.
  QTimer::singleShot(0, this, Guarded([this] { CheckStock(); }));
}

void TfMain::CheckStock() {
  const std::vector<office::StockMismatch> wrong = office::FindStockMismatches(tCat, tPost);
  if (wrong.empty()) return;
  std::vector<std::string> lines;
  for (const office::StockMismatch& m : wrong)
    lines.push_back(office::msg::StockLine(m.name, rtl::FloatToText(m.stock), rtl::FloatToText(m.supplied)));
  if (!Dialogs().Confirm(QString::fromStdString(office::msg::StockDisagrees(lines)))) return;
  // The stock is set from the supplies only after the manager agrees; the entries passed are the
  // mismatches found above.
  office::MendStock(tCat, tPost, wrong);
}

void TfMain::N1Click() {
  TfMenu window(*this);
  window.exec();
}

void TfMain::N2Click() {
  TfPost window(*this);
  window.exec();
}

void TfMain::N3Click() {
  TfGarc window(*this);
  window.exec();
}

void TfMain::N4Click() {
  TfOper window(*this);
  // fOper points at the window only while exec runs, and is cleared once the window is gone.
  fOper = &window;
  window.exec();
  fOper = nullptr;
}

void TfMain::N5Click() { ShowSalesReport(sales::WholeJournal()); }

void TfMain::ShowSalesReport(const office::Period& period) {
  TfSalesReport window(*this, period);
  window.exec();
}

void TfMain::OpenJournal() {
  // The reload is skipped when the table is open and the file on disk is the one its cursor was
  // read from.
  if (tOper.Active() && rtl::FileIdentity::OfPath(tOper.TableName()) == tOper.Cursor()->OriginIdentity) return;
  // The fields go with the table; the filter finds the new ones.
  operDate_ = operTime_ = nullptr;
  tOper.Close();
  tOper.Open();
}

void TfMain::tMenuFilterRecord(TDataSet& dataSet, bool& accept) {
  // A menu item passes only if its group id equals the current group's. For example, with group 3
  // current, only items of group 3 show.
  accept =
      dataSet.FieldByName(schema::field::kGrp)->AsInteger() == tGroup.FieldByName(schema::field::kGrp)->AsInteger();
}

void TfMain::tCalcFilterRecord(TDataSet& dataSet, bool& accept) {
  accept = dataSet.FieldByName(schema::field::kMenuId)->AsInteger() ==
           tMenu.FieldByName(schema::field::kMenuId)->AsInteger();
}

void TfMain::tCatFilterRecord(TDataSet& dataSet, bool& accept) {
  // Matching uses NameContains with the catalogue's search text.
  accept = NameContains(dataSet.FieldByName(schema::field::kName)->AsString(), CatFind);
}

void TfMain::tOperFilterRecord(TDataSet& dataSet, bool& accept) {
  // The two fields are looked up once, at the first record filtered after an open. OpenJournal
  // nulls them so a reopened table finds its own.
  if (!operDate_) {
    operDate_ = dataSet.FieldByName(schema::field::kDate);
    operTime_ = dataSet.FieldByName(schema::field::kTime);
  }
  const int32_t day = operDate_->AsInteger();
  // When the day alone settles the line, DayDecides has already set accept and the time is never
  // read.
  if (office::DayDecides(OperPeriod, day, accept)) return;
  accept = office::InPeriod(OperPeriod, day, operTime_->AsString());
}
