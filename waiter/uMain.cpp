/*
 * The waiter station's main window: it builds the hall map of table panels, opens the station's
 * tables (through a StationHall when hall.conf is read, otherwise straight from the folder) and
 * answers a panel click with the code prompt and then the modal table window. On a hall, a
 * HallPoller drives HallTick, which brings in other stations' changes and redraws only the panels
 * whose lines changed, while ShowHallStatus keeps the status bar's server note current. The run
 * state (StolNo, KuhOnly, NewOnly, TicketLine) is what tZalFilterRecord reads to narrow zal for
 * the table window and for tickets. N2Click closes the shift in a fixed order: lock, check,
 * reports, print, then journal.
 */
#include "uMain.h"

#include <QAccessible>
#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>

#include "dialog_service.h"
#include "hall.h"
#include "hall_messages.h"
#include "name_search.h"
#include "one_press.h"
#include "order_lines.h"
#include "printouts.h"
#include "schema.h"
#include "shift.h"
#include "station_messages.h"
#include "uCodeGarc.h"
#include "uStolDetal.h"

namespace {

// The cafe's sign, drawn once: the window has no picture file to load.
QPixmap Logo() {
  // The size matches the Image1 label's geometry in BuildHall, 337 by 107.
  QPixmap pm(337, 107);
  pm.fill(QColor(20, 20, 20));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(212, 175, 55), 3));
  // The frame is inset 4 px on each side: 4 + 329 + 4 = 337 and 4 + 99 + 4 = 107.
  p.drawRoundedRect(QRectF(4, 4, 329, 99), 12, 12);
  QFont f("Times New Roman");
  f.setPixelSize(44);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 8, 337, 60), Qt::AlignCenter, QStringLiteral("Лотан"));
  f.setPixelSize(16);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRect(0, 64, 337, 30), Qt::AlignCenter, QStringLiteral("кафе"));
  return pm;
}

}  // namespace

// Set only at the end of the constructor and cleared by the destructor only while it still points
// at this window.
TfMain* fMain = nullptr;

