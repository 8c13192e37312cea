/*
 * Converts between calendar dates, times of day and text. A date is a day number, with
 * kUnixEpochDay standing for 1 January 1970; a time is milliseconds since midnight; a
 * date-and-time is a double equal to day × kMsPerDay + milliseconds. Output walks a pattern from
 * Formats(), or a fixed ISO pattern, with WalkPattern and prints each field through FormatParts.
 * Input builds a TextShape from the current pattern, giving the field order and the allowed
 * separators, and reads numbers against it, so parsing follows whatever Formats() holds at the
 * time of the call. Today, NowTimeOfDay and Now each take one reading of the local clock.
 */
#include "rtl/datetime.h"

#include <time.h>

#include <algorithm>
#include <bitset>
#include <charconv>
#include <chrono>
#include <cmath>

#include "rtl/format_settings.h"

namespace rtl {
namespace {

namespace chr = std::chrono;

// 1 January 1970, where std::chrono's sys_days count from, as our day number.
constexpr int32_t kUnixEpochDay = 719163;
// Largest day number that DecodeDate and SplitDateTime accept.
constexpr int32_t kMaxDay = 3652059;  // 31 December 9999

// ---- patterns ---------------------------------------------------------------

enum class Field { Literal, Day, Month, Year, Hour24, Hour12, Minute, Second, Milli, AmPm };

// One run of a pattern as WalkPattern yields it: for a field letter, count is the run length ("dd"
// gives 2); for a quoted literal, count is 0 and text is what lies between the quotes.
struct Piece {
  Field field;
  size_t count;           // length of the letter run
  std::string_view text;  // the literal text, or the AM/PM marker as written
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(s[i]) != Lower(prefix[i])) return false;
  return true;
}

Field FieldOf(char c) {
  switch (c) {
    case 'd': return Field::Day;
    case 'M': return Field::Month;
    case 'y': return Field::Year;
    case 'H': return Field::Hour24;
    case 'h': return Field::Hour12;
    case 'm': return Field::Minute;
    case 's': return Field::Second;
    case 'z': return Field::Milli;
    default: return Field::Literal;
  }
}

// Calls visit(Piece) for each field and literal of a pattern, in order. Quoted
// text (in ' or ") is literal; an unclosed quote runs to the end.
template <typename Visit>
void WalkPattern(std::string_view p, Visit&& visit) {
  size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    if (c == '\'' || c == '"') {
      size_t end = p.find(c, i + 1);
      if (end == std::string_view::npos) end = p.size();
      visit(Piece{Field::Literal, 0, p.substr(i + 1, end - i - 1)});
      i = std::min(end + 1, p.size());
    } else if (StartsWithNoCase(p.substr(i), "AM/PM")) {
      visit(Piece{Field::AmPm, 5, p.substr(i, 5)});
      i += 5;
    } else if (StartsWithNoCase(p.substr(i), "A/P")) {
      visit(Piece{Field::AmPm, 3, p.substr(i, 3)});
      i += 3;
    } else if (Field f = FieldOf(c); f != Field::Literal) {
      // A run of one letter makes a single field: "yyyy" gives Year with count 4, while "yyMM"
      // gives two pieces.
      size_t n = 1;
      while (i + n < p.size() && p[i + n] == c) ++n;
      visit(Piece{f, n, p.substr(i, n)});
      i += n;
    } else {
      visit(Piece{Field::Literal, 1, p.substr(i, 1)});
      ++i;
    }
  }
}

struct Parts {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, msec = 0;
};

// Writes v in decimal, left-padded with zeros to width; longer numbers are not cut, so 5 at width
// 2 gives "05" and 123 gives "123".
void AppendNum(std::string& out, int v, size_t width) {
  char buf[16];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  const auto len = static_cast<size_t>(end - buf);
  if (len < width) out.append(width - len, '0');
  out.append(buf, len);
}

