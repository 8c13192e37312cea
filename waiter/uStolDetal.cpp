#include "uStolDetal.h"

#include "dialog_service.h"
#include "form_parts.h"
#include "hall_messages.h"
#include "handler.h"
#include "kitchen.h"
#include "one_press.h"
#include "order_lines.h"
#include "printouts.h"
#include "refusal.h"
#include "station_messages.h"
#include "uMain.h"
#include "uZakazDetal.h"

TfStolDetal::TfStolDetal(TfMain& main, QWidget* parent)
    : QDialog(parent ? parent : &main, kNoTitleButtons), main_(main) {
  setObjectName("fStolDetal");
  setWindowTitle(QStringLiteral("Стол"));
  setFixedSize(445, 406);

  QToolBar* bar = ToolBar(this, "ToolBar1", QStringLiteral("Строки заказа"));
  bar->setGeometry(0, 0, 445, 29);
  sAdd = AddToolButton(bar, "sAdd", QStringLiteral("Добавить"), ToolIcon::Add);
  sDel = AddToolButton(bar, "sDel", QStringLiteral("Удалить"), ToolIcon::Delete);

  RxDBGrid1 = new TDBGrid(this);
  RxDBGrid1->setObjectName("RxDBGrid1");
  RxDBGrid1->setAccessibleName(QStringLiteral("Заказ"));
  RxDBGrid1->setGeometry(0, 29, 445, 406 - 29 - 41);
  RxDBGrid1->SetColumns({{"Bname", QStringLiteral("Заказ"), 137},
                         {"Kol", QStringLiteral("К-во"), 0},
                         {"Price", QStringLiteral("Цена"), 0},
                         {"Summ", QStringLiteral("Сумма"), 0},
                         {"Garc", QStringLiteral("Официант"), 69}});
  RxDBGrid1->SetDataSource(&main_.sZal);

  auto* bottom = new QWidget(this);
  bottom->setObjectName("Panel1");
  bottom->setGeometry(0, 406 - 41, 445, 41);
  BitBtn3 = PushButton(bottom, "BitBtn3", QStringLiteral("Заказ кухня"), QRect(4, 2, 109, 38));
  BitBtn1 = PushButton(bottom, "BitBtn1", QStringLiteral("Расчет"), QRect(116, 2, 109, 38));
  BitBtn2 = PushButton(bottom, "BitBtn2", QStringLiteral("Закрыть"), QRect(348, 2, 94, 37));
  lTotal = new QLabel(bottom);
  lTotal->setObjectName("lTotal");
  lTotal->setGeometry(228, 2, 116, 38);
  lTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lTotal->setWordWrap(true);
  QFont totalFont("Arial");
  totalFont.setPixelSize(13);
  totalFont.setBold(true);
  lTotal->setFont(totalFont);
  lTotal->setAccessibleDescription(QStringLiteral("Итого по столу"));

  connect(sAdd, &QToolButton::clicked, this, Guarded([this] { sAddClick(); }));
  connect(sDel, &QToolButton::clicked, this, Guarded([this] { sDelClick(); }));
  // A bill or a ticket is printed once per press, never twice by a double click.
  ConnectOnePress(BitBtn3, this, [this] { BitBtn3Click(); });
  ConnectOnePress(BitBtn1, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, Guarded([this] { BitBtn2Click(); }));
  RxDBGrid1->setFocus();
  ShowTotal();
}

void TfStolDetal::ShowTotal() {
  const QString total = QString::fromStdString(waiter::MoneyText(waiter::ViewSum(main_.tZal)));
  lTotal->setText(QStringLiteral("Итого: %1").arg(total));
  main_.ShowOpenSum();
}

void TfStolDetal::sAddClick() {
  if (main_.hall) main_.hall->CheckMayAdd(main_.StolNo);
  TfZakazDetal entry(main_, this);
  connect(&entry, &TfZakazDetal::LineEntered, this, [this] { ShowTotal(); });
  entry.exec();
  ShowTotal();
}

