// The process-wide regional settings: short date format, long time format and
// decimal separator. Every text conversion of a date, time or number in the
// engine reads them here, never from the C library's locale (the programs'
// toolkit changes that at start-up).
//
//   rtl::ScopedFormatSettings ru(rtl::RussianFormatSettings());  // in a test
//   rtl::Formats().DecimalSeparator;                               // ','
#pragma once

#include <string>
#include <string_view>

namespace rtl {

struct FormatSettings {
  // Patterns in the usual letters: d dd M MM yy yyyy, H HH h hh m mm s ss
  // zzz AM/PM; any other character stands for itself, and so does text in
  // quotes ('h' or "h"). h and hh count to 12 only in a pattern with AM/PM
  // (or am/pm, A/P), which then writes AM or PM in its own case.
  std::string ShortDateFormat;
  std::string LongTimeFormat;
  char DecimalSeparator = '.';
  char DateSeparator = '.';
  char TimeSeparator = ':';

  bool operator==(const FormatSettings&) const = default;
};

// dd.MM.yyyy, H:mm:ss, decimal ","; used when the locale is C, C.UTF-8 or POSIX.
FormatSettings RussianFormatSettings();

// Reads LC_TIME and LC_NUMERIC of the environment's locale (without changing
// the C library's global locale); C, C.UTF-8, POSIX or an unknown locale give
// the Russian settings.
FormatSettings SystemFormatSettings();

// Turns a C library date or time format ("%d.%m.%Y", "%I:%M:%S %p") into the
// letters above ("dd.MM.yyyy", "hh:mm:ss AM/PM"); literal letters are quoted.
// False for a conversion the letters cannot express (names of days or months,
// time zones, week numbers).
[[nodiscard]] bool StrftimeToPattern(std::string_view strftimeFormat, std::string& pattern);

// The settings in force. Filled from SystemFormatSettings() on first use.
FormatSettings& Formats();

// Puts other settings in force for its lifetime (tests).
class ScopedFormatSettings {
 public:
  explicit ScopedFormatSettings(const FormatSettings& s);
  ~ScopedFormatSettings();
  ScopedFormatSettings(const ScopedFormatSettings&) = delete;
  ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

 private:
  FormatSettings saved_;
};

}  // namespace rtl