std::string FormatParts(std::string_view pattern, const Parts& t) {
  // "h" counts to 12 only beside an AM/PM marker; alone it would lose the half day.
  bool twelveHour = false;
  WalkPattern(pattern, [&](const Piece& p) { twelveHour |= p.field == Field::AmPm; });
  std::string out;
  WalkPattern(pattern, [&](const Piece& p) {
    // Numeric fields pad to at most two digits: "d" prints 5 as "5", while "dd" and "ddd" both
    // print "05".
    const size_t w = std::min<size_t>(p.count, 2);
    switch (p.field) {
      case Field::Literal: out += p.text; break;
      case Field::Day: AppendNum(out, t.day, w); break;
      case Field::Month: AppendNum(out, t.month, w); break;
      case Field::Year:
        // One or two letters print the year modulo 100 in two digits (2024 gives "24"); three or
        // more print at least four digits.
        if (p.count <= 2)
          AppendNum(out, t.year % 100, 2);
        else
          AppendNum(out, t.year, 4);
        break;
      case Field::Hour24: AppendNum(out, t.hour, w); break;
      // With a marker, hours 0 and 12 print as 12 and hour 13 prints as 1; without a marker, "h"
      // prints the 24-hour value.
      case Field::Hour12: AppendNum(out, twelveHour ? (t.hour % 12 == 0 ? 12 : t.hour % 12) : t.hour, w); break;
      case Field::Minute: AppendNum(out, t.minute, w); break;
      case Field::Second: AppendNum(out, t.second, w); break;
      // One "z" prints milliseconds unpadded (7 gives "7"); two or more pad to three digits
      // ("007").
      case Field::Milli: AppendNum(out, t.msec, p.count >= 2 ? 3 : 1); break;
      case Field::AmPm: {
        const bool pm = t.hour >= 12;
        // The case of the marker's first letter, as written, picks the output case: "am/pm" gives
        // "pm", "AM/PM" gives "PM", and "A/P" gives only "P".
        const bool lower = p.text[0] >= 'a';
        out += pm ? (lower ? 'p' : 'P') : (lower ? 'a' : 'A');
        if (p.count == 5) out += lower ? 'm' : 'M';
        break;
      }
    }
  });
  return out;
}

// ---- reading ----------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Reads 1..maxDigits digits at s[i]; more digits than that fail.
bool ReadNumber(std::string_view s, size_t& i, size_t maxDigits, int& value, size_t& digits) {
  // Every digit is consumed, but only the first maxDigits go into value, so value cannot overflow;
  // "12345" with maxDigits 4 moves i past all five digits and fails.
  const size_t start = i;
  value = 0;
  while (i < s.size() && IsDigit(s[i])) {
    if (i - start < maxDigits) value = value * 10 + (s[i] - '0');
    ++i;
  }
  digits = i - start;
  return digits >= 1 && digits <= maxDigits;
}

// How a format orders its date fields and what may stand between its fields.
struct TextShape {
  // Date fields in the order the pattern shows them; TextToDate assigns the numbers it reads in
  // this order.
  Field order[3] = {Field::Day, Field::Month, Field::Year};
  // Characters allowed between numbers, indexed by unsigned byte value.
  std::bitset<256> separators;
  // True when the pattern ends with a literal after its last field, so the text may end with
  // separators.
  bool trailingSeparators = false;
};

// Blanks separate date fields in some formats ("yyyy. MM. dd."), but in a time
// they only set off the AM/PM marker, which is read apart.
TextShape ShapeOf(std::string_view pattern, char separator, bool blanksSeparate) {
  // For "yyyy. MM. dd." with blanks separating, order becomes Year, Month, Day, the separators are
  // '.' and ' ' plus the given separator, and trailingSeparators is true.
  TextShape shape;
  Field seen[3] = {};
  int n = 0;
  bool anyField = false;
  WalkPattern(pattern, [&](const Piece& p) {
    if (p.field == Field::Literal) {
      for (char c : p.text)
        if (!IsDigit(c) && (blanksSeparate || !IsBlank(c))) shape.separators.set(static_cast<unsigned char>(c));
      // Set by every literal and cleared by every field, so only a literal at the end of the
      // pattern leaves it true.
      shape.trailingSeparators = anyField;
      return;
    }
    anyField = true;
    shape.trailingSeparators = false;
    if (p.field != Field::Day && p.field != Field::Month && p.field != Field::Year) return;
    // A field that repeats keeps the place where it first appeared.
    if (std::find(seen, seen + n, p.field) == seen + n) seen[n++] = p.field;
  });
  // A field the format leaves out keeps its day-month-year place after the rest.
  for (Field f : {Field::Day, Field::Month, Field::Year})
    if (std::find(seen, seen + n, f) == seen + n) seen[n++] = f;
  std::copy(seen, seen + 3, shape.order);
  shape.separators.set(static_cast<unsigned char>(separator));
  return shape;
}

