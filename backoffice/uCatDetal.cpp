/*
 * Ingredient editor. It fills its fields from tCat's current record, or leaves them empty for a
 * new ingredient. On store it reads each field and writes the record into tCat. main.NewCat, set
 * by the caller before construction, picks the case. main.CurCatId carries the id from
 * construction to the store: a fresh one from NextId for a new ingredient, the current record's
 * for an edit. The label after the pack size mirrors the accounting unit as it is typed.
 */
#include "uCatDetal.h"

#include "form_parts.h"
#include "form_values.h"
#include "handler.h"
#include "office_messages.h"
#include "record_store.h"
#include "schema.h"
#include "uMain.h"

namespace {

// Builds a named line edit at a fixed place; the parent dialog owns it.
QLineEdit* TextField(QWidget* parent, const char* name, QRect geometry) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setGeometry(geometry);
  return e;
}

}  // namespace

TfCatDetal::TfCatDetal(TfMain& main, QWidget* parent) : QDialog(parent ? parent : &main, kNoTitleButtons), main_(main) {
  setObjectName("fCatDetal");
  setWindowTitle(QStringLiteral("Ингридиент"));
  setFixedSize(456, 113);
  eName = TextField(this, "eName", {112, 4, 337, 21});
  Caption(this, QStringLiteral("Наименование"), {8, 7, 100, 15}, eName);
  eBaseEd = TextField(this, "eBaseEd", {112, 30, 41, 21});
  Caption(this, QStringLiteral("Учетная единица"), {8, 33, 100, 15}, eBaseEd);
  eEd = TextField(this, "eEd", {230, 30, 41, 21});
  Caption(this, QStringLiteral("Единица"), {170, 33, 58, 15}, eEd);
  eKol = new TCalcEdit(this);
  eKol->setObjectName("eKol");
  eKol->setGeometry(350, 30, 57, 21);
  Caption(this, QStringLiteral("Объем/Вес"), {282, 33, 66, 15}, eKol);
  cEd = new QLabel(QStringLiteral("Единиц"), this);
  cEd->setObjectName("cEd");
  cEd->setGeometry(410, 33, 44, 15);
  cEd->setAccessibleDescription(QStringLiteral("Учетных единиц в единице"));
  ePrice = new TCalcEdit(this);
  ePrice->setObjectName("ePrice");
  ePrice->setGeometry(112, 56, 121, 21);
  Caption(this, QStringLiteral("Цена закупочная"), {8, 59, 100, 15}, ePrice);
  std::tie(BitBtn1, BitBtn2) = StoreAndClose(this, {266, 84, 89, 25}, {360, 84, 89, 25});
  // Tab order follows the layout left to right and top to bottom, ending on the two buttons.
  setTabOrder(eName, eBaseEd);
  setTabOrder(eBaseEd, eEd);
  setTabOrder(eEd, eKol);
  setTabOrder(eKol, ePrice);
  setTabOrder(ePrice, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  // This is connected before the fields are filled, so the setText below for an existing
  // ingredient also copies its unit into cEd.
  connect(eBaseEd, &QLineEdit::textChanged, this, Guarded([this] { eBaseEdChange(); }));
  connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));

  TDunorTable& cat = main_.tCat;
  if (main_.NewCat) {
    // A new ingredient's id is chosen when the editor opens, not on store. CurCatId holds it until
    // BitBtn1Click.
    main_.CurCatId = NextId(cat, schema::field::kCatId);
  } else {
    main_.CurCatId = cat.FieldByName(schema::field::kCatId)->AsInteger();
    eName->setText(QString::fromStdString(cat.FieldByName(schema::field::kName)->AsString()));
    eBaseEd->setText(QString::fromStdString(cat.FieldByName(schema::field::kBazed)->AsString()));
    eEd->setText(QString::fromStdString(cat.FieldByName(schema::field::kEd)->AsString()));
    eKol->SetValue(cat.FieldByName(schema::field::kKol)->AsFloat());
    ePrice->SetValue(cat.FieldByName(schema::field::kPrice)->AsFloat());
  }
  eName->setFocus();
}

void TfCatDetal::eBaseEdChange() { cEd->setText(eBaseEd->text()); }

void TfCatDetal::BitBtn1Click() {
  namespace f = schema::field;
  TDunorTable& cat = main_.tCat;
  // Each text is read against its own field of tCat. The name passes true and the two units pass
  // false.
  const std::string name = TextIn(eName, *cat.FieldByName(f::kName), true);
  const std::string bazed = TextIn(eBaseEd, *cat.FieldByName(f::kBazed), false);
  const std::string ed = TextIn(eEd, *cat.FieldByName(f::kEd), false);
  // The count of accounting units in one purchase unit: for example, kg as the accounting unit and
  // a 5 kg sack as the unit give 5.
  const double kol = NumberIn(eKol, office::kUnitsPerPackRange);
  const double price = NumberIn(ePrice, office::kPriceRange);
  // Stock is not among the values, so storing an edit leaves it as supplies set it. The id is
  // written in both cases, taken from CurCatId.
  StoreRecord(cat, main_.NewCat,
              {{f::kCatId, main_.CurCatId},
               {f::kName, name},
               {f::kBazed, bazed},
               {f::kEd, ed},
               {f::kKol, kol},
               {f::kPrice, price}},
              schema::file::kCat, office::msg::IngredientNotStored());
  // Reached only after every read and the store return without throwing.
  accept();
}
