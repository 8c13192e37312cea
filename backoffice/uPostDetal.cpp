/*
 * Builds the fixed-size supply window from a few helpers: grey read-only fields, number fields and
 * unit labels. While it exists, the window is registered in main_.fPostDetal. The ingredient name
 * opens the catalogue in CatMode 2, and TakeIngredient fills the ingredient fields from the
 * catalogue's record. Text changes drive the window: the unit fields retitle the unit labels, the
 * quantity and price recompute the accounting quantity and the sum, and an edit to the accounting
 * quantity recomputes only the sum. Storing gathers every field into a SupplyLine and passes it,
 * with tCat and tPost, to StoreSupply.
 */
#include "uPostDetal.h"

#include <QEvent>
#include <QKeyEvent>

#include "form_parts.h"
#include "form_values.h"
#include "handler.h"
#include "office_messages.h"
#include "record_store.h"
#include "rtl/datetime.h"
#include "rtl/numconv.h"
#include "schema.h"
#include "supply.h"
#include "uCat.h"
#include "uMain.h"

namespace {

namespace f = schema::field;

// The silver background marks a field that is filled from the catalogue, not typed.
QLineEdit* ReadOnlyField(QWidget* parent, const char* name, QRect geometry) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setGeometry(geometry);
  e->setReadOnly(true);
  QPalette pal = e->palette();
  pal.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
  e->setPalette(pal);
  return e;
}

TCalcEdit* NumberField(QWidget* parent, const char* name, QRect geometry) {
  auto* e = new TCalcEdit(parent);
  e->setObjectName(name);
  e->setGeometry(geometry);
  return e;
}

// A unit after a quantity: a changing value, so described, not named.
QLabel* UnitLabel(QWidget* parent, const char* name, QRect geometry, const QString& description) {
  auto* l = new QLabel(QStringLiteral("Единиц"), parent);
  l->setObjectName(name);
  l->setGeometry(geometry);
  l->setAccessibleDescription(description);
  return l;
}

}  // namespace

TfPostDetal::TfPostDetal(TfMain& main, QWidget* parent)
    : QDialog(parent ? parent : &main, kNoTitleButtons), main_(main) {
  setObjectName("fPostDetal");
  setWindowTitle(QStringLiteral("Поступление"));
  setFixedSize(450, 169);
  eDate = new TDateEdit(this);
  eDate->setObjectName("eDate");
  eDate->setGeometry(108, 4, 121, 21);
  Caption(this, QStringLiteral("Дата"), {6, 7, 100, 15}, eDate);
  eName = ReadOnlyField(this, "eName", {108, 28, 337, 21});
  Caption(this, QStringLiteral("Наименование"), {6, 31, 100, 15}, eName);
  eName->setToolTip(QStringLiteral("Двойной щелчок или Enter: выбрать из каталога"));
  eBazed = ReadOnlyField(this, "eBazed", {108, 52, 41, 21});
  Caption(this, QStringLiteral("Учетная единица"), {6, 55, 100, 15}, eBazed);
  eEd = ReadOnlyField(this, "eEd", {208, 52, 41, 21});
  Caption(this, QStringLiteral("Единица"), {156, 55, 50, 15}, eEd);
  eKolEd = NumberField(this, "eKolEd", {318, 52, 57, 21});
  // eKolEd is a number field, so ReadOnlyField cannot make it. It is greyed here the same way.
  eKolEd->setReadOnly(true);
  {
    QPalette pal = eKolEd->palette();
    pal.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    eKolEd->setPalette(pal);
  }
  Caption(this, QStringLiteral("Объем/Вес"), {256, 55, 60, 15}, eKolEd);
  cEd = UnitLabel(this, "cEd", {378, 55, 70, 15}, QStringLiteral("Учетная единица"));
  eKol = NumberField(this, "eKol", {108, 76, 81, 21});
  Caption(this, QStringLiteral("Количество"), {6, 79, 100, 15}, eKol);
  cEd2 = UnitLabel(this, "cEd2", {192, 79, 50, 15}, QStringLiteral("Единица закупки"));
  eKolf = NumberField(this, "eKolf", {318, 76, 81, 21});
  Caption(this, QStringLiteral("Количество уч."), {238, 79, 78, 15}, eKolf);
  cEd1 = UnitLabel(this, "cEd1", {402, 79, 46, 15}, QStringLiteral("Учетная единица"));
  ePrice = NumberField(this, "ePrice", {108, 100, 121, 21});
  Caption(this, QStringLiteral("Цена закупочная"), {6, 103, 100, 15}, ePrice);
  lSumm = new QLabel(QStringLiteral("Сумма"), this);
  lSumm->setObjectName("lSumm");
  lSumm->setGeometry(6, 136, 145, 24);
  QFont sumFont("MS Sans Serif");
  sumFont.setPixelSize(19);
  sumFont.setBold(true);
  lSumm->setFont(sumFont);
  lSumm->setStyleSheet(QStringLiteral("color: maroon;"));
  lSumm->setAccessibleDescription(QStringLiteral("Сумма"));
  std::tie(BitBtn1, BitBtn2) = StoreAndClose(this, {262, 138, 89, 25}, {356, 138, 89, 25});

  // Clicks and keys on eName go through eventFilter, which opens the catalogue.
  eName->installEventFilter(this);
  // Both unit fields refresh all three unit labels.
  connect(eBazed, &QLineEdit::textChanged, this, Guarded([this] { eBazedChange(); }));
  connect(eEd, &QLineEdit::textChanged, this, Guarded([this] { eBazedChange(); }));
  // The price shares the quantity's handler, so a new price also recomputes the accounting
  // quantity before the sum.
  connect(eKol, &QLineEdit::textChanged, this, Guarded([this] { eKolChange(); }));
  connect(ePrice, &QLineEdit::textChanged, this, Guarded([this] { eKolChange(); }));
  connect(eKolf, &QLineEdit::textChanged, this, Guarded([this] { eKolfChange(); }));
  connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
  // The destructor clears the registration only if it still points here, so it never wipes another
  // window's entry.
  main_.fPostDetal = this;
  // Loading runs after the connections, so the setText calls on the unit fields already fill the
  // unit labels.
  FormCreate();
}

