/*
 * Group editor: a name and a category picked from schema::Categories(), stored into tGroup.
 * main.NewGroup chooses between a fresh group id from NextId and the current record's id.
 * main.CurGrp carries that id from construction to the store.
 */
#include "uGroup.h"

#include "form_parts.h"
#include "form_values.h"
#include "handler.h"
#include "office_messages.h"
#include "record_store.h"
#include "rtl/cp1251.h"
#include "schema.h"
#include "uMain.h"

TfGroup::TfGroup(TfMain& main) : QDialog(&main, kNoTitleButtons), main_(main) {
  setObjectName("fGroup");
  setWindowTitle(QStringLiteral("Группа"));
  setFixedSize(291, 84);
  eName = new QLineEdit(this);
  eName->setObjectName("eName");
  eName->setGeometry(1, 2, 289, 21);
  eName->setAccessibleName(QStringLiteral("Наименование"));
  eType = new QComboBox(this);
  eType->setObjectName("eType");
  eType->setGeometry(110, 28, 179, 21);
  Caption(this, QStringLiteral("Принадлежность"), {4, 31, 104, 15}, eType);
  for (const std::string& c : schema::Categories()) eType->addItem(QString::fromStdString(c));
  // No category is selected at first, so a new group starts without one.
  eType->setCurrentIndex(-1);
  std::tie(BitBtn1, BitBtn2) = StoreAndClose(this, {104, 55, 89, 25}, {198, 55, 89, 25});
  connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));

  TDunorTable& group = main_.tGroup;
  if (main_.NewGroup) {
    // A new group's id is fixed when the editor opens and is kept in CurGrp for BitBtn1Click.
    main_.CurGrp = NextId(group, schema::field::kGrp);
  } else {
    main_.CurGrp = group.FieldByName(schema::field::kGrp)->AsInteger();
    eName->setText(QString::fromStdString(group.FieldByName(schema::field::kName)->AsString()));
    // The stored category and each list item are both converted with Utf8ToAnsi and compared with
    // AnsiSameText. If several items match, the last one stays selected; if none matches, the
    // combo stays empty.
    const std::string type = rtl::Utf8ToAnsi(group.FieldByName(schema::field::kType)->AsString());
    for (int i = 0; i < eType->count(); ++i)
      if (rtl::AnsiSameText(type, rtl::Utf8ToAnsi(eType->itemText(i).toStdString()))) eType->setCurrentIndex(i);
  }
  eName->setFocus();
}

void TfGroup::BitBtn1Click() {
  namespace f = schema::field;
  TDunorTable& group = main_.tGroup;
  const std::string name = TextIn(eName, *group.FieldByName(f::kName), true);
  StoreRecord(group, main_.NewGroup,
              {{f::kName, name},
               {f::kType, eType->currentIndex() < 0 ? std::string() : eType->currentText().toStdString()},
               {f::kGrp, main_.CurGrp}},
              schema::file::kGroup, office::msg::GroupNotStored());
  accept();
}