TfMain::TfMain(QWidget* parent) : QMainWindow(parent) {
  // The tables open as the window is made, each by its bare file name.
  tMenu.SetTableName(schema::file::kMenu);
  tZal.SetTableName(schema::file::kZal);
  tSmena.SetTableName(schema::file::kSmena);
  tOper.SetTableName(schema::file::kOper);
  tGarc.SetTableName(schema::file::kGarc);
  // The filters take effect only once SetFiltered(true) is called, as SignIn and TicketView do.
  tZal.OnFilterRecord = [this](TDataSet& d, bool& accept) { tZalFilterRecord(d, accept); };
  tMenu.OnFilterRecord = [this](TDataSet& d, bool& accept) { tMenuFilterRecord(d, accept); };
  // With a conf, the hall first fetches the station's files if they are new, then opens the tables
  // itself; without one, each table opens from the folder and tOper is opened through the journal.
  if (std::optional<dunor::HallConfig> conf = hall::ReadConf()) {
    hall = std::make_unique<waiter::StationHall>(*conf);
    hall->FetchIfNew(waiter::StationFiles());
    hall->Open({tMenu, tGarc, tZal, tSmena, journal});
  } else {
    for (TDunorTable* t : {&tMenu, &tZal, &tSmena}) t->Open();
    journal.Open();
    tGarc.Open();
  }
  waiter::DefineDayReport(rTab);
  rTab.Open();
  waiter::DefineWaiterReport(rGarc);
  rGarc.Open();
  // Registered here and removed in the destructor, so the report never keeps pointers to this
  // window's data sets.
  fRep.AddDataSet(frZal);
  fRep.AddDataSet(fDayRep);
  fRep.AddDataSet(fDayGarc);

  setObjectName("fMain");
  setWindowTitle(QString::fromStdString(waiter::msg::StationTitle()));
  setGeometry(282, 96, 448, 576);

  QMenu* ops = menuBar()->addMenu(QStringLiteral("Операции"));
  ops->setObjectName("N1");
  N2 = ops->addAction(QStringLiteral("Закрыть смену"));
  N2->setObjectName("N2");
  ConnectOnePress(N2, this, [this] { N2Click(); });

  // The panels must exist before the sums are shown, because ShowTableSum does nothing for a
  // number with no panel.
  BuildHall();
  // Until the first sign-in the view holds every open line of the hall.
  for (const auto& [number, sum] : waiter::SumsByTable(tZal)) ShowTableSum(number, sum);
  // Both notes share the status bar, which stays hidden until one of them has text.
  printNote_ = new QLabel(this);
  printNote_->setObjectName("PrintNote");
  printNote_->setAccessibleDescription(QStringLiteral("Куда сохранена печать"));
  statusBar()->addWidget(printNote_, 1);
  hallNote_ = new QLabel(this);
  hallNote_->setObjectName("HallNote");
  hallNote_->setAccessibleDescription(QStringLiteral("Связь с сервером зала"));
  statusBar()->addWidget(hallNote_, 1);
  statusBar()->hide();
  // Run after BuildHall so the Label1 to Label17 children exist; any of them with that name is
  // emptied.
  FormCreate();
  if (hall) {
    // A successful poll records the revision before the tick, and a failure marks the server lost
    // before the status is redrawn.
    poller_ = new HallPoller(hall->Store(), 250, this);
    connect(poller_, &HallPoller::Answered, this, [this](quint64 revision) {
      hall->Checked(revision);
      HallTick();
    });
    connect(poller_, &HallPoller::Failed, this, [this](const QString& reason) {
      hall->ServerLost(reason.toStdString());
      ShowHallStatus();
    });
    connect(poller_, &HallPoller::Tick, this, [this] { HallTick(); });
    // Each reconnection restarts this one-shot timer, so the back-online note is cleared a fixed
    // time after the latest one.
    backNoteTimer_.setSingleShot(true);
    connect(&backNoteTimer_, &QTimer::timeout, this, [this] {
      backNote_.clear();
      ShowHallStatus();
    });
    poller_->Start();
    ShowHallStatus();
    // What the start could not send is said once the window shows.
    if (const std::string notice = hall->TakeNotice(); !notice.empty())
      QTimer::singleShot(0, this, [notice] { Dialogs().Message(QString::fromStdString(notice)); });
  }
  // Covers every table the window edits, the two report tables included.
  cancelEdits_ = std::make_unique<ScopedHandlerCleanup>([this] {
    for (TDunorTable* t : {&tMenu, &tZal, &tSmena, &tOper, &tGarc, &rTab, &rGarc})
      if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
  });
  // Set last: if any step above throws, fMain never points at a half-made window.
  fMain = this;
}

TfMain::~TfMain() {
  if (fMain == this) fMain = nullptr;
  fRep.RemoveDataSet(frZal);
  fRep.RemoveDataSet(fDayRep);
  fRep.RemoveDataSet(fDayGarc);
}

