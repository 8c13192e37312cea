// Reading what the manager typed into the edit windows' fields, by the rules
// of form_rules.h. Each field is named in a refusal by its accessible name
// (its label's caption); a refusal comes before anything is stored.
#pragma once

#include <string>

#include <QLineEdit>

#include "calc_edit.h"
#include "date_edit.h"
#include "form_rules.h"
#include "spin_edit.h"

class TField;

// The number in a calculator edit, 0 when it is empty. A text that is no
// number is refused naming the field and the text.
double NumberIn(const TCalcEdit* edit);
// The same, and the number must lie in `range`.
double NumberIn(const TCalcEdit* edit, const office::NumberRange& range);

// The text of `edit` (UTF-8), refused when `required` and empty, or longer
// than `field` holds.
std::string TextIn(const QLineEdit* edit, const TField& field, bool required);

// The whole number a spin edit shows; anything else (empty, out of its
// range, not a whole number) is refused naming the field and its range.
int WholeIn(const TSpinEdit* edit);

// The day of a date edit; an empty or unreadable date is refused.
int32_t DayIn(const TDateEdit* edit);
