/*
 * Exercises the rtl runtime through its public functions: code page 1251 conversion, case folding
 * and comparison, the format settings, the day-number calendar, date and time texts in both
 * directions, and number texts. Tests that depend on formats install them with
 * ScopedFormatSettings. It swaps the process-wide Formats() for one block and puts the old ones
 * back on exit, as ScopedSettingsAreRestored checks, so the order of tests does not matter. The
 * helpers Read, At and ThisYear build inputs and expected values, and Read also checks that a
 * refusing reader leaves its output alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "rtl/format_settings.h"
#include "rtl/numconv.h"

namespace rtl {
namespace {

// Turns a UTF-8 literal into cp1251 bytes, so that Cyrillic expectations can be written as
// readable source text.
std::string A(std::string_view utf8) { return Utf8ToAnsi(utf8); }
// Reduces a comparison result to -1, 0 or 1, because the compare functions promise only a sign;
// for example Sign(-37) is -1.
int Sign(int v) { return (v > 0) - (v < 0); }
// Labels a byte for SCOPED_TRACE as "0x" plus two upper-case hex digits, so 0xA8 gives "0xA8"; the
// 8-byte buffer holds those four characters and the terminating NUL.
std::string Hex(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// Month-first dates with a twelve-hour clock, used by the tests that need AM/PM texts and a '/'
// date separator.
FormatSettings UsSettings() { return {"MM/dd/yyyy", "h:mm:ss AM/PM", '.', '/', ':'}; }
// The Russian settings with only the decimal separator switched to '.', so the number tests show
// that the separator alone changes the text.
FormatSettings DotSettings() {
  FormatSettings s = RussianFormatSettings();
  s.DecimalSeparator = '.';
  return s;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// What a reader gives for a text, or nullopt when it refuses; a refusing
// reader must leave its output as it was.
template <typename T>
std::optional<T> Read(bool (*reader)(std::string_view, T&), std::string_view text) {
  // -7 is representable as int32, int64 and double, so one sentinel serves every reader; a reader
  // that writes before refusing is caught at the EXPECT below.
  T v = T(-7);
  if (reader(text, v)) return v;
  EXPECT_EQ(v, T(-7)) << "output changed by a refused text";
  return std::nullopt;
}

// The current year, needed because missing and two-digit years are expanded against it.
int ThisYear() {
  int y = 0, m = 0, d = 0;
  EXPECT_TRUE(DecodeDate(Today(), y, m, d));
  return y;
}

// A date-time value in milliseconds: the day number times kMsPerDay plus milliseconds since
// midnight. For example At(2024, 2, 1, 14, 5, 9) is EncodeDate(2024, 2, 1) * kMsPerDay + 50709000.
double At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  // Fits in int32: the largest time of day, 23:59:59.999, is 86399999.
  const int32_t time = ((h * 60 + mi) * 60 + s) * 1000 + ms;
  return static_cast<double>(EncodeDate(y, mo, d)) * kMsPerDay + time;
}

// ---- code page 1251 ---------------------------------------------------------

TEST(Cp1251Test, EveryAssignedByteRoundTrips) {
  // Every byte with a character must survive AnsiToUtf8 followed by Utf8ToAnsi, with the lossy
  // flag cleared.
  for (int b = 0; b < 256; ++b) {
    // 0x98 has no character; it decodes to U+FFFD (checked below), which encodes to '?', so it
    // cannot round-trip.
    if (b == 0x98) continue;
    SCOPED_TRACE(Hex(static_cast<unsigned char>(b)));
    const std::string ansi(1, static_cast<char>(b));
    // Starts true so that the test sees Utf8ToAnsi clear the flag, rather than merely leave it
    // unset.
    bool lossy = true;
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(ansi), &lossy), ansi);
    EXPECT_FALSE(lossy);
  }
  EXPECT_EQ(AnsiToUtf8("\x98"), "\uFFFD");
}

TEST(Cp1251Test, KnownCharacters) {
  const struct {
    const char* ansi;
    const char* utf8;
  } kCases[] = {
      {"\xC0", "А"}, {"\xDF", "Я"},      {"\xE0", "а"}, {"\xFF", "я"}, {"\xA8", "Ё"},
      {"\xB8", "ё"}, {"\x88", "€"},      {"\xB9", "№"}, {"\xA5", "Ґ"}, {"\xB4", "ґ"},
      {"\x80", "Ђ"}, {"\xA0", "\u00A0"}, {"\x96", "–"}, {"\xAB", "«"}, {"\xD7\xE0\xE9", "Чай"},
  };
  // Each pair is checked in both directions, so the mapping is one-to-one for these characters.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
    EXPECT_EQ(A(c.utf8), c.ansi);
  }
}

TEST(Cp1251Test, UnmappableAndMalformedBecomeQuestionMarks) {
  const struct {
    const char* utf8;
    const char* ansi;
    bool lossy;
  } kCases[] = {
      {"abc", "abc", false},
      {"€5",
       "\x88"
       "5",
       false},
      {"中", "?", true},
      {"ä", "?", true},
      {"\U0001F600", "?", true},
      {"\uFFFD", "?", true},
      {"a\xFF"
       "b",
       "a?b", true},
      {"\xC3", "?", true},
      {"\xE2\x82", "?", true},
      {"\xE2\x82"
       "x",
       "?x", true},
      {"\xC0\xAF", "??", true},
      {"\xED\xA0\x80", "???", true},
      {"\x80"
       "Я",
       "?\xDF", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    // Starts at the opposite of the expected value, so both setting and clearing the flag are
    // exercised.
    bool lossy = !c.lossy;
    EXPECT_EQ(Utf8ToAnsi(c.utf8, &lossy), c.ansi);
    EXPECT_EQ(lossy, c.lossy);
  }
}

TEST(Cp1251Test, CaseFoldsEveryLetterPair) {
  // Each entry is an (upper, lower) cp1251 pair whose offset is not the plain 32 of the ranges
  // added below.
  std::vector<std::pair<unsigned char, unsigned char>> pairs = {
      {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2},
      {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
  // ASCII letters: the lower case is the upper plus 32, for example 'A' (65) and 'a' (97).
  for (int u = 'A'; u <= 'Z'; ++u) pairs.emplace_back(u, u + 32);
  // 0xC0..0xDF pair with 0xE0..0xFF, also at offset 32.
  for (int u = 0xC0; u <= 0xDF; ++u) pairs.emplace_back(u, u + 32);
  for (auto [upper, lower] : pairs) {
    SCOPED_TRACE(Hex(upper));
    EXPECT_EQ(AnsiUpperChar(lower), upper);
    EXPECT_EQ(AnsiLowerChar(upper), lower);
    EXPECT_EQ(AnsiUpperChar(upper), upper);
    EXPECT_EQ(AnsiLowerChar(lower), lower);
  }
  int letters = 0;
  // Counts the bytes that AnsiUpperChar changes. Only the lower member of each pair changes, and
  // each lower appears once, so the count must equal pairs.size() (15 + 26 + 32 = 73). Any extra
  // count means a non-letter was altered.
  for (int b = 0; b < 256; ++b) letters += AnsiUpperChar(static_cast<unsigned char>(b)) != b;
  EXPECT_EQ(letters, static_cast<int>(pairs.size()));  // nothing else changes
  // The string forms fold Ё/ё and Latin letters together and leave punctuation, spaces and digits
  // as they are.
  EXPECT_EQ(AnsiUpperCase(A("Ёлка, ёж и Tea 12")), A("ЁЛКА, ЁЖ И TEA 12"));
  EXPECT_EQ(AnsiLowerCase(A("ЁЛКА Ў Ї")), A("ёлка ў ї"));
}

// CompareText follows the alphabet rather than byte order. Ё sorts between Е and Ж, Ґ after Г, Ў
// after у, and і between И and Й. Case is ignored, digits sort before Latin, Latin before
// Cyrillic, and a prefix sorts first. "ёлка" against "ЕЛКА" is 1 because ё and е are different
// letters.
TEST(Cp1251Test, CompareTextOrdersLettersAndFoldsCase) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } kCases[] = {
      {"а", "б", -1},
      {"Е", "Ё", -1},
      {"Ё", "Ж", -1},
      {"е", "ё", -1},
      {"ё", "ж", -1},
      {"ё", "Ж", -1},
      {"Ё", "ё", 0},
      {"abc", "ABC", 0},
      {"Яблоко", "ЯБЛОКО", 0},
      {"ab", "abc", -1},
      {"", "a", -1},
      {"", "", 0},
      {"Z", "а", -1},
      {"9", "a", -1},
      {"ёлка", "ЕЛКА", 1},
      {"Елка", "Ёж", -1},
      {"Г", "Ґ", -1},
      {"Ґ", "Д", -1},
      {"у", "Ў", -1},
      {"ў", "Ф", -1},
      {"И", "і", -1},
      {"і", "Й", -1},
      {"Чай", "чай с мятой", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    // Both argument orders are checked, so the result must be antisymmetric.
    EXPECT_EQ(Sign(AnsiCompareText(A(c.a), A(c.b))), c.sign);
    EXPECT_EQ(Sign(AnsiCompareText(A(c.b), A(c.a))), -c.sign);
    // SameText must agree with CompareText, being true exactly when the sign is 0.
    EXPECT_EQ(AnsiSameText(A(c.a), A(c.b)), c.sign == 0);
  }
}

TEST(Cp1251Test, CompareTextFollowsTheAlphabet) {
  // Written with ё after е, so each neighbouring pair tests the alphabetic position of ё as well.
  const std::string lower = A("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
  const std::string upper = AnsiUpperCase(lower);
  // In cp1251 each letter is one byte, so substr(i, 1) is letter i; the loop covers every adjacent
  // pair.
  for (size_t i = 0; i + 1 < lower.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(AnsiCompareText(lower.substr(i, 1), upper.substr(i + 1, 1)), 0);
    EXPECT_LT(AnsiCompareText(upper.substr(i, 1), lower.substr(i + 1, 1)), 0);
    EXPECT_EQ(AnsiCompareText(upper.substr(i, 1), lower.substr(i, 1)), 0);
  }
}

// CompareStr compares bytes as unsigned values and keeps case, so "\xFF" is greater than "\x01"
// and "A" (0x41) is less than "a".
TEST(Cp1251Test, CompareStrIsUnsignedByteOrder) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } kCases[] = {
      {"a", "b", -1},  {"A", "a", -1}, {"\xFF", "\x01", 1}, {"ab", "a", 1},
      {"ab", "ab", 0}, {"", "", 0},    {"\xE0", "\xC0", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(Sign(AnsiCompareStr(c.a, c.b)), c.sign);
  }
}

// ---- format settings --------------------------------------------------------

TEST(FormatSettingsTest, RussianSettings) {
  const FormatSettings s = RussianFormatSettings();
  EXPECT_EQ(s.ShortDateFormat, "dd.MM.yyyy");
  EXPECT_EQ(s.LongTimeFormat, "H:mm:ss");
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.DateSeparator, '.');
  EXPECT_EQ(s.TimeSeparator, ':');
}

TEST(FormatSettingsTest, ScopedSettingsAreRestored) {
  // Saved first, so the check after the block compares against whatever was current rather than
  // against a fixed default.
  const FormatSettings before = Formats();
  {
    ScopedFormatSettings us(UsSettings());
    EXPECT_TRUE(Formats() == UsSettings());
  }
  EXPECT_TRUE(Formats() == before);
}

// StrftimeToPattern maps conversions to pattern letters. A '-' flag, %e, %k and %l drop padding,
// and %p and %P both become AM/PM. Latin letters of literal text are quoted ('h', 'de'), other
// text is copied, %% becomes %, and the E modifier is ignored.
TEST(FormatSettingsTest, StrftimeFormatsBecomePatterns) {
  const struct {
    const char* in;
    const char* out;
  } kCases[] = {
      {"%d.%m.%Y", "dd.MM.yyyy"},
      {"%m/%d/%Y", "MM/dd/yyyy"},
      {"%m/%d/%y", "MM/dd/yy"},
      {"%Y-%m-%d", "yyyy-MM-dd"},
      {"%e.%-m.%Y", "d.M.yyyy"},
      {"%F", "yyyy-MM-dd"},
      {"%D", "MM/dd/yy"},
      {"%H:%M:%S", "HH:mm:ss"},
      {"%k:%M:%S", "H:mm:ss"},
      {"%-H:%M", "H:mm"},
      {"%T", "HH:mm:ss"},
      {"%r", "hh:mm:ss AM/PM"},
      {"%I:%M:%S %p", "hh:mm:ss AM/PM"},
      {"%l:%M %P", "h:mm AM/PM"},
      {"%Hh%M", "HH'h'mm"},
      {"%Y年%m月%d日", "yyyy年MM月dd日"},
      {"%Y. %m. %d.", "yyyy. MM. dd."},
      {"%d de %Ey", "dd 'de' yy"},
      {"100%%", "100%"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    std::string pattern;
    ASSERT_TRUE(StrftimeToPattern(c.in, pattern));
    EXPECT_EQ(pattern, c.out);
  }
  // Weekday and month names, zone names, week numbers and a trailing lone '%' have no pattern
  // form; these are refused, and the output string keeps its old contents.
  for (const char* in : {"%a %d.%m.%Y", "%d %B %Y", "%H:%M %Z", "%V", "%d.%m.%"}) {
    SCOPED_TRACE(in);
    std::string pattern = "unchanged";
    EXPECT_FALSE(StrftimeToPattern(in, pattern));
    EXPECT_EQ(pattern, "unchanged");
  }
}

TEST(FormatSettingsTest, CAndUnknownLocalesGiveRussianSettings) {
  const char* saved = std::getenv("LC_ALL");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
  // Neither the C or POSIX locale nor a locale that does not exist changes the result: each gives
  // the Russian settings.
  for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_YY.NO-SUCH-CODESET"}) {
    SCOPED_TRACE(name);
    setenv("LC_ALL", name, 1);
    EXPECT_TRUE(SystemFormatSettings() == RussianFormatSettings());
  }
  // Restores the caller's LC_ALL, or removes it if it was unset, so later tests see the original
  // environment.
  if (old)
    setenv("LC_ALL", old->c_str(), 1);
  else
    unsetenv("LC_ALL");
}

// ---- calendar ---------------------------------------------------------------

TEST(DateTest, KnownDayNumbers) {
  // Day 1 is 1 January of year 1, and 9999-12-31 is the last day, 3652059. 1900-02-28 and
  // 1900-03-01 are consecutive numbers because 1900 has no 29 February.
  const struct {
    int y, m, d;
    int32_t day;
  } kCases[] = {
      {1, 1, 1, 1},          {1899, 12, 30, 693594}, {1900, 2, 28, 693654},
      {1900, 3, 1, 693655},  {1970, 1, 1, 719163},   {2000, 1, 1, 730120},
      {2024, 2, 29, 738945}, {1582, 10, 15, 577736}, {9999, 12, 31, 3652059},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(DateToIso(c.day));
    int32_t day = 0;
    ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d, day));
    EXPECT_EQ(day, c.day);
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.day);
    int y = 0, m = 0, d = 0;
    ASSERT_TRUE(DecodeDate(c.day, y, m, d));
    // Packs the date into one yyyymmdd number so that a failure prints a single readable value,
    // for example 20240229.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
}

TEST(DateTest, RejectsDaysThatDoNotExist) {
  const struct {
    int y, m, d;
  } kCases[] = {
      {1900, 2, 29}, {2023, 2, 29}, {2100, 2, 29}, {2024, 4, 31}, {2024, 13, 1}, {2024, 0, 1},
      {2024, 1, 0},  {2024, 1, 32}, {0, 12, 31},   {10000, 1, 1}, {-1, 1, 1},
  };
  // The rejected dates cover the leap rules (1900 and 2100 are not leap years), month and day
  // ranges, and years outside 1..9999. A refusal leaves the output alone, and EncodeDate returns
  // 0.
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    int32_t day = -7;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, day));
    EXPECT_EQ(day, -7);
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), 0);
  }
  int y = 0, m = 0, d = 0;
  EXPECT_FALSE(DecodeDate(0, y, m, d));
  // One past the last day, 9999-12-31.
  EXPECT_FALSE(DecodeDate(3652060, y, m, d));
  EXPECT_EQ(EncodeDate(2000, 3, 1) - EncodeDate(2000, 2, 28), 2);  // 2000 is leap
  EXPECT_EQ(EncodeDate(1900, 3, 1) - EncodeDate(1900, 2, 28), 1);  // 1900 is not
}

TEST(DateTest, EveryDayDecodesAndEncodesBack) {
  // The walk starts as if the previous day were 31 December of year 0, so day 1 (0001-01-01)
  // passes the next-year check.
  int prevY = 0, prevM = 12, prevD = 31;
  // Walks all 3,652,059 days; ASSERT stops at the first failure instead of reporting millions of
  // them.
  for (int32_t day = 1; day <= 3652059; ++day) {
    int y = 0, m = 0, d = 0;
    ASSERT_TRUE(DecodeDate(day, y, m, d)) << day;
    ASSERT_EQ(EncodeDate(y, m, d), day);
    // Consecutive day numbers are consecutive dates.
    const bool nextDay = y == prevY && m == prevM && d == prevD + 1;
    const bool nextMonth = y == prevY && m == prevM + 1 && d == 1;
    const bool nextYear = y == prevY + 1 && m == 1 && d == 1 && prevM == 12 && prevD == 31;
    ASSERT_TRUE(nextDay || nextMonth || nextYear) << day;
    prevY = y, prevM = m, prevD = d;
  }
}

TEST(TimeTest, EncodesAndDecodesTimeOfDay) {
  int32_t ms = 0;
  ASSERT_TRUE(TryEncodeTime(14, 5, 9, 7, ms));
  EXPECT_EQ(ms, 14 * 3600000 + 5 * 60000 + 9007);
  int h = 0, m = 0, s = 0, z = 0;
  DecodeTime(ms, h, m, s, z);
  // Comparing arrays prints all four fields when the comparison fails.
  EXPECT_EQ((std::array{h, m, s, z}), (std::array{14, 5, 9, 7}));
  ASSERT_TRUE(TryEncodeTime(23, 59, 59, 999, ms));
  EXPECT_EQ(ms, kMsPerDay - 1);
  // Each case pushes one field just past its range, or below zero.
  for (auto [hh, mm, ss, zz] :
       {std::array{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}}) {
    // Packs the fields into one traceable number; for example (0, 60, 0, 0) gives 600000.
    SCOPED_TRACE(hh * 1000000 + mm * 10000 + ss * 100 + zz);
    EXPECT_FALSE(TryEncodeTime(hh, mm, ss, zz, ms));
  }
}

TEST(TimeTest, ClockReadsLocalTime) {
  const int32_t today = Today();
  int y = 0, m = 0, d = 0;
  ASSERT_TRUE(DecodeDate(today, y, m, d));
  // Only a sanity bound on the clock, which this test cannot control.
  EXPECT_GE(y, 2020);
  const double now = Now();
  // Now() is in milliseconds, so floor(now / kMsPerDay) is its day number.
  EXPECT_NEAR(std::floor(now / kMsPerDay), today, 1);  // midnight may pass between calls
  const int32_t t = NowTimeOfDay();
  EXPECT_GE(t, 0);
  EXPECT_LT(t, kMsPerDay);
}

// ---- date and time texts ----------------------------------------------------

TEST(DateTimeTextTest, RussianSettings) {
  // Under the Russian settings the hour is not padded ("9:05:09"), and a value at exactly midnight
  // prints its date alone.
  ScopedFormatSettings ru(RussianFormatSettings());
  const struct {
    double v;
    const char* text;
  } kCases[] = {
      {At(2024, 2, 1, 14, 5, 9), "01.02.2024 14:05:09"},
      {At(2024, 2, 1, 9, 5, 9), "01.02.2024 9:05:09"},
      {At(2024, 2, 1), "01.02.2024"},
      {At(2024, 2, 1) + 0.6, "01.02.2024 0:00:00"},  // one millisecond after midnight
      {At(2024, 2, 1) - 0.4, "01.02.2024"},          // rounds up to midnight
      {At(1, 1, 1), "01.01.0001"},
      {At(9999, 12, 31, 23, 59, 59, 999), "31.12.9999 23:59:59"},
      {At(9999, 12, 31) + kMsPerDay, ""},
      {At(1, 1, 1) - 1, ""},
      {0.0, ""},
      {-1.0, ""},
      {kNaN, ""},
      {kInf, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateTimeToText(c.v), c.text);
  }
  EXPECT_EQ(TimeToText(14 * 3600000 + 5 * 60000 + 9000), "14:05:09");
  EXPECT_EQ(TimeToText(9 * 3600000 + 5 * 60000 + 9000), "9:05:09");
  // kMsPerDay itself is outside a time of day and gives "".
  EXPECT_EQ(TimeToText(kMsPerDay), "");
  EXPECT_EQ(DateToText(0), "");
}

// Hour 0 prints as 12 AM and hour 12 as 12 PM. Each text also reads back through TextToDateTime to
// the exact value.
TEST(DateTimeTextTest, TwelveHourSettings) {
  ScopedFormatSettings us(UsSettings());
  const struct {
    double v;
    const char* text;
  } kCases[] = {
      {At(2024, 2, 1, 0, 5, 9), "02/01/2024 12:05:09 AM"},
      {At(2024, 2, 1, 11, 59, 59), "02/01/2024 11:59:59 AM"},
      {At(2024, 2, 1, 12, 0, 0), "02/01/2024 12:00:00 PM"},
      {At(2024, 12, 31, 14, 5, 9), "12/31/2024 2:05:09 PM"},
      {At(2024, 12, 31), "12/31/2024"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateTimeToText(c.v), c.text);
    double back = 0;
    ASSERT_TRUE(TextToDateTime(c.text, back));
    EXPECT_EQ(back, c.v);
  }
}

// Every text is for At(2024, 2, 5, 9, 5, 3, 7). "d.M.yy" gives "5.2.24" and "zzz" gives "007".
// "a/p" and "am/pm" print in the case the pattern uses. Text in single or double quotes is copied,
// as in "H\"h\"m's'", which gives "9h5s".
TEST(DateTimeTextTest, PatternLetters) {
  FormatSettings s = RussianFormatSettings();
  const struct {
    const char* date;
    const char* time;
    const char* text;
  } kCases[] = {
      {"d.M.yy", "HH:mm:ss.zzz", "5.2.24 09:05:03.007"},          {"yyyy-MM-dd", "h:mm a/p", "2024-02-05 9:05 a"},
      {"dd/MM/yyyy", "hh 'h' mm", "05/02/2024 09 h 05"},          {"'day' d", "H\"h\"m's'", "day 5 9h5s"},
      {"yyyy年MM月dd日", "H:mm am/pm", "2024年02月05日 9:05 am"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // s is reused, so each case sets both formats before it installs them.
    s.ShortDateFormat = c.date;
    s.LongTimeFormat = c.time;
    ScopedFormatSettings scoped(s);
    EXPECT_EQ(DateTimeToText(At(2024, 2, 5, 9, 5, 3, 7)), c.text);
  }
}

// Spaces around the text are allowed. One or two year digits are expanded through
// ExpandTwoDigitYear ("0" as well), four are taken as written ("0024" is year 24), and a missing
// year means this year. A sign, a three-digit day, five year digits, a trailing separator or
// trailing characters are all refused.
TEST(TextToDateTest, RussianOrder) {
  ScopedFormatSettings ru(RussianFormatSettings());
  const int y = ThisYear();
  const struct {
    const char* text;
    std::optional<int32_t> day;
  } kCases[] = {
      {"1.2.2024", EncodeDate(2024, 2, 1)},
      {"01.02.2024", EncodeDate(2024, 2, 1)},
      {" 29.02.2024 ", EncodeDate(2024, 2, 29)},
      {"31.12.9999", 3652059},
      {"01.02.24", EncodeDate(ExpandTwoDigitYear(24, y), 2, 1)},
      {"1.2.0", EncodeDate(ExpandTwoDigitYear(0, y), 2, 1)},
      {"1.2.0024", EncodeDate(24, 2, 1)},
      {"1.2", EncodeDate(y, 2, 1)},
      {"32.01.2024", {}},
      {"29.02.2023", {}},
      {"1.13.2024", {}},
      {"abc", {}},
      {"", {}},
      {"1.2.3.4", {}},
      {"1/2/2024", {}},
      {"1.2.", {}},
      {"1", {}},
      {"001.02.2024", {}},
      {"1.2.20245", {}},
      {"1.2.2024x", {}},
      {"-1.2.2024", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(TextToDate, c.text), c.day);
  }
}

// The field order and the separators come from ShortDateFormat, including multi-byte separators
// and ". ". Under "yyyy-MM-dd" a text without a year reads as month and day of this year.
TEST(TextToDateTest, OtherFieldOrders) {
  FormatSettings s = RussianFormatSettings();
  const int y = ThisYear();
  const struct {
    const char* format;
    const char* text;
    std::optional<int32_t> day;
  } kCases[] = {
      {"MM/dd/yyyy", "2/1/2024", EncodeDate(2024, 2, 1)},
      {"MM/dd/yyyy", "12/31/2024", EncodeDate(2024, 12, 31)},
      {"MM/dd/yyyy", "13/1/2024", {}},
      {"MM/dd/yyyy", "2/1", EncodeDate(y, 2, 1)},
      {"yyyy-MM-dd", "2024-02-01", EncodeDate(2024, 2, 1)},
      {"yyyy-MM-dd", "02-01", EncodeDate(y, 2, 1)},
      {"yyyy. MM. dd.", "2024. 02. 01.", EncodeDate(2024, 2, 1)},
      {"yyyy年MM月dd日", "2024年2月1日", EncodeDate(2024, 2, 1)},
      {"dd.MM.yyyy", "2024-02-01", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.text);
    s.ShortDateFormat = c.format;
    ScopedFormatSettings scoped(s);
    EXPECT_EQ(Read(TextToDate, c.text), c.day);
  }
}

// The window runs from 50 years before thisYear to 49 after. In 2024, 74 gives 1974 (2024 - 50)
// and 73 gives 2073 (2024 + 49); in 2000, 50 gives 1950 and 49 gives 2049.
TEST(TextToDateTest, TwoDigitYearWindow) {
  const struct {
    int yy, thisYear, year;
  } kCases[] = {
      {24, 2024, 2024}, {74, 2024, 1974}, {73, 2024, 2073}, {0, 2024, 2000},
      {99, 2024, 1999}, {50, 2000, 1950}, {49, 2000, 2049}, {51, 2051, 2051},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.yy) + " in " + std::to_string(c.thisYear));
    EXPECT_EQ(ExpandTwoDigitYear(c.yy, c.thisYear), c.year);
  }
}

// Hours and minutes are required; seconds are optional. A fraction after '.' or ',' holds at most
// three digits and counts as a fraction of a second, so "14:05:09.5" is 50709000 + 500. AM/PM may
// come before or after, in either case, with or without a space. 12 AM is 0, while hour 13 or hour
// 0 with AM/PM is refused.
TEST(TextToTimeTest, AcceptsAndRejects) {
  ScopedFormatSettings ru(RussianFormatSettings());
  const struct {
    const char* text;
    std::optional<int32_t> ms;
  } kCases[] = {
      {"14:05", 50700000},
      {"14:05:09", 50709000},
      {" 9:05:09 ", 32709000},
      {"14:05:09.5", 50709500},
      {"14:05:09,123", 50709123},
      {"0:00", 0},
      {"2:05:09 PM", 50709000},
      {"12:00 AM", 0},
      {"12:00 pm", 43200000},
      {"PM 2:05", 50700000},
      {"11:59:59.999PM", kMsPerDay - 1},
      {"24:00", {}},
      {"14", {}},
      {"14:60", {}},
      {"13:00 PM", {}},
      {"0:00 AM", {}},
      {"14:05:09.1234", {}},
      {"abc", {}},
      {"", {}},
      {"14 :05", {}},
      {"14:05:", {}},
      {"114:05", {}},
      {"14:05 XM", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(TextToTime, c.text), c.ms);
  }
}

// The separator comes from LongTimeFormat, yet ':' is still accepted under "HH.mm.ss". There a
// fraction may follow either ',' or '.'. A CJK format reads its unit characters, while under
// H:mm:ss a dot form or a stray unit is refused.
TEST(TextToTimeTest, FollowsTheTimeFormatsSeparators) {
  FormatSettings s = RussianFormatSettings();
  const struct {
    const char* format;
    char timeSep;
    const char* text;
    std::optional<int32_t> ms;
  } kCases[] = {
      {"HH.mm.ss", '.', "14.05.09", 50709000},
      {"HH.mm.ss", '.', "14.05.09,5", 50709500},
      {"HH.mm.ss", '.', "14.05.09.5", 50709500},
      {"HH.mm.ss", '.', "14:05", 50700000},
      {"HH時mm分ss秒", ':', "14時05分09秒", 50709000},
      {"HH時mm分ss秒", ':', "14時05分", 50700000},
      {"H:mm:ss", ':', "14.05.09", {}},
      {"H:mm:ss", ':', "14:05:09秒", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.text);
    s.LongTimeFormat = c.format;
    s.TimeSeparator = c.timeSep;
    ScopedFormatSettings scoped(s);
    EXPECT_EQ(Read(TextToTime, c.text), c.ms);
  }
}

TEST(TextToDateTimeTest, RoundTripsUnderBothSettings) {
  // Whole seconds only, because the date-time texts carry no milliseconds.
  const double kValues[] = {At(2024, 2, 1, 14, 5, 9), At(2024, 2, 1), At(1, 1, 1, 0, 0, 1),
                            At(9999, 12, 31, 23, 59, 59), At(1999, 12, 31, 12, 0, 0)};
  for (const FormatSettings& s : {RussianFormatSettings(), UsSettings()}) {
    ScopedFormatSettings scoped(s);
    for (double v : kValues) {
      const std::string text = DateTimeToText(v);
      SCOPED_TRACE(text);
      double back = 0;
      ASSERT_TRUE(TextToDateTime(text, back));
      EXPECT_EQ(back, v);
    }
  }
  ScopedFormatSettings ru(RussianFormatSettings());
  double v = 0;
  // A date-time text needs both halves valid: a bad hour, a time alone or an empty text is
  // refused.
  EXPECT_FALSE(TextToDateTime("01.02.2024 25:00", v));
  EXPECT_FALSE(TextToDateTime("14:05", v));
  EXPECT_FALSE(TextToDateTime("", v));
}

// ISO texts always carry milliseconds and join date and time with 'T'. Values out of range, 0, -1
// and NaN give "".
TEST(IsoTest, MachineReadableForms) {
  EXPECT_EQ(DateToIso(1), "0001-01-01");
  EXPECT_EQ(DateToIso(730120), "2000-01-01");
  EXPECT_EQ(DateToIso(0), "");
  EXPECT_EQ(TimeToIso(50709007), "14:05:09.007");
  EXPECT_EQ(TimeToIso(-1), "");
  EXPECT_EQ(DateTimeToIso(At(2024, 2, 1, 14, 5, 9, 7)), "2024-02-01T14:05:09.007");
  EXPECT_EQ(DateTimeToIso(At(2024, 2, 1)), "2024-02-01T00:00:00.000");
  EXPECT_EQ(DateTimeToIso(0.0), "");
  EXPECT_EQ(DateTimeToIso(kNaN), "");
}

// ---- numbers ----------------------------------------------------------------

struct FloatCase {
  double v;
  const char* comma;  // with the Russian ","; the "." form replaces it
};

// Each case as written under the Russian settings, and with "." for ",".
template <size_t N>
void ExpectUnderBothSeparators(std::string (*format)(double), const FloatCase (&cases)[N]) {
  // Each case is checked twice. The dot settings nest inside the Russian ones, and both are
  // unwound in reverse at the end of the iteration.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comma);
    std::string dotted = c.comma;
    // For example "1,5E-7" becomes "1.5E-7".
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    ScopedFormatSettings ru(RussianFormatSettings());
    EXPECT_EQ(format(c.v), c.comma);
    ScopedFormatSettings dot(DotSettings());
    EXPECT_EQ(format(c.v), dotted);
  }
}

// At most 15 significant digits, trailing zeros dropped. The exponent uses 'E' with no plus sign.
// 999999999999999 prints in full, but 1e15 and the rounded 9999999999999999 (1E16) use the
// exponent. 0.1 + 0.2 prints "0,3" because 15 digits hide its binary error, and -0 prints "0".
TEST(NumconvTest, FloatToText) {
  const FloatCase kCases[] = {
      {2.5, "2,5"},
      {3.0, "3"},
      {0.1, "0,1"},
      {1e20, "1E20"},
      {1.5e-7, "1,5E-7"},
      {123456789012345678.0, "1,23456789012346E17"},
      {-0.0, "0"},
      {-2.5, "-2,5"},
      {1e15, "1E15"},
      {999999999999999.0, "999999999999999"},
      {9999999999999999.0, "1E16"},
      {1e-5, "0,00001"},
      {1.23456789012346e-6, "1,23456789012346E-6"},
      {0.1 + 0.2, "0,3"},
      {1.0 / 3, "0,333333333333333"},
      {2.0 / 3, "0,666666666666667"},
      {100.0, "100"},
      {123.456, "123,456"},
      {1e-300, "1E-300"},
      {5e-324, "4,94065645841247E-324"},
      {1.7976931348623157e308, "1,79769313486232E308"},
      {kNaN, "NAN"},
      {kInf, "INF"},
      {-kInf, "-INF"},
  };
  ExpectUnderBothSeparators(FloatToText, kCases);
}

// Six decimals at most, trailing zeros removed, rounding the stored double half away from zero.
// 0.0078125 is exact in binary, so it rounds to 0,007813 and -0,007813. The expected 0,123456 for
// 0.1234565 means its stored double lies below the half. A negative that rounds to zero prints
// "0", and 1e20 prints without an exponent.
TEST(NumconvTest, FormatFloat6RoundsTheStoredValueHalfAwayFromZero) {
  const FloatCase kCases[] = {
      {2.5, "2,5"},
      {3.0, "3"},
      {0.1, "0,1"},
      {-1.5, "-1,5"},
      {0.0000004, "0"},
      {-0.0000004, "0"},
      {-0.0000001, "0"},
      {0.0000005, "0"},
      {-0.0, "0"},
      {1234567.5, "1234567,5"},
      {0.1234565, "0,123456"},
      {2.0000005, "2,000001"},
      {0.0078125, "0,007813"},
      {-0.0078125, "-0,007813"},
      {0.0000015, "0,000002"},
      {0.9999995, "1"},
      {999999.9999996, "1000000"},
      {999999.9999995, "999999,999999"},
      {2.675, "2,675"},
      {1e20, "100000000000000000000"},
      {0.1 + 0.2, "0,3"},
      {1.0 / 3, "0,333333"},
      {kNaN, "NAN"},
      {-kInf, "-INF"},
  };
  ExpectUnderBothSeparators(FormatFloat6, kCases);
}

// Leading spaces and one sign are allowed. Hex is marked by '$', 'x' or '0x' in either case, and
// hex reads a 32-bit pattern, so $FFFFFFFF is -1 and $80000000 is the minimum. A sign before '$'
// negates (-$10 is -16). Decimals outside int32 are refused, as are more than 32 hex bits,
// trailing spaces and a sign after '$'.
TEST(NumconvTest, TextToInt32) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } kCases[] = {
      {"0", 0},
      {"12", 12},
      {" 12", 12},
      {"+7", 7},
      {"-7", -7},
      {"70000", 70000},
      {"007", 7},
      {"$1F", 31},
      {"$1f", 31},
      {"x10", 16},
      {"X10", 16},
      {"0x10", 16},
      {"0X10", 16},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", -2147483647 - 1},
      {"$000000001", 1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", {}},
      {"-2147483649", {}},
      {"$100000000", {}},
      {"12 ", {}},
      {"", {}},
      {" ", {}},
      {"+", {}},
      {"-", {}},
      {"$", {}},
      {"0x", {}},
      {"$G", {}},
      {"1.5", {}},
      {"1e3", {}},
      {"--1", {}},
      {"$-1", {}},
      {"12a", {}},
      {"99999999999999999999", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(TextToInt32, c.text), c.value);
  }
}

// The same rules at 64 bits: $FFFFFFFF is now positive, and only 64-bit patterns wrap.
TEST(NumconvTest, TextToInt64) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const struct {
    const char* text;
    std::optional<int64_t> value;
  } kCases[] = {
      {"70000", 70000},
      {"4294967296", 4294967296},
      {"$FFFFFFFF", 4294967295},
      {"$FFFFFFFFFFFFFFFF", -1},
      {"-$10", -16},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", kMin},
      {"$8000000000000000", kMin},
      {"9223372036854775808", {}},
      {"-9223372036854775809", {}},
      {"$10000000000000000", {}},
      {"18446744073709551616", {}},
      {"1 ", {}},
      {"", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(TextToInt64, c.text), c.value);
  }
}

// Only the settings' decimal separator counts. Spaces around the number are allowed, and an
// exponent may be 'E' or 'e' with a sign. A bare ",5" or "5," reads, but a lone ',' does not.
// Named values, hex, overflow and a space before the exponent are refused.
TEST(NumconvTest, TextToFloat) {
  const struct {
    const char* text;
    std::optional<double> value;
  } kRussian[] = {
      {"2,5", 2.5}, {"3", 3.0},     {" -2,5 ", -2.5}, {"+1,5E3", 1500.0}, {"1,5e-3", 0.0015}, {",5", 0.5},
      {"5,", 5.0},  {"1E20", 1e20}, {"0,1", 0.1},     {"2.5", {}},        {"", {}},           {"abc", {}},
      {"1,5x", {}}, {"1,5 E3", {}}, {"inf", {}},      {"nan", {}},        {"--1", {}},        {"1e400", {}},
      {",", {}},    {"1,2,3", {}},  {"0x10", {}},     {"E5", {}},
  };
  ScopedFormatSettings ru(RussianFormatSettings());
  for (const auto& c : kRussian) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(TextToFloat, c.text), c.value);
  }
  ScopedFormatSettings dot(DotSettings());
  double v = 0;
  EXPECT_TRUE(TextToFloat("2.5", v));
  EXPECT_EQ(v, 2.5);
  EXPECT_FALSE(TextToFloat("2,5", v));
  // What FloatToText writes reads back to the same 15 digits.
  for (double x : {0.1, 1.0 / 3, 123456789012345678.0, 1.5e-7, -2.5}) {
    SCOPED_TRACE(x);
    ASSERT_TRUE(TextToFloat(FloatToText(x), v));
    EXPECT_EQ(FloatToText(v), FloatToText(x));
  }
}

TEST(NumconvTest, ShortestDoubleRoundTrips) {
  // Installed to show that the Russian settings have no effect: the text uses '.' and the "e+"
  // exponent form.
  ScopedFormatSettings ru(RussianFormatSettings());
  const struct {
    double v;
    const char* text;
  } kCases[] = {
      {0.1, "0.1"}, {1e20, "1e+20"}, {2.5, "2.5"}, {-3.0, "-3"}, {1.0 / 3, "0.3333333333333333"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShortestDouble(c.v), c.text);
  }
}

}  // namespace
}  // namespace rtl
