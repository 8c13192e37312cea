#include "uCodeGarc.h"

TfCodeGarc::TfCodeGarc(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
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
  code_ = eCode->text().toStdString();
  accept();
}
