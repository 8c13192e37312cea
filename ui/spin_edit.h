// A spin box for whole numbers in a range (quantities, hours, minutes):
// QSpinBox with the project's defaults. The window that places it gives it
// its label's caption as accessible name; until then it reads "Число".
//
//   auto* eKol = new TSpinEdit(this);
//   eKol->setRange(1, 999);
//   int kol = eKol->value();
#pragma once

#include <QSpinBox>

class TSpinEdit : public QSpinBox {
  Q_OBJECT

 public:
  // Range 0 to 2147483647, value 0.
  explicit TSpinEdit(QWidget* parent = nullptr);
};