void TfMain::BuildHall() {
  auto* hall = new QWidget(this);
  hall->setObjectName("hall");
  // Only the hall is black; the menu keeps the desktop's colours.
  QPalette pal = hall->palette();
  pal.setColor(QPalette::Window, Qt::black);
  hall->setPalette(pal);
  hall->setAutoFillBackground(true);
  setCentralWidget(hall);
  auto* image = new QLabel(hall);
  image->setObjectName("Image1");
  image->setPixmap(Logo());
  image->setGeometry(55, 8, 337, 107);
  image->setAccessibleName(QStringLiteral("Кафе «Лотан»"));

  for (const schema::HallTable& spec : schema::Hall()) {
    // A width of 105 marks a large table, which gets bigger fonts and lower positions for its name
    // and sum.
    const bool large = spec.width == 105;
    auto* panel = new QPushButton(QString::fromUtf8(spec.caption), hall);
    panel->setObjectName(QStringLiteral("p%1").arg(spec.number));
    panel->setAccessibleName(QString::fromUtf8(spec.caption));
    panel->setGeometry(spec.left, spec.top, spec.width, spec.height);
    panel->setProperty("tableNumber", spec.number);
    panel->setProperty("large", large);
    connect(panel, &QPushButton::clicked, this, Guarded([this, panel] { p1Click(panel); }));

    auto* label = new QLabel(panel);
    label->setObjectName(spec.label);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(large ? QRect(8, 56, 89, 14) : QRect(8, 34, 65, 14));
    label->setStyleSheet(QString("color: yellow; font-family: Arial; font-size: %1px; font-weight: %2;")
                             .arg(large ? 11 : 9)
                             .arg(large ? "bold" : "normal"));
    // The waiter's name changes; the description says what it is.
    label->setAccessibleDescription(QStringLiteral("Официант стола %1").arg(spec.number));
    // Clicks on the name and sum fall through to the panel, so the whole panel opens the table.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* sum = new QLabel(panel);
    sum->setObjectName(QStringLiteral("Sum%1").arg(spec.number));
    sum->setAlignment(Qt::AlignCenter);
    sum->setGeometry(large ? QRect(4, 36, 97, 16) : QRect(2, 18, 77, 15));
    sum->setStyleSheet(
        QString("color: white; font-family: Arial; font-weight: bold; font-size: %1px;").arg(large ? 12 : 11));
    sum->setAccessibleDescription(QStringLiteral("Сумма стола %1").arg(spec.number));
    sum->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The three maps are filled together, so any number found in panels_ is also in sums_.
    panels_[spec.number] = panel;
    labels_[spec.number] = label;
    sums_[spec.number] = sum;
    // Every table starts free; the caller then marks the busy ones.
    ShowTableSum(spec.number, std::nullopt);
  }
}

void TfMain::FormCreate() {
  for (int i = 1; i <= 17; ++i)
    if (auto* label = findChild<QLabel*>(QStringLiteral("Label%1").arg(i))) label->setText(QString());
}

QPushButton* TfMain::Panel(int tableNumber) const {
  auto it = panels_.find(tableNumber);
  return it == panels_.end() ? nullptr : it->second;
}

QLabel* TfMain::NameLabel(int tableNumber) const {
  auto it = labels_.find(tableNumber);
  return it == labels_.end() ? nullptr : it->second;
}

// An unknown number returns here, so sums_ is indexed below only for numbers BuildHall added.
void TfMain::ShowTableSum(int tableNumber, std::optional<double> sum) {
  QPushButton* panel = Panel(tableNumber);
  if (!panel) return;
  const bool busy = sum.has_value();
  const bool large = panel->property("large").toBool();
  // Busy tables in deep red, free ones navy: told apart across the hall.
  panel->setStyleSheet(QString("QPushButton { background-color: %1; color: white; border: 1px solid %2;"
                               " font-family: Arial; font-weight: bold; font-size: 11px; padding-bottom: %3px; }"
                               "QPushButton:pressed { background-color: %4; }")
                           .arg(busy ? "#a01818" : "navy", busy ? "#ff8080" : "#3050a0")
                           .arg(large ? 44 : 30)
                           .arg(busy ? "#600000" : "#000060"));
  panel->setProperty("busy", busy);
  const QString text = busy ? QString::fromStdString(waiter::MoneyText(*sum)) : QString();
  sums_[tableNumber]->setText(text);
  panel->setAccessibleDescription(busy ? QStringLiteral("Занят: %1").arg(text) : QStringLiteral("Свободен"));
}

void TfMain::ShowOpenSum() {
  // An empty view shows the table free rather than busy with a zero sum.
  if (tZal.ViewCount() == 0)
    ShowTableSum(StolNo, std::nullopt);
  else
    ShowTableSum(StolNo, waiter::ViewSum(tZal));
}