// Skips the separators after a number: true when the end or another number
// follows, and the format allows what was skipped there.
bool SkipSeparators(std::string_view s, size_t& i, const TextShape& shape) {
  // With separators {'.'}: after "12" in "12.3" the '.' is skipped and the result is true; "12a"
  // fails because nothing was skipped; "12." fails unless trailingSeparators is set.
  if (i == s.size()) return true;
  const size_t start = i;
  while (i < s.size() && shape.separators.test(static_cast<unsigned char>(s[i]))) ++i;
  if (i == start) return false;
  return i < s.size() || shape.trailingSeparators;
}

int ThisYear() {
  int y = 0, m = 0, d = 0;
  // Today is always a day the calendar holds.
  static_cast<void>(DecodeDate(Today(), y, m, d));
  return y;
}

struct LocalClock {
  int32_t day;
  int32_t ms;
};

// Takes one wall-clock reading and breaks it down in local time, so day and ms come from the same
// instant even across midnight.
LocalClock ReadLocalClock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  const int sec = std::min(t.tm_sec, 59);  // a leap second joins the one before
  const auto msec = static_cast<int32_t>(ts.tv_nsec / 1'000'000);
  return {EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
          ((t.tm_hour * 60 + t.tm_min) * 60 + sec) * 1000 + msec};
}

// Day and time of day of a date-and-time rounded to whole milliseconds.
bool SplitDateTime(double v, int32_t& day, int32_t& ms) {
  constexpr double kEnd = static_cast<double>(kMaxDay + 1) * kMsPerDay;
  // Zero, negative, NaN and infinite values are rejected, as are values at or past the end of day
  // kMaxDay.
  if (!std::isfinite(v) || v <= 0 || v >= kEnd) return false;
  const long long total = std::llround(v);
  // Rounding can carry a value just under the end onto the next day, and values under one day give
  // day 0; the range check below rejects both cases.
  day = static_cast<int32_t>(total / kMsPerDay);
  ms = static_cast<int32_t>(total % kMsPerDay);
  return day >= 1 && day <= kMaxDay;
}

}  // namespace

// ---- calendar ---------------------------------------------------------------

bool TryEncodeDate(int year, int month, int day, int32_t& dayNumber) {
  // The ranges are checked before chrono values are built, so a negative month is never cast to
  // unsigned.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  const chr::year_month_day ymd{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                                chr::day{static_cast<unsigned>(day)}};
  // ok() rejects days past the end of the month, such as 31 April, or 29 February in a common
  // year.
  if (!ymd.ok()) return false;
  // sys_days counts days from 1970, so adding kUnixEpochDay moves the count onto this file's day
  // numbers.
  dayNumber = chr::sys_days{ymd}.time_since_epoch().count() + kUnixEpochDay;
  return true;
}

int32_t EncodeDate(int year, int month, int day) {
  int32_t d = 0;
  // 0 marks failure; DecodeDate rejects 0, so 0 is never a valid day.
  return TryEncodeDate(year, month, day, d) ? d : 0;
}

