/*
 * Checks typed values against the editors' rules and throws Refusal when one fails; each check
 * stands alone and stores nothing.
 */
#include "form_rules.h"

#include <cmath>

#include "DunorTbl.h"
#include "office_messages.h"
#include "refusal.h"
#include "rtl/numconv.h"

namespace office {

int CharacterCount(const std::string& utf8) {
  int n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void CheckText(const std::string& label, const std::string& text, const TField& field, bool required) {
  // Only spaces and tabs count as blank, so a required text made of them alone is refused as
  // empty.
  if (required && text.find_first_not_of(" \t") == std::string::npos) throw Refusal(msg::FieldEmpty(label));
  const int chars = CharacterCount(text);
  // A field size of 0 or less sets no length limit.
  if (field.Size() > 0 && chars > field.Size()) throw Refusal(msg::FieldTooLong(label, chars, field.Size()));
}

void CheckNumber(const std::string& label, const std::string& typed, double value, const NumberRange& range) {
  const bool fits =
      std::isfinite(value) && (range.minIncluded ? value >= range.min : value > range.min) && value <= range.max;
  if (!fits) throw Refusal(msg::NumberOutOfRange(label, typed, range.min, range.max, range.minIncluded));
}

void CheckDate(const std::string& label, const std::string& typed, int dayNumber) {
  if (dayNumber <= 0) throw Refusal(msg::NotADate(label, typed));
}

}  // namespace office
