// What the back office's editors accept, without windows. Each check refuses
// (Refusal, refusal.h) with a message naming the field by its label and
// saying the rule; nothing has been stored when it throws.
//
//   office::CheckText("Наименование", name, *tMenu.FieldByName("name"), /*required=*/true);
//   office::CheckNumber("Цена", typed, price, office::kPriceRange);
//
// The limits are ours: wide enough for any cafe, narrow enough that a typo
// of a few extra zeros or a sign is caught before it reaches the files.
#pragma once

#include <string>

class TField;

namespace office {

struct NumberRange {
  double min;
  double max;
  bool minIncluded;  // false: the number must be greater than min
};

// A menu price or a purchase price, in roubles: 0 to 1 000 000.
inline constexpr NumberRange kPriceRange{0, 1'000'000, true};
// Accounting units in one purchase unit ("Объем/Вес"): over 0, up to 1 000 000.
inline constexpr NumberRange kUnitsPerPackRange{0, 1'000'000, false};
// Accounting units of an ingredient in one portion: over 0, up to 100 000.
inline constexpr NumberRange kRecipeQuantityRange{0, 100'000, false};
// A supply in purchase units: 0 (entered in accounting units) to 100 000.
inline constexpr NumberRange kSupplyPacksRange{0, 100'000, true};
// A supply in accounting units: over 0, up to 1 000 000 000.
inline constexpr NumberRange kSupplyUnitsRange{0, 1'000'000'000, false};

// `text` (UTF-8) for `field`: not empty when `required`, and no longer than
// the field holds (its size in characters).
void CheckText(const std::string& label, const std::string& text, const TField& field, bool required);

// `value`, read from what the user typed (`typed`, for the message): a
// finite number within `range`.
void CheckNumber(const std::string& label, const std::string& typed, double value, const NumberRange& range);

// A day typed as `typed` that did not read as a date (`dayNumber` 0).
void CheckDate(const std::string& label, const std::string& typed, int dayNumber);

// The number of characters of a UTF-8 text.
int CharacterCount(const std::string& utf8);

}  // namespace office
