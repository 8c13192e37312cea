// The table image: the byte layout shared by the reader, the writer and
// everything else that needs to know a letter or a separator.
//
//   offset  width  content
//   0       4      total image length (written last; ignored by the reader)
//   4       1      kind: 'S' plain, 'P' protected, 'E' error image
//   5       40     protected only: GUID text enciphered with the password,
//                  then CRC-16/MODBUS of the plain GUID, low byte first
//   +0      4      record count (written last)
//   +4      4      declared field count
//   +8      4      length L of the field section (below 100 000)
//   +12     L      descriptors "qualifier.name T[size][~default~extra]", each
//                  ended by byte 18; byte 20 after the last
//   then    3+N    optional notes: '*', int16 N, N characters
//   then           records: one length code per declared field, then the
//                  non-empty values in field order (String and BLOB kinds:
//                  int32 length and the bytes)
//
// All integers little-endian. In the protected form everything after the
// field section is enciphered with the plain GUID text as key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "table/DunorCursor.h"
#include "table/sapphire.h"

namespace dunor::table_image {

// --- header
inline constexpr size_t kLengthAt = 0;
inline constexpr size_t kKindAt = 4;
inline constexpr uint8_t kPlainKind = 'S';
inline constexpr uint8_t kProtectedKind = 'P';
inline constexpr uint8_t kErrorKind = 'E';  // read, never written
inline constexpr int32_t kMaxSectionLength = 100000;
// The three counts (records, declared fields, field-section length) follow
// the kind, and the protection block in the protected form.
inline constexpr size_t kCountsSize = 12;
inline constexpr size_t CountsAt(bool isProtected) { return kKindAt + 1 + (isProtected ? kGuidBlockSize : 0); }
inline constexpr size_t kRecordCountAt = 0;  // from CountsAt
inline constexpr size_t kFieldCountAt = 4;
inline constexpr size_t kSectionLengthAt = 8;

// --- field-description section
//   qualifier '.' name ' ' letter [size] ['~' default '~' extra] kDescEnd
inline constexpr char kQualifierEnd = '.';
inline constexpr char kNameEnd = ' ';
inline constexpr char kAnnotationMark = '~';
inline constexpr char kDescEnd = 18;
inline constexpr char kSectionEnd = 20;
// A String's size when its letter ends the descriptor, and the size an
// Unknown field is written with.
inline constexpr uint16_t kDefaultStringSize = 100;

// The letter a field of this type and size is written with: each type has
// its own, Unknown writes a String's; a SmallStr's letter is its size, '0'
// to '9', then 'A' (10) upwards.
char TypeLetter(uint8_t type, uint16_t size);
// What a letter stands for; false for a character below '0'. Any character
// that is no other type's letter is a SmallStr of the size it encodes.
[[nodiscard]] bool DecodeTypeLetter(char letter, uint8_t& type, uint16_t& size);

// One descriptor's text, without its kDescEnd. Blanks in the name become '_'.
std::string DescriptorText(const TDunorField& field);
// Reads one descriptor's text (without its kDescEnd) into the field's
// qualifier, name, type, size and annotations; false when it is malformed.
[[nodiscard]] bool ParseDescriptor(std::string_view text, TDunorField& field);
// Why a field's descriptor would not read back as written.
enum class DescriptorFault : uint8_t {
  kNone,
  kSeparator,     // a name, qualifier or default holding '~' or kDescEnd, an extra text holding kDescEnd
  kQualifier,     // a qualifier holding kQualifierEnd or kNameEnd
  kNoTypeLetter,  // a SmallStr size whose letter is another type's, or beyond the last byte
};
[[nodiscard]] DescriptorFault CheckDescriptor(const TDunorField& field);

// --- notes
// Starts the notes block; a first record whose first length code is this
// byte needs a notes block before it, even an empty one.
inline constexpr uint8_t kNotesMark = '*';
inline constexpr size_t kMaxNotesLength = 32767;

// --- records
inline constexpr int32_t kMaxStringLength = 8191;
inline constexpr int64_t kMaxBlobLength = (int64_t{1} << 30) - 1;

// Half to even, as the progress figures are rounded.
inline int RoundPercent(int64_t done, int64_t total) {
  int64_t num = done * 100, q = num / total, r = num % total;
  if (2 * r > total || (2 * r == total && (q & 1))) ++q;
  return static_cast<int>(q);
}

}  // namespace dunor::table_image