bool DecodeDate(int32_t dayNumber, int& year, int& month, int& day) {
  if (dayNumber < 1 || dayNumber > kMaxDay) return false;
  const chr::year_month_day ymd{chr::sys_days{chr::days{dayNumber - kUnixEpochDay}}};
  year = static_cast<int>(ymd.year());
  month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, int32_t& ms) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
  // 12:34:56.789 gives ((12*60+34)*60+56)*1000+789 = 45,296,789.
  ms = ((hour * 60 + min) * 60 + sec) * 1000 + msec;
  return true;
}

void DecodeTime(int32_t ms, int& hour, int& min, int& sec, int& msec) {
  // Any value is first wrapped into one day, so -1 decodes as kMsPerDay - 1.
  ms %= kMsPerDay;
  if (ms < 0) ms += kMsPerDay;
  msec = ms % 1000;
  sec = ms / 1000 % 60;
  min = ms / 60'000 % 60;
  // 45,296,789 decodes to hour 12, minute 34, second 56 and msec 789.
  hour = ms / 3'600'000;
}

int32_t Today() { return ReadLocalClock().day; }
int32_t NowTimeOfDay() { return ReadLocalClock().ms; }
double Now() {
  const LocalClock c = ReadLocalClock();
  return static_cast<double>(c.day) * kMsPerDay + c.ms;
}

// ---- texts ------------------------------------------------------------------

std::string DateToText(int32_t dayNumber) {
  Parts p;
  if (!DecodeDate(dayNumber, p.year, p.month, p.day)) return {};
  return FormatParts(Formats().ShortDateFormat, p);
}

std::string TimeToText(int32_t ms) {
  // A time outside one day gives empty text instead of wrapping the way DecodeTime would.
  if (ms < 0 || ms >= kMsPerDay) return {};
  Parts p;
  DecodeTime(ms, p.hour, p.minute, p.second, p.msec);
  return FormatParts(Formats().LongTimeFormat, p);
}

std::string DateTimeToText(double dateTime) {
  int32_t day = 0, ms = 0;
  if (!SplitDateTime(dateTime, day, ms)) return {};
  std::string out = DateToText(day);
  // An exact midnight prints the date alone.
  if (ms != 0) out += ' ' + TimeToText(ms);
  return out;
}

int ExpandTwoDigitYear(int twoDigitYear, int thisYear) {
  // Picks the year that ends in the two digits within the hundred years starting 50 before
  // thisYear: with thisYear 2000 the window is 1950..2049, so 30 gives 2030 and 75 gives 1975.
  const int first = thisYear - 50;
  int year = first - first % 100 + twoDigitYear;
  if (year < first) year += 100;
  return year;
}

bool TextToDate(std::string_view text, int32_t& dayNumber) {
  const FormatSettings& fs = Formats();
  // Blanks count as separators here, since some date patterns use them between fields.
  const TextShape shape = ShapeOf(fs.ShortDateFormat, fs.DateSeparator, true);
  const std::string_view s = Trim(text);
  int value[3] = {0, 0, 0};
  size_t digits[3] = {0, 0, 0};
  int n = 0;
  size_t i = 0;
  do {
    // More than three numbers, or a number longer than four digits, fails.
    if (n == 3 || !ReadNumber(s, i, 4, value[n], digits[n])) return false;
    ++n;
    if (!SkipSeparators(s, i, shape)) return false;
  } while (i < s.size());
  // A lone number is not a date.
  if (n < 2) return false;
  int year = 0, month = 0, day = 0;
  size_t yearDigits = 0;
  int k = 0;
  for (Field f : shape.order) {
    if (f == Field::Year && n == 2) continue;  // a missing year is this year's
    if (f == Field::Year) {
      year = value[k];
      yearDigits = digits[k];
    } else {
      // Day and month take at most two digits; the year takes up to four.
      if (digits[k] > 2) return false;
      (f == Field::Day ? day : month) = value[k];
    }
    ++k;
  }
  // With "dd.MM.yyyy", "5.3" gives 5 March of this year; a year of three or four digits is taken
  // as written, and one of one or two digits goes through ExpandTwoDigitYear.
  if (n == 2)
    year = ThisYear();
  else if (yearDigits <= 2)
    year = ExpandTwoDigitYear(year, ThisYear());
  return TryEncodeDate(year, month, day, dayNumber);
}

