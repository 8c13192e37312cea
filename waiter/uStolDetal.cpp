#include "uStolDetal.h"

#include "dialog_service.h"
#include "form_parts.h"
#include "handler.h"
#include "one_press.h"
#include "order_lines.h"
#include "printouts.h"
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
  TfZakazDetal entry(main_, this);
  connect(&entry, &TfZakazDetal::LineEntered, this, [this] { ShowTotal(); });
  entry.exec();
  ShowTotal();
}

void TfStolDetal::sDelClick() {
  if (!Dialogs().Confirm(QString::fromStdString(waiter::msg::ConfirmDeleteLine()))) return;
  waiter::DeleteOrderLine(main_.tZal);
  ShowTotal();
}

void TfStolDetal::BitBtn3Click() {
  // The ticket lists the kitchen lines only; the window shows every line
  // again afterwards, whether or not the ticket printed.
  main_.KuhOnly = true;
  main_.tZal.SetFiltered(true);
  try {
    main_.ShowPrintResult(waiter::PrintKitchenTicket(main_.fRep, waiter::Now(), main_.GarcName, main_.StolNo));
  } catch (...) {
    main_.KuhOnly = false;
    main_.tZal.SetFiltered(true);
    throw;
  }
  main_.KuhOnly = false;
  main_.tZal.SetFiltered(true);
}

void TfStolDetal::BitBtn1Click() {
  const waiter::Moment now = waiter::Now();
  const waiter::CategorySums sums = waiter::SumLines(main_.tZal);
  // The lines move only once the bill is printed.
  main_.ShowPrintResult(waiter::PrintBill(main_.fRep, now, main_.GarcName, main_.StolNo, sums));
  waiter::SettleTable(main_.tZal, main_.tSmena, now);
  main_.ShowName("");
  ShowTotal();
}

void TfStolDetal::BitBtn2Click() { accept(); }
