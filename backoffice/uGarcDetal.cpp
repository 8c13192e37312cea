/*
 * Waiter editor. It loads name and code from tGarc's current record unless main.NewGarc is set. On
 * store it checks the pair and writes it. Unlike the other editors it keeps no id in the main
 * window: the record is stored with name and code only.
 */
#include "uGarcDetal.h"

#include "dialog_service.h"
#include "directory.h"
#include "form_parts.h"
#include "form_values.h"
#include "handler.h"
#include "office_messages.h"
#include "record_store.h"
#include "schema.h"
#include "uMain.h"

TfGarcDetal::TfGarcDetal(TfMain& main, QWidget* parent)
    : QDialog(parent ? parent : &main, kNoTitleButtons), main_(main) {
  setObjectName("fGarcDetal");
  setWindowTitle(QStringLiteral("Официант"));
  setFixedSize(296, 103);
  eName = new QLineEdit(this);
  eName->setObjectName("eName");
  eName->setGeometry(80, 8, 209, 21);
  Caption(this, QStringLiteral("Имя"), {8, 11, 70, 15}, eName);
  eCode = new QLineEdit(this);
  eCode->setObjectName("eCode");
  eCode->setGeometry(80, 36, 152, 21);
  Caption(this, QStringLiteral("Пароль"), {8, 39, 70, 15}, eCode);
  std::tie(BitBtn1, BitBtn2) = StoreAndClose(this, {106, 72, 89, 25}, {200, 72, 89, 25});
  connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
  // For a new waiter both fields start empty.
  if (!main_.NewGarc) {
    eName->setText(QString::fromStdString(main_.tGarc.FieldByName(schema::field::kName)->AsString()));
    eCode->setText(QString::fromStdString(main_.tGarc.FieldByName(schema::field::kCode)->AsString()));
  }
  eName->setFocus();
}

void TfGarcDetal::BitBtn1Click() {
  namespace f = schema::field;
  TDunorTable& garc = main_.tGarc;
  const std::string name = eName->text().toStdString();
  const std::string code = eCode->text().toStdString();
  // The check runs on the raw texts before anything is stored. It is told whether the current
  // record is the one being edited, and is given the table so it can compare the code with the
  // other waiters'.
  office::CheckWaiter(garc, !main_.NewGarc, name, code);
  TextIn(eName, *garc.FieldByName(f::kName), true);
  TextIn(eCode, *garc.FieldByName(f::kCode), true);
  // The stored values are the texts read above. Whether the record is added or updated follows
  // NewGarc.
  StoreRecord(garc, main_.NewGarc, {{f::kName, name}, {f::kCode, code}}, schema::file::kGarc,
              office::msg::WaiterNotStored());
  accept();
}