TfPostDetal::~TfPostDetal() {
  if (main_.fPostDetal == this) main_.fPostDetal = nullptr;
}

void TfPostDetal::FormCreate() {
  TDunorTable& post = main_.tPost;
  if (main_.NewPost) {
    // A new line gets the next number and today's date. PostCat 0 means no ingredient has been
    // taken yet.
    main_.CurNum = NextId(post, f::kNum);
    eDate->SetDayNumber(rtl::Today());
    main_.PostCat = 0;
    eDate->setFocus();
    return;
  }
  main_.CurNum = post.FieldByName(f::kNum)->AsInteger();
  eDate->SetDayNumber(post.FieldByName(f::kDate)->AsInteger());
  main_.PostCat = post.FieldByName(f::kCatId)->AsInteger();
  eName->setText(QString::fromStdString(post.FieldByName(f::kName)->AsString()));
  eKol->SetValue(post.FieldByName(f::kKol)->AsFloat());
  eEd->setText(QString::fromStdString(post.FieldByName(f::kEd)->AsString()));
  eKolEd->SetValue(post.FieldByName(f::kKoled)->AsFloat());
  eKolf->SetValue(post.FieldByName(f::kKolf)->AsFloat());
  eBazed->setText(QString::fromStdString(post.FieldByName(f::kBazed)->AsString()));
  ePrice->SetValue(post.FieldByName(f::kPrice)->AsFloat());
  // Sch runs once every field holds the record, whatever the change handlers computed partway
  // through the loading.
  Sch();
  eKol->setFocus();
}

bool TfPostDetal::eventFilter(QObject* watched, QEvent* event) {
  if (watched == eName) {
    // Double click, Return, keypad Enter and F4 all open the catalogue.
    const bool opens = event->type() == QEvent::MouseButtonDblClick ||
                       (event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                                              static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter ||
                                                              static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4));
    if (opens) {
      RunHandler([this] { eNameDblClick(); });
      // The event is consumed, so it reaches neither the field nor the dialog's default button.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfPostDetal::eNameDblClick() {
  // The catalogue is parented to this window.
  main_.CatMode = 2;
  TfCat catalogue(main_, this);
  catalogue.exec();
}

void TfPostDetal::TakeIngredient(const TDataSet& cat) {
  eName->setText(QString::fromStdString(cat.FieldByName(f::kName)->AsString()));
  eBazed->setText(QString::fromStdString(cat.FieldByName(f::kBazed)->AsString()));
  eEd->setText(QString::fromStdString(cat.FieldByName(f::kEd)->AsString()));
  eKolEd->SetValue(cat.FieldByName(f::kKol)->AsFloat());
  ePrice->SetValue(cat.FieldByName(f::kPrice)->AsFloat());
}

void TfPostDetal::eBazedChange() {
  cEd->setText(eBazed->text());
  cEd1->setText(eBazed->text());
  cEd2->setText(eEd->text());
}

void TfPostDetal::Sch() {
  double kol = 0;
  // An empty or unreadable quantity leaves eKolf and the sum as they were. For example, "abc" in
  // eKol changes nothing.
  if (eKol->text().trimmed().isEmpty() || !eKol->TryValue(kol)) return;
  // When AccountingQuantity returns no value, eKolf keeps whatever it held.
  if (const std::optional<double> kolf = office::AccountingQuantity(kol, eKolEd->Value())) {
    // Blocked so that setting eKolf does not trigger eKolfChange. ShowSum below then runs exactly
    // once.
    const QSignalBlocker quiet(eKolf);
    eKolf->SetValue(*kolf);
  }
  ShowSum();
}

void TfPostDetal::ShowSum() {
  // The sum takes all four values, so it follows an edit to either the purchase quantity or the
  // accounting quantity.
  const double sum = office::SupplySum(eKol->Value(), eKolEd->Value(), eKolf->Value(), ePrice->Value());
  lSumm->setText(QString::fromStdString(rtl::FloatToText(sum)));
}

void TfPostDetal::eKolChange() { Sch(); }

void TfPostDetal::eKolfChange() { ShowSum(); }

void TfPostDetal::BitBtn1Click() {
  office::SupplyLine line;
  // Each NumberIn reads one field. A throw from any of them stops the store before anything is
  // written, and the window stays open.
  line.kol = NumberIn(eKol);
  line.kolf = NumberIn(eKolf);
  line.price = NumberIn(ePrice);
  line.koled = NumberIn(eKolEd);
  line.num = main_.CurNum;
  line.day = eDate->DayNumber();
  // The date is kept both as a day number and as the text shown in the field.
  line.dateText = eDate->text().toStdString();
  line.catid = main_.PostCat;
  line.name = eName->text().toStdString();
  line.ed = eEd->text().toStdString();
  line.bazed = eBazed->text().toStdString();
  // NewPost tells StoreSupply whether the line is new. accept() follows only if it returns
  // normally.
  office::StoreSupply(main_.tCat, main_.tPost, line, main_.NewPost);
  accept();
}
