#include "rtl/numconv.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "rtl/format_settings.h"

namespace rtl {
namespace {

constexpr int kSignificantDigits = 15;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string NonFiniteText(double v) {
  if (std::isnan(v)) return "NAN";
  return v > 0 ? "INF" : "-INF";
}

void AppendInt(std::string& out, int v) {
  char buf[16];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

template <typename T>
bool TextToInt(std::string_view s, T& value) {
  using U = std::make_unsigned_t<T>;
  constexpr int kBits = std::numeric_limits<U>::digits;
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == s.size()) return false;
  U acc = 0;
  if (hex) {
    for (; i < s.size(); ++i) {
      const int d = HexDigit(s[i]);
      if (d < 0 || (acc >> (kBits - 4)) != 0) return false;
      acc = static_cast<U>((acc << 4) | static_cast<U>(d));
    }
  } else {
    // The magnitude of the most negative value is one past the largest positive.
    const U limit = static_cast<U>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      const auto d = static_cast<U>(s[i] - '0');
      if (acc > (limit - d) / 10) return false;
      acc = static_cast<U>(acc * 10 + d);
    }
  }
  // Unsigned wrap-around then a modular conversion: the bit pattern for hex,
  // the exact negative value for decimals.
  value = static_cast<T>(negative ? static_cast<U>(U{0} - acc) : acc);
  return true;
}

}  // namespace

std::string FloatToText(double v) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  if (v == 0) return "0";
  // "d.dddddddddddddde±x": to_chars rounds the exact binary value, as printf does.
  char buf[32];
  const char* end =
      std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, kSignificantDigits - 1).ptr;
  std::string_view sci(buf, static_cast<size_t>(end - buf));
  const size_t e = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), end, exponent);
  std::string digits;
  digits += sci[0];
  digits += sci.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const char sep = Formats().DecimalSeparator;
  std::string out = v < 0 ? "-" : "";
  if (exponent < -5 || exponent >= kSignificantDigits) {
    out += digits[0];
    if (digits.size() > 1) (out += sep) += digits.substr(1);
    out += 'E';
    AppendInt(out, exponent);
  } else if (exponent >= 0) {
    const auto intDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      out += digits;
      out.append(intDigits - digits.size(), '0');
    } else {
      (out += digits.substr(0, intDigits)) += sep;
      out += digits.substr(intDigits);
    }
  } else {
    (out += '0') += sep;
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

// Rounds the exact binary value, not its shortest decimal spelling: 0.1234565
// is stored as 0.12345649999… and gives 0.123456, while 1/128 = 0.0078125 is
// an exact tie and gives 0.007813. Rounding the shortest spelling instead
// would give answers that no arithmetic on the stored value can reproduce.
std::string FormatFloat6(double v) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  const double a = std::fabs(v);
  if (a < 4.9e-7) return "0";  // below half of the sixth decimal, whatever its digits
  int exp2 = 0;
  std::frexp(a, &exp2);
  // a = m * 2^(exp2 - 53) needs 53 - exp2 decimals to be written exactly; the
  // cut-off above keeps that under 75.
  const int decimals = std::max(7, 53 - exp2);
  std::array<char, 400> buf;
  const char* end = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, decimals).ptr;
  std::string_view exact(buf.data(), static_cast<size_t>(end - buf.data()));
  const size_t dot = exact.find('.');
  std::string kept(exact.substr(0, dot + 7));
  if (exact[dot + 7] >= '5') {
    size_t i = kept.size();
    while (i-- > 0) {
      if (kept[i] == '.') continue;
      if (kept[i] != '9') {
        ++kept[i];
        break;
      }
      kept[i] = '0';
    }
    if (i == static_cast<size_t>(-1)) kept.insert(kept.begin(), '1');
  }
  while (kept.back() == '0') kept.pop_back();
  if (kept.back() == '.') kept.pop_back();
  if (kept == "0") return kept;
  const size_t sepAt = kept.find('.');
  if (sepAt != std::string::npos) kept[sepAt] = Formats().DecimalSeparator;
  return v < 0 ? '-' + kept : kept;
}

bool TextToInt32(std::string_view text, int32_t& value) { return TextToInt(text, value); }
bool TextToInt64(std::string_view text, int64_t& value) { return TextToInt(text, value); }

bool TextToFloat(std::string_view text, double& value) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const char sep = Formats().DecimalSeparator;
  // from_chars would also take "inf", "nan" and a second sign; a number here
  // starts with a digit or the separator.
  if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == sep)) return false;
  std::string plain(text);
  for (char& c : plain) {
    if (c == sep)
      c = '.';
    else if (c == '.')
      return false;  // "." is a number only where it is the separator
  }
  double v = 0;
  const auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  if (ec != std::errc() || ptr != plain.data() + plain.size()) return false;
  value = negative ? -v : v;
  return true;
}

std::string ShortestDouble(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace rtl
