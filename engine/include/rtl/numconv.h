// Number texts. Texts shown to users use Formats().DecimalSeparator; nothing
// here depends on the C library's locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// General format with 15 significant digits: "2.5", "3", "0.1", "1E20",
// "1.5E-7"; negative zero gives "0". Scientific form when the decimal
// exponent is below -5 or at least 15 ("1E15", "1.23456789012346E-6").
// NaN gives "NAN", infinities "INF" and "-INF".
std::string FloatToText(double v);

// The pattern "0.######": at most six decimals, rounded half away from zero,
// no trailing zeros, no separator when there are no decimals, no thousands
// separator; -0.0000001 gives "0". NaN and infinities as FloatToText. The
// stored binary value is what is rounded: 0.1234565 is held as 0.12345649…
// and gives "0.123456"; 1/128 = 0.0078125 is an exact tie and gives "0.007813".
std::string FormatFloat6(double v);

// Integer reading: leading blanks skipped, an optional "+" or "-", then
// decimal digits or a hexadecimal number introduced by "$", "x", "X", "0x" or
// "0X"; nothing may follow the digits (not even blanks). Out of range is
// invalid. Hexadecimal texts give the bit pattern of the type's width
// ("$FFFFFFFF" is -1 as a 32-bit number).
[[nodiscard]] bool TextToInt32(std::string_view text, int32_t& value);
[[nodiscard]] bool TextToInt64(std::string_view text, int64_t& value);

// A floating-point number with the regional decimal separator, optional
// exponent ("1,5E3"); surrounding blanks allowed; nothing else.
[[nodiscard]] bool TextToFloat(std::string_view text, double& value);

// The shortest text with "." that reads back as the same double ("0.1",
// "1e+20"); for machine-readable output.
std::string ShortestDouble(double v);

}  // namespace rtl
