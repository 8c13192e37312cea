// Code page 1251: the byte encoding of every text inside table files, slots,
// comparisons and masks. Everything a user reads or types is UTF-8; the two
// meet only through the conversions here.
//
//   std::string ansi = rtl::Utf8ToAnsi("Чай");      // 3 bytes
//   rtl::AnsiSameText(ansi, rtl::Utf8ToAnsi("ЧАЙ")); // true
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// 1251 bytes to UTF-8. The one unassigned byte (0x98) becomes U+FFFD.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 to 1251 bytes. A character 1251 cannot hold, and every malformed UTF-8
// sequence, becomes "?"; *lossy (when given) tells whether that happened.
std::string Utf8ToAnsi(std::string_view utf8, bool* lossy = nullptr);

// Upper and lower case of one 1251 byte: Latin and Cyrillic letters (Ё/ё and
// the Ukrainian and Belarusian letters included); other bytes unchanged.
unsigned char AnsiUpperChar(unsigned char c);
unsigned char AnsiLowerChar(unsigned char c);
std::string AnsiUpperCase(std::string_view ansi);
std::string AnsiLowerCase(std::string_view ansi);

// Case-insensitive order of 1251 texts: <0, 0 or >0. Letters fold case; Ё
// sorts right after Е; a shorter text that is a prefix of a longer one comes
// first.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// Case-sensitive order by byte values (unsigned), as the engine's
// case-sensitive comparisons use it.
int AnsiCompareStr(std::string_view a, std::string_view b);

}  // namespace rtl