void TfMain::ShowPrintResult(const report::PrintResult& result) {
  // A printout that reached a printer leaves an empty text, which clears the note.
  const QString text = result.printed ? QString() : QString::fromStdString(result.message);
  // The path is long; the file name at its end matters most.
  printNote_->setText(printNote_->fontMetrics().elidedText(text, Qt::ElideMiddle, width() - 16));
  printNote_->setToolTip(text);
  printNote_->setAccessibleName(text);
  statusBar()->setVisible(!text.isEmpty() || !hallNote_->text().isEmpty());
}

void TfMain::HallTick() {
  // syncing_ keeps a tick that arrives during this one, for instance while the not-sent message is
  // shown, from starting a second sync.
  if (!hall || syncing_) return;
  // A modal table window still gets its lines refreshed; any other modal window gets only the
  // status redrawn.
  QWidget* modal = QApplication::activeModalWidget();
  auto* table = qobject_cast<TfStolDetal*>(modal);
  // An edit open (the entry, a question, the code prompt): nothing moves
  // under the person typing.
  if (modal && !table) return ShowHallStatus();
  syncing_ = true;
  RunHandler([&] {
    // The hall map's state before the change, compared afterwards so only changed tables are
    // redrawn.
    const std::map<int, waiter::TableState> before = waiter::TableStates(tZal);
    if (table) {
      // False means nothing came in, so neither the map nor the window's total is touched.
      if (!hall->RefreshLines()) return;
      ShowHallChanges(before);
      table->ShowTotal();
      return;
    }
    if (!hall->SyncDue()) return;
    const waiter::StationHall::SyncResult r = hall->Sync();
    if (r.changed) ShowHallChanges(before);
    // The note says how many changes went out, for example BackOnline(2) for one line and one
    // bill, and is cleared after 15000 ms.
    if (r.reconnected) {
      backNote_ = QString::fromStdString(hall::msg::BackOnline(r.sent));
      backNoteTimer_.start(15000);
    }
    ShowHallStatus();
    if (!r.notSent.empty()) Dialogs().Message(QString::fromStdString(r.notSent));
  });
  // Reset after RunHandler returns, so the next tick may sync again.
  syncing_ = false;
  ShowHallStatus();
}

void TfMain::ShowHallChanges(const std::map<int, waiter::TableState>& before) {
  const std::map<int, waiter::TableState> after = waiter::TableStates(tZal);
  for (int number : schema::TableNumbers()) {
    auto was = before.find(number), is = after.find(number);
    // A table missing from zal counts as the default state, so a settled table differs from its
    // busy earlier state and is drawn free.
    const waiter::TableState b = was == before.end() ? waiter::TableState() : was->second;
    const waiter::TableState a = is == after.end() ? waiter::TableState() : is->second;
    if (a == b) continue;
    // A table is busy only while it has at least one line.
    ShowTableSum(number, a.lines > 0 ? std::optional<double>(a.sum) : std::nullopt);
    // For a table that has no lines left, the default state's waiter is what the label shows.
    if (QLabel* label = NameLabel(number)) label->setText(QString::fromStdString(a.lastWaiter));
  }
}

void TfMain::ShowHallStatus() {
  if (!hall) return;
  QString text;
  // Offline, the note counts the changes waiting to be sent; online it is the back note, empty
  // once its timer ran out.
  if (!hall->Online())
    text = QString::fromStdString(hall::msg::Offline(hall->Waiting()));
  else
    text = backNote_;
  const std::string problem = hall->FileProblem();
  // A file problem is shown with either note, on a line of its own.
  if (!problem.empty()) text += (text.isEmpty() ? "" : "\n") + QString::fromStdString(problem);
  hallNote_->setText(text);
  // The reason for being offline is given only as a tooltip while offline.
  hallNote_->setToolTip(hall->Online() ? QString() : QString::fromStdString(hall->OfflineReason()));
  hallNote_->setAccessibleName(text);
  statusBar()->setVisible(!text.isEmpty() || !printNote_->text().isEmpty());
}

