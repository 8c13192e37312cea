/*
 * Reads the edit windows' widgets into values, refusing through the form_rules checks with the
 * widget's accessible name as the label. The ranged NumberIn calls the plain one first, so a text
 * that is no number is refused before its range is checked.
 */
#include "form_values.h"

#include "office_messages.h"
#include "refusal.h"

namespace {

std::string Label(const QWidget* w) { return w->accessibleName().toStdString(); }

}  // namespace

double NumberIn(const TCalcEdit* edit) {
  // Blank or whitespace-only text reads as 0 and is never refused here.
  if (edit->text().trimmed().isEmpty()) return 0;
  double value = 0;
  if (!edit->TryValue(value)) throw Refusal(office::msg::NotANumber(Label(edit), edit->text().toStdString()));
  return value;
}

double NumberIn(const TCalcEdit* edit, const office::NumberRange& range) {
  const double value = NumberIn(edit);
  // For a blank field the message shows "0", the value the field was read as.
  const std::string typed = edit->text().trimmed().isEmpty() ? "0" : edit->text().toStdString();
  office::CheckNumber(Label(edit), typed, value, range);
  return value;
}

std::string TextIn(const QLineEdit* edit, const TField& field, bool required) {
  const std::string text = edit->text().toStdString();
  office::CheckText(Label(edit), text, field, required);
  return text;
}

int WholeIn(const TSpinEdit* edit) {
  // An empty optional means the spin edit's text is no acceptable whole number; the refusal then
  // reports the edit's own minimum and maximum.
  if (const std::optional<int> v = edit->TypedValue()) return *v;
  throw Refusal(
      office::msg::WholeNumberOutOfRange(Label(edit), edit->text().toStdString(), edit->minimum(), edit->maximum()));
}

int32_t DayIn(const TDateEdit* edit) {
  const int32_t day = edit->DayNumber();
  office::CheckDate(Label(edit), edit->text().toStdString(), day);
  return day;
}
