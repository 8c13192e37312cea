// A one-line edit for a floating-point number (prices, quantities) in the
// regional format: the decimal separator of rtl::Formats(), an optional sign
// and exponent. Either "." or "," typed on the keyboard enters the regional
// separator. The button at the right opens a small calculator whose result
// replaces the value. The default accessible name is "Число"; the window
// that places the edit gives it its label's caption.
//
//   auto* ePrice = new TCalcEdit(this);
//   ePrice->SetValue(2.5);            // shows "2,5" under Russian settings
//   double price = ePrice->Value();
//   if (eKol->text().isEmpty()) return;
#pragma once

#include "button_edit.h"

class TCalcEdit : public ButtonEdit {
  Q_OBJECT

 public:
  explicit TCalcEdit(QWidget* parent = nullptr);

  // The number shown; 0 when the text is empty or not a number.
  double Value() const;
  // False, leaving `value` alone, when the text is empty or not a number.
  bool TryValue(double& value) const;
  // Shows `value` in the general format (15 significant digits).
  void SetValue(double value);

 protected:
  void ShowPopup() override;
  void keyPressEvent(QKeyEvent* event) override;
};