void TfMain::ShowName(const std::string& value) {
  if (QLabel* label = NameLabel(StolNo)) label->setText(QString::fromStdString(value));
}

void TfMain::p1Click(QObject* Sender) {
  auto* panel = qobject_cast<QPushButton*>(Sender);
  if (!panel) return;
  // The number comes from the panel's property, so one handler serves every panel.
  StolNo = panel->property("tableNumber").toInt();
  emit TableChosen(StolNo);
  SignIn();
}

void TfMain::SignIn() {
  TfCodeGarc prompt(this);
  // Closing the prompt signs nobody in.
  if (prompt.exec() != QDialog::Accepted) return;
  GarcCode = prompt.Code();
  // An unknown code shows a message and opens no table window.
  std::optional<std::string> name = waiter::FindWaiter(tGarc, GarcCode);
  if (!name) {
    Dialogs().Message(QString::fromStdString(waiter::msg::NoWaiter()));
    return;
  }
  GarcName = *name;
  // Filtering zal from here on makes the view hold table StolNo's lines only.
  tZal.SetFiltered(true);
  // The window is modal; HallTick recognises it and refreshes only its lines.
  TfStolDetal table(*this);
  table.setWindowTitle(QString::fromStdString(waiter::msg::TableCaption(StolNo, GarcName)));
  table.exec();
}

void TfMain::tZalFilterRecord(TDataSet& dataSet, bool& accept) {
  // While a cancellation ticket prints, the one record it is for is the only record that passes.
  if (TicketLine) {
    accept = tZal.FilterRecord == TicketLine;
    return;
  }
  // With KuhOnly set, LineBelongs narrows the table's lines to the kitchen ones.
  accept = waiter::LineBelongs(dataSet.FieldByName(schema::field::kStol)->AsInteger(),
                               dataSet.FieldByName(schema::field::kType)->AsString(), StolNo, KuhOnly);
  // NewOnly further keeps only lines whose kuh field is still 0, the ones no ticket has listed.
  if (accept && NewOnly) accept = dataSet.FieldByName(schema::field::kKuh)->AsInteger() == 0;
}

void TfMain::tMenuFilterRecord(TDataSet& dataSet, bool& accept) {
  // Filters the menu to names containing FindText.
  accept = NameContains(dataSet.FieldByName(schema::field::kName)->AsString(), FindText);
}

void TfMain::N2Click() {
  // On a hall: the whole hall's shift, under its lock, as the server holds it now.
  std::unique_ptr<hall::Hall::LockScope> lock;
  if (hall) {
    const std::map<int, waiter::TableState> before = waiter::TableStates(tZal);
    // Taking the lock can change zal to the server's state, so the map is redrawn before zal is
    // checked for open lines.
    lock = hall->BeginShiftClose(GarcName);
    ShowHallChanges(before);
  }
  // A shift with open lines anywhere is refused.
  if (waiter::HasOpenLines(tZal)) {
    Dialogs().Message(QString::fromStdString(waiter::msg::OpenLinesLeft()));
    return;
  }
  if (!Dialogs().Confirm(QString::fromStdString(waiter::msg::ConfirmCloseShift()))) return;
  // A damaged journal is found before anything is printed or moved.
  journal.Check(waiter::msg::ShiftNotClosed());
  const waiter::CategorySums sums = waiter::FillDayReport(tMenu, tSmena, rTab);
  const waiter::ShiftFigures figures = waiter::FillWaiterReport(tSmena, rGarc);
  // The shift number is worked out from the sold lines and the journal before anything is written.
  const int32_t shift = waiter::ShiftNumber(tSmena, journal);
  // The journal is written only once the report is printed.
  ShowPrintResult(waiter::PrintDayReport(fRep, waiter::Now(), GarcName, sums, shift, figures));
  // Runs only if printing did not throw, so a failed print leaves the shift open.
  waiter::CloseShift(tSmena, journal, shift);
}
