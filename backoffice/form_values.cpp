#include "form_values.h"

#include <stdexcept>

#include "office_messages.h"

double NumberIn(const TCalcEdit* edit) {
  if (edit->text().trimmed().isEmpty()) return 0;
  double value = 0;
  if (!edit->TryValue(value))
    throw std::runtime_error(office::msg::NotANumber(edit->accessibleName().toStdString(), edit->text().toStdString()));
  return value;
}
