#include "uZakazDetal.h"

#include "form_parts.h"
#include "handler.h"
#include "order_lines.h"
#include "refusal.h"
#include "station_messages.h"
#include "uMain.h"

TfZakazDetal::TfZakazDetal(TfMain& main, QWidget* tableWindow)
    : QDialog(tableWindow ? tableWindow : &main, kNoTitleButtons), main_(main), tableWindow_(tableWindow) {
  setObjectName("fZakazDetal");
  setWindowTitle(QStringLiteral("Строка заказа"));
  setFixedSize(341, 406);

  QToolBar* bar = ToolBar(this, "ToolBar1", QStringLiteral("Поиск по меню"));
  bar->setGeometry(0, 0, 341, 29);
  efName = new QLineEdit(bar);
  efName->setObjectName("efName");
  efName->setFixedSize(121, 21);
  efName->setAccessibleName(QStringLiteral("Поиск"));
  bar->addWidget(efName);

  RxDBGrid1 = new TDBGrid(this);
  RxDBGrid1->setObjectName("RxDBGrid1");
  RxDBGrid1->setAccessibleName(QStringLiteral("Меню"));
  RxDBGrid1->setGeometry(0, 29, 341, 340);
  RxDBGrid1->SetColumns({{"Name", QStringLiteral("Наименование"), 256}, {"Price", QStringLiteral("Цена"), 43}});
  RxDBGrid1->SetDataSource(&main_.sMenu);

  eKol = new TSpinEdit(this);
  eKol->setObjectName("eKol");
  eKol->setRange(1, 999);
  eKol->setValue(1);
  // What the field shows is what is stored, or the line is refused.
  eKol->setGeometry(6, 382, 97, 21);
  eKol->setAccessibleName(QStringLiteral("Количество"));

  BitBtn1 = PushButton(this, "BitBtn1", QStringLiteral("Внести"), {109, 380, 81, 25});
  // Enter in the search or the quantity enters the line shown.
  BitBtn1->setDefault(true);
  BitBtn2 = PushButton(this, "BitBtn2", QStringLiteral("Закрыть"), {192, 380, 105, 25});

  connect(efName, &QLineEdit::textChanged, this, Guarded([this] { efNameChange(); }));
  connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
  connect(BitBtn2, &QPushButton::clicked, this, Guarded([this] { BitBtn2Click(); }));
  // Enter or a double click on a dish enters it, as "Внести" does.
  RxDBGrid1->OnDblClick = [this] { BitBtn1Click(); };
  RxDBGrid1->OnKeyPress = [this](int, const QString& text) {
    if (text == QStringLiteral("\r")) BitBtn1Click();
  };
  setTabOrder(efName, RxDBGrid1);
  setTabOrder(RxDBGrid1, eKol);
  setTabOrder(eKol, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  efName->setFocus();
}

void TfZakazDetal::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!placed_) {
    placed_ = true;
    FormCreate();
  }
}

void TfZakazDetal::FormCreate() {
  if (tableWindow_) move(tableWindow_->frameGeometry().left() + 200, y());
}

void TfZakazDetal::efNameChange() {
  main_.FindText = efName->text().toStdString();
  main_.tMenu.SetFiltered(true);
}

void TfZakazDetal::BitBtn1Click() {
  const std::optional<int> kol = eKol->TypedValue();
  if (!kol) throw Refusal(waiter::msg::PortionsOutOfRange(eKol->text().toStdString()));
  if (main_.hall) main_.hall->CheckMayAdd(main_.StolNo);
  waiter::AddOrderLine(main_.tZal, main_.tMenu, main_.StolNo, main_.GarcName, *kol, waiter::Now());
  main_.ShowName(main_.GarcName);
  emit LineEntered();
  // The next dish is typed at once, over the last search.
  efName->setFocus();
  efName->selectAll();
}

void TfZakazDetal::BitBtn2Click() { reject(); }

void TfZakazDetal::done(int result) {
  // However the window closes (the button, Esc), the next one must show the
  // whole menu.
  RunHandler([this] {
    main_.FindText.clear();
    main_.tMenu.SetFiltered(true);
  });
  QDialog::done(result);
}
