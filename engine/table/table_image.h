// The table image: the byte layout shared by the reader and the writer.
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

namespace table_image {

inline constexpr uint8_t kDescEnd = 18;
inline constexpr uint8_t kSectionEnd = 20;
// Starts the notes block; a first record whose first length code is this
// byte needs a notes block before it, even an empty one.
inline constexpr uint8_t kNotesMark = '*';
// Type letters by type code. A SmallStr's letter is its size; Unknown is
// written as a String of size 100.
inline constexpr char kTypeLetters[kDunorTypeCount + 1] = "sliebfcdvta?somrg";

// What a descriptor's type letter stands for; false for a character below
// '0'. Any character that is not another type's letter is a SmallStr whose
// size is the character: '0' to '9', then 'A' (10) upwards.
inline bool DecodeTypeLetter(char letter, uint8_t& type, uint16_t& size) {
  const auto c = static_cast<unsigned char>(letter);
  size = 0;
  for (uint8_t t = dtSmallInt; t < kDunorTypeCount; ++t) {
    if (t != dtSmallStr && kTypeLetters[t] == letter) {
      type = t;
      return true;
    }
  }
  if (c < '0') return false;
  type = dtSmallStr;
  size = static_cast<uint16_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  return true;
}
inline constexpr int32_t kMaxSectionLength = 100000;
inline constexpr int32_t kMaxStringLength = 8191;
inline constexpr int64_t kMaxBlobLength = (int64_t{1} << 30) - 1;

// Half to even, as the progress figures are rounded.
inline int RoundPercent(int64_t done, int64_t total) {
  int64_t num = done * 100, q = num / total, r = num % total;
  if (2 * r > total || (2 * r == total && (q & 1))) ++q;
  return static_cast<int>(q);
}

}  // namespace table_image