bool TextToTime(std::string_view text, int32_t& ms) {
  const FormatSettings& fs = Formats();
  std::string_view s = Trim(text);
  int half = -1;  // -1 no marker, 0 AM, 1 PM
  // The marker may lead or trail, in any case, and the blanks beside it are trimmed: "3:05 pm" and
  // "PM 3:05" both set half to 1.
  for (std::string_view marker : {"AM", "PM"}) {
    if (StartsWithNoCase(s, marker)) {
      s = Trim(s.substr(2));
    } else if (s.size() >= 2 && StartsWithNoCase(s.substr(s.size() - 2), marker)) {
      s = Trim(s.substr(0, s.size() - 2));
    } else {
      continue;
    }
    half = marker[0] == 'P';
    break;
  }
  // Blanks are not separators here, so "3 05" fails; ':' is accepted whatever the pattern says.
  TextShape shape = ShapeOf(fs.LongTimeFormat, fs.TimeSeparator, false);
  shape.separators.set(':');
  int part[3] = {0, 0, 0};
  int n = 0, msec = 0;
  size_t i = 0, digits = 0;
  bool fraction = false;
  // Each part is one or two digits; after the third part, a '.' or the decimal separator followed
  // by a digit starts a fraction, which ends the loop.
  while (!fraction && i < s.size()) {
    if (n == 3 || !ReadNumber(s, i, 2, part[n++], digits)) return false;
    // Positional, so a time separator that is also "." stays usable.
    if (n == 3 && i + 1 < s.size() && (s[i] == '.' || s[i] == fs.DecimalSeparator) && IsDigit(s[i + 1])) {
      if (!ReadNumber(s, ++i, 3, msec, digits)) return false;
      // Fraction digits are scaled to milliseconds: ".5" gives 500 and ".25" gives 250.
      for (; digits < 3; ++digits) msec *= 10;
      fraction = true;
    }
    if (!SkipSeparators(s, i, shape)) return false;
  }
  // Seconds are optional ("9:30" is valid), and any text left after a fraction makes the parse
  // fail.
  if (i != s.size() || n < 2) return false;
  int hour = part[0];
  if (half >= 0) {
    if (hour < 1 || hour > 12) return false;
    // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15; hour 0 or 13 with a marker fails.
    hour = hour % 12 + 12 * half;
  }
  return TryEncodeTime(hour, part[1], part[2], msec, ms);
}

bool TextToDateTime(std::string_view text, double& dateTime) {
  const std::string_view s = Trim(text);
  int32_t day = 0, ms = 0;
  // Text holding only a date parses with time 0.
  bool ok = TextToDate(s, day);
  // A date format may itself hold blanks, so try each blank as the split.
  for (size_t i = 0; !ok && i < s.size(); ++i)
    ok = IsBlank(s[i]) && TextToDate(s.substr(0, i), day) && TextToTime(s.substr(i + 1), ms);
  if (!ok) return false;
  dateTime = static_cast<double>(day) * kMsPerDay + ms;
  return true;
}

std::string DateToIso(int32_t dayNumber) {
  Parts p;
  if (!DecodeDate(dayNumber, p.year, p.month, p.day)) return {};
  // The year always takes four digits, padded with zeros (year 5 gives "0005").
  return FormatParts("yyyy-MM-dd", p);
}

std::string TimeToIso(int32_t ms) {
  if (ms < 0 || ms >= kMsPerDay) return {};
  Parts p;
  DecodeTime(ms, p.hour, p.minute, p.second, p.msec);
  // Milliseconds always take three digits.
  return FormatParts("HH:mm:ss.zzz", p);
}

std::string DateTimeToIso(double dateTime) {
  int32_t day = 0, ms = 0;
  if (!SplitDateTime(dateTime, day, ms)) return {};
  // Unlike DateTimeToText, the time is always present, even at midnight.
  return DateToIso(day) + 'T' + TimeToIso(ms);
}

}  // namespace rtl