namespace {

// Makes the line with identity `id` current in the window's list; false
// when the list no longer has it.
bool GoToLine(TDunorTable& zal, const dunor::RecordId& id) {
  for (int row = 0; row < zal.ViewCount(); ++row) {
    if (zal.IdentityOf(zal.ViewRecord(row)) != id) continue;
    zal.SetRecNo(row + 1);
    return true;
  }
  return false;
}

// The table window's list narrowed for a ticket, and every line of the
// table again (the first current) when the ticket is done, however it ends.
class TicketView {
 public:
  TicketView(TfMain& main, bool newOnly, const TDunorRecord* line) : main_(main) {
    main_.KuhOnly = line == nullptr;
    main_.NewOnly = newOnly;
    main_.TicketLine = line;
    main_.tZal.SetFiltered(true);
  }
  TicketView(const TicketView&) = delete;
  TicketView& operator=(const TicketView&) = delete;
  ~TicketView() {
    if (restored_) return;
    try {
      Restore();
    } catch (...) {
      // The error that ended the ticket is the one to show.
    }
  }
  void Restore() {
    restored_ = true;
    main_.KuhOnly = false;
    main_.NewOnly = false;
    main_.TicketLine = nullptr;
    main_.tZal.SetFiltered(true);
  }

 private:
  TfMain& main_;
  bool restored_ = false;
};

}  // namespace

void TfStolDetal::sDelClick() {
  if (!Dialogs().Confirm(QString::fromStdString(waiter::msg::ConfirmDeleteLine()))) return;
  TDunorTable& zal = main_.tZal;
  // On a hall: under the table's lock, on the lines as the server holds
  // them now; the line chosen may have gone meanwhile.
  std::unique_ptr<hall::Hall::LockScope> lock;
  if (main_.hall) {
    const dunor::RecordId chosen = zal.RecordIdentity();
    lock = main_.hall->BeginTableChange(main_.StolNo, main_.GarcName);
    ShowTotal();
    if (!chosen.Empty() && !GoToLine(zal, chosen)) throw Refusal(hall::msg::LineGone());
  }
  // A dish the kitchen has on a ticket is taken back on paper first: the
  // line goes only once the cancellation has printed.
  if (waiter::LineWasSent(zal)) {
    const TBookmark line = zal.GetBookmark();
    try {
      PrintTicket(false, zal.CurrentRecord(), waiter::msg::CancelMark());
    } catch (const std::exception& e) {
      if (zal.BookmarkValid(line)) zal.GotoBookmark(line);
      throw std::runtime_error(std::string(e.what()) + "\n" + waiter::msg::LineKeptNoCancelTicket());
    }
    zal.GotoBookmark(line);
  }
  waiter::DeleteOrderLine(zal);
  ShowTotal();
}

void TfStolDetal::BitBtn3Click() {
  // The marks change the table's lines: under its lock on a hall.
  std::unique_ptr<hall::Hall::LockScope> lock;
  if (main_.hall) {
    lock = main_.hall->BeginTableChange(main_.StolNo, main_.GarcName);
    ShowTotal();
  }
  const TDunorTable& zal = main_.tZal;
  // A zal.d that cannot tell sent lines: every kitchen line, every time.
  if (!waiter::TracksSentLines(zal)) return PrintTicket(false, nullptr, {});
  const waiter::KitchenLines kitchen = waiter::CountKitchenLines(zal);
  if (kitchen.kitchen > 0 && kitchen.unsent == 0) {
    if (!Dialogs().Confirm(QString::fromStdString(waiter::msg::ReprintKitchen()))) return;
    return PrintTicket(false, nullptr, waiter::msg::RepeatMark());
  }
  PrintTicket(true, nullptr, {});
}

void TfStolDetal::PrintTicket(bool newOnly, const TDunorRecord* line, const std::string& mark) {
  TicketView view(main_, newOnly, line);
  main_.ShowPrintResult(waiter::PrintKitchenTicket(main_.fRep, waiter::Now(), main_.GarcName, main_.StolNo, mark));
  // Marked only once the printer (or the file) has the ticket.
  if (newOnly) waiter::MarkSent(main_.tZal);
  view.Restore();
}

void TfStolDetal::BitBtn1Click() {
  // On a hall the bill starts once the station holds the table's lock and
  // has every line of it.
  std::unique_ptr<hall::Hall::LockScope> lock;
  if (main_.hall) {
    lock = main_.hall->BeginTableChange(main_.StolNo, main_.GarcName);
    ShowTotal();
  }
  const waiter::Moment now = waiter::Now();
  const waiter::CategorySums sums = waiter::SumLines(main_.tZal);
  // The lines move only once the bill is printed.
  main_.ShowPrintResult(waiter::PrintBill(main_.fRep, now, main_.GarcName, main_.StolNo, sums));
  waiter::SettleTable(main_.tZal, main_.tSmena, now);
  main_.ShowName("");
  ShowTotal();
}

void TfStolDetal::BitBtn2Click() { accept(); }
