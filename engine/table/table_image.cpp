#include "table/table_image.h"

#include <algorithm>

namespace dunor::table_image {

namespace {

inline constexpr char kTypeLetters[kDunorTypeCount + 1] = "sliebfcdvta?somrg";  // by type code

// A String's declared size: decimal digits only, 0 to 65535. Stops at the
// first value out of range, however many digits follow.
bool ParseSize(std::string_view digits, uint16_t& size) {
  uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 65535) return false;
  }
  size = static_cast<uint16_t>(value);
  return !digits.empty();
}

bool Holds(std::string_view text, std::string_view bytes) {
  return text.find_first_of(bytes) != std::string_view::npos;
}

}  // namespace

char TypeLetter(uint8_t type, uint16_t size) {
  if (type == dtSmallStr) return static_cast<char>(size <= 9 ? '0' + size : 'A' + size - 10);
  return type < kDunorTypeCount ? kTypeLetters[type] : kTypeLetters[dtString];
}

bool DecodeTypeLetter(char letter, uint8_t& type, uint16_t& size) {
  size = 0;
  for (uint8_t t = dtSmallInt; t < kDunorTypeCount; ++t) {
    if (t != dtSmallStr && kTypeLetters[t] == letter) {
      type = t;
      return true;
    }
  }
  const auto c = static_cast<unsigned char>(letter);
  if (c < '0') return false;
  type = dtSmallStr;
  size = static_cast<uint16_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  return true;
}

std::string DescriptorText(const TDunorField& f) {
  std::string name = f.FieldName;
  std::replace(name.begin(), name.end(), ' ', '_');
  std::string d = f.Qualifier + kQualifierEnd + name + kNameEnd + TypeLetter(f.FieldType, f.Size);
  if (f.FieldType == dtString || f.FieldType == dtUnknown)
    d += std::to_string(f.FieldType == dtUnknown ? kDefaultStringSize : f.Size);
  if (!f.DefaultValue.empty() || !f.Extra.empty()) d += kAnnotationMark + f.DefaultValue + kAnnotationMark + f.Extra;
  return d;
}

bool ParseDescriptor(std::string_view d, TDunorField& f) {
  // Without a blank the head is empty and the letter comes first.
  const size_t blank = d.find(kNameEnd);
  const size_t letterPos = blank == std::string_view::npos ? 0 : blank + 1;
  if (letterPos >= d.size()) return false;
  const std::string_view head = d.substr(0, letterPos == 0 ? 0 : blank);
  if (size_t dot = head.find(kQualifierEnd); dot != std::string_view::npos) {
    f.Qualifier = std::string(head.substr(0, dot));
    f.FieldName = std::string(head.substr(dot + 1));
  } else {
    f.FieldName = std::string(head);  // the qualifier keeps its default
  }
  // The first '~' starts the annotations, unless it is the type letter
  // itself (a SmallStr of size 71). Before the letter it would cut the
  // name: no writer puts one there.
  size_t mark = d.find(kAnnotationMark);
  if (mark == letterPos) mark = d.find(kAnnotationMark, letterPos + 1);
  if (mark < letterPos) return false;
  if (mark != std::string_view::npos) {
    const std::string_view r = d.substr(mark + 1);
    if (size_t second = r.find(kAnnotationMark); second != std::string_view::npos) {
      f.DefaultValue = std::string(r.substr(0, second));
      f.Extra = std::string(r.substr(second + 1));
    } else {
      f.Extra = std::string(r);
    }
  }
  if (!DecodeTypeLetter(d[letterPos], f.FieldType, f.Size)) return false;
  if (f.FieldType != dtString) return true;
  if (letterPos + 1 == d.size()) {
    f.Size = kDefaultStringSize;
    return true;
  }
  const size_t digitsEnd = mark == std::string_view::npos ? d.size() : mark;
  return ParseSize(d.substr(letterPos + 1, digitsEnd - letterPos - 1), f.Size);
}

DescriptorFault CheckDescriptor(const TDunorField& f) {
  // Everything after the second '~' is the extra text, '~' or not; kSectionEnd
  // is read as any other byte.
  constexpr char kEnds[] = {kAnnotationMark, kDescEnd, 0};
  if (Holds(f.FieldName, kEnds) || Holds(f.Qualifier, kEnds) || Holds(f.DefaultValue, kEnds) ||
      Holds(f.Extra, std::string_view(&kDescEnd, 1)))
    return DescriptorFault::kSeparator;
  constexpr char kHeadEnds[] = {kQualifierEnd, kNameEnd, 0};
  if (Holds(f.Qualifier, kHeadEnds)) return DescriptorFault::kQualifier;
  if (f.FieldType == dtSmallStr) {
    // Sizes above 35 use the characters after 'Z': where that character is
    // another type's letter, or past the last byte, the size has no letter.
    uint8_t type;
    uint16_t size;
    if (f.Size > 255 - ('A' - 10) || !DecodeTypeLetter(TypeLetter(dtSmallStr, f.Size), type, size) ||
        type != dtSmallStr || size != f.Size)
      return DescriptorFault::kNoTypeLetter;
  }
  return DescriptorFault::kNone;
}

}  // namespace dunor::table_image
