/*
 * Builds the code prompt's single field; pressing Enter keeps the field's text and accepts the
 * dialog, so a prompt closed any other way leaves Code() empty.
 */
#include "uCodeGarc.h"

#include "form_parts.h"

TfCodeGarc::TfCodeGarc(QWidget* parent) : QDialog(parent, kCloseButtonOnly) {
  setObjectName("fCodeGarc");
  setWindowTitle(QStringLiteral("Код официанта"));
  setFixedSize(186, 22);
  eCode = new QLineEdit(this);
  eCode->setObjectName("eCode");
  eCode->setGeometry(0, 0, 185, 21);
  eCode->setAccessibleName(QStringLiteral("Код официанта"));
  connect(eCode, &QLineEdit::returnPressed, this, &TfCodeGarc::eCodeKeyPress);
  eCode->setFocus();
}

void TfCodeGarc::eCodeKeyPress() {
  // Stored before accept(), so it is ready once exec() returns.
  code_ = eCode->text().toStdString();
  accept();
}
