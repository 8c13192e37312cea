#include "rtl/format_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace rtl {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsCLocale(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

// The locale a category uses, by the C library's own precedence.
std::string LocaleNameFor(const char* categoryVariable) {
  for (const char* var : {"LC_ALL", categoryVariable, "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') return v;
  }
  return {};
}

// A private locale object: the global one stays untouched, since the programs'
// toolkit owns it.
class LocaleHandle {
 public:
  LocaleHandle(int mask, const std::string& name)
      : loc_(newlocale(mask, name.c_str(), static_cast<locale_t>(nullptr))) {}
  ~LocaleHandle() {
    if (loc_ != static_cast<locale_t>(nullptr)) freelocale(loc_);
  }
  LocaleHandle(const LocaleHandle&) = delete;
  LocaleHandle& operator=(const LocaleHandle&) = delete;
  bool ok() const { return loc_ != static_cast<locale_t>(nullptr); }
  std::string_view Info(nl_item item) const { return nl_langinfo_l(item, loc_); }

 private:
  locale_t loc_;
};

// Calls `visit` with each character of a pattern outside quotes, until it
// returns true; true when it did.
template <typename Visit>
bool AnyUnquoted(std::string_view pattern, Visit visit) {
  char quote = 0;
  for (char c : pattern) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (visit(c)) {
      return true;
    }
  }
  return false;
}

// Which pattern letters occur outside quotes.
bool HasLetters(std::string_view pattern, std::string_view letters) {
  std::string found;
  AnyUnquoted(pattern, [&](char c) {
    if (IsAsciiLetter(c)) found += c;
    return false;
  });
  for (char l : letters)
    if (found.find(l) == std::string::npos) return false;
  return true;
}

// The first character between two fields, for callers that want one separator.
char FirstSeparator(std::string_view pattern, char fallback) {
  bool seenField = false;
  char separator = fallback;
  AnyUnquoted(pattern, [&](char c) {
    if (IsAsciiLetter(c)) {
      seenField = true;
      return false;
    }
    if (!seenField || c == ' ' || static_cast<unsigned char>(c) >= 0x80) return false;
    separator = c;
    return true;
  });
  return separator;
}

}  // namespace

FormatSettings RussianFormatSettings() {
  FormatSettings s;
  s.ShortDateFormat = "dd.MM.yyyy";
  s.LongTimeFormat = "H:mm:ss";
  s.DecimalSeparator = ',';
  s.DateSeparator = '.';
  s.TimeSeparator = ':';
  return s;
}

bool StrftimeToPattern(std::string_view in, std::string& pattern) {
  std::string out;
  std::string letters;  // literal letters wait here to be quoted as one run
  auto flushLetters = [&] {
    if (!letters.empty()) out += '\'' + letters + '\'';
    letters.clear();
  };
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c != '%') {
      if (IsAsciiLetter(c)) {
        letters += c;
        continue;
      }
      flushLetters();
      if (c == '\'')
        out += "\"'\"";
      else if (c == '"')
        out += "'\"'";
      else
        out += c;
      continue;
    }
    flushLetters();
    // Flags, width and the E/O modifiers change only padding or numerals; an
    // unpadded or blank-padded field is our single letter.
    bool pad = true;
    ++i;
    while (i < in.size() && std::string_view("-_0^#").find(in[i]) != std::string_view::npos) {
      if (in[i] == '-' || in[i] == '_') pad = false;
      ++i;
    }
    while (i < in.size() && ((in[i] >= '0' && in[i] <= '9') || in[i] == 'E' || in[i] == 'O')) ++i;
    if (i >= in.size()) return false;
    switch (in[i]) {
      case 'd': out += pad ? "dd" : "d"; break;
      case 'e': out += "d"; break;
      case 'm': out += pad ? "MM" : "M"; break;
      case 'Y': out += "yyyy"; break;
      case 'y': out += "yy"; break;
      case 'H': out += pad ? "HH" : "H"; break;
      case 'k': out += "H"; break;
      case 'I': out += pad ? "hh" : "h"; break;
      case 'l': out += "h"; break;
      case 'M': out += pad ? "mm" : "m"; break;
      case 'S': out += pad ? "ss" : "s"; break;
      case 'p':
      case 'P': out += "AM/PM"; break;
      case 'r': out += "hh:mm:ss AM/PM"; break;
      case 'R': out += "HH:mm"; break;
      case 'T': out += "HH:mm:ss"; break;
      case 'D': out += "MM/dd/yy"; break;
      case 'F': out += "yyyy-MM-dd"; break;
      case 'n':
      case 't': out += ' '; break;
      case '%': out += '%'; break;
      default: return false;
    }
  }
  flushLetters();
  pattern = std::move(out);
  return true;
}

FormatSettings SystemFormatSettings() {
  FormatSettings s = RussianFormatSettings();
  // Each category falls back on its own, so a C time locale with a real
  // numeric one still gets that locale's separator.
  const std::string timeName = LocaleNameFor("LC_TIME");
  if (!IsCLocale(timeName)) {
    LocaleHandle loc(LC_TIME_MASK, timeName);
    std::string date, time;
    if (loc.ok() && StrftimeToPattern(loc.Info(D_FMT), date) && HasLetters(date, "dMy") &&
        StrftimeToPattern(loc.Info(T_FMT), time) && HasLetters(time, "m") &&
        (HasLetters(time, "H") || HasLetters(time, "h"))) {
      s.ShortDateFormat = date;
      s.LongTimeFormat = time;
      s.DateSeparator = FirstSeparator(date, s.DateSeparator);
      s.TimeSeparator = FirstSeparator(time, s.TimeSeparator);
    }
  }
  const std::string numericName = LocaleNameFor("LC_NUMERIC");
  if (!IsCLocale(numericName)) {
    LocaleHandle loc(LC_NUMERIC_MASK, numericName);
    // A multi-byte separator (some scripts have their own) cannot be one char.
    if (loc.ok()) {
      std::string_view radix = loc.Info(RADIXCHAR);
      if (radix.size() == 1) s.DecimalSeparator = radix[0];
    }
  }
  return s;
}

FormatSettings& Formats() {
  static FormatSettings settings = SystemFormatSettings();
  return settings;
}

ScopedFormatSettings::ScopedFormatSettings(const FormatSettings& s) : saved_(Formats()) { Formats() = s; }

ScopedFormatSettings::~ScopedFormatSettings() { Formats() = saved_; }

}  // namespace rtl
