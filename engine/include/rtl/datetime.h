// Dates as day numbers of the proleptic Gregorian calendar (1 January 0001 is
// day 1, 30 December 1899 day 693594, 1 January 2000 day 730120), times of
// day as milliseconds since midnight, and a date-and-time as one double:
// day number * 86 400 000 + milliseconds. Texts follow Formats().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

constexpr int32_t kMsPerDay = 86'400'000;

// False for a date outside 1..9999 or a day that does not exist.
[[nodiscard]] bool TryEncodeDate(int year, int month, int day, int32_t& dayNumber);
// 0 for an invalid date.
int32_t EncodeDate(int year, int month, int day);
// False for day numbers below 1 or after 31 December 9999.
[[nodiscard]] bool DecodeDate(int32_t dayNumber, int& year, int& month, int& day);

[[nodiscard]] bool TryEncodeTime(int hour, int min, int sec, int msec, int32_t& ms);
void DecodeTime(int32_t ms, int& hour, int& min, int& sec, int& msec);

// Current local date and time.
int32_t Today();
int32_t NowTimeOfDay();
double Now();

// In the short date / long time format. DateToText of an invalid day number
// gives an empty text.
std::string DateToText(int32_t dayNumber);
std::string TimeToText(int32_t ms);
// Date, a blank, time; the time is left out at exactly midnight. Empty when
// the value is not a valid day and time of day (0.0 and negatives included).
std::string DateTimeToText(double dateTime);

// Reads a date in the short date format's order of day, month and year with
// any of the separators it uses ("1.2.2024", "01.02.24"); a two-digit year is
// 19xx or 20xx by a window of 50 years around this year; a missing year is
// this year. Surrounding blanks are allowed.
[[nodiscard]] bool TextToDate(std::string_view text, int32_t& dayNumber);
// The year a two-digit year stands for: the one of the 100 years from
// thisYear - 50 to thisYear + 49 that ends in those digits.
int ExpandTwoDigitYear(int twoDigitYear, int thisYear);
// "H:mm", "H:mm:ss", "H:mm:ss.zzz", with an optional AM/PM before or after.
// Fields are separated by ":" or by what separates them in the long time
// format; the decimals after the seconds are a fraction ("5.5" seconds is
// 5 500 ms) and follow "." or the decimal separator.
[[nodiscard]] bool TextToTime(std::string_view text, int32_t& ms);
// A date, optionally followed by a blank and a time.
[[nodiscard]] bool TextToDateTime(std::string_view text, double& dateTime);

// "YYYY-MM-DD", "HH:MM:SS.mmm" and "YYYY-MM-DDTHH:MM:SS.mmm" (the tool's
// machine-readable forms); empty for invalid values.
std::string DateToIso(int32_t dayNumber);
std::string TimeToIso(int32_t ms);
std::string DateTimeToIso(double dateTime);

}  // namespace rtl
