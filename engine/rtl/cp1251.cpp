#include "rtl/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace rtl {
namespace {

// Bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr char16_t kHigh[64] = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021', u'\u20AC', u'\u2030',
    u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F', u'\u0452', u'\u2018', u'\u2019', u'\u201C',
    u'\u201D', u'\u2022', u'\u2013', u'\u2014', u'\uFFFD', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C',
    u'\u045B', u'\u045F', u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407', u'\u00B0', u'\u00B1',
    u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7', u'\u0451', u'\u2116', u'\u0454', u'\u00BB',
    u'\u0458', u'\u0405', u'\u0455', u'\u0457',
};
constexpr unsigned char kUnassigned = 0x98;
constexpr char32_t kCyrillicA = 0x0410;
constexpr char32_t kCyrillicYa = 0x044F;
constexpr unsigned kCyrillicShift = 0x0410 - 0xC0;

char32_t ToUnicode(unsigned char b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return b + kCyrillicShift;
  return kHigh[b - 0x80];
}

struct Reverse {
  char16_t cp;
  unsigned char byte;
};

// The 63 assigned high bytes below 0xC0, sorted by code point for binary search.
constexpr auto kReverse = [] {
  std::array<Reverse, 63> r{};
  size_t k = 0;
  for (unsigned b = 0x80; b < 0xC0; ++b)
    if (b != kUnassigned) r[k++] = {kHigh[b - 0x80], static_cast<unsigned char>(b)};
  std::sort(r.begin(), r.end(), [](Reverse x, Reverse y) { return x.cp < y.cp; });
  return r;
}();

// 0 when 1251 has no byte for the code point (U+0000 itself is handled before).
unsigned char FromUnicode(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  if (cp >= kCyrillicA && cp <= kCyrillicYa) return static_cast<unsigned char>(cp - kCyrillicShift);
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), cp, [](Reverse r, char32_t c) { return r.cp < c; });
  return it != kReverse.end() && it->cp == cp ? it->byte : 0;
}

// Case pairs outside the two contiguous alphabets: {upper, lower}.
constexpr unsigned char kExtraPairs[][2] = {
    {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2},
    {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
};

using ByteTable = std::array<unsigned char, 256>;

constexpr ByteTable MakeCaseTable(bool toUpper) {
  ByteTable t{};
  for (unsigned i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  auto pair = [&](unsigned upper, unsigned lower) {
    if (toUpper)
      t[lower] = static_cast<unsigned char>(upper);
    else
      t[upper] = static_cast<unsigned char>(lower);
  };
  for (unsigned u = 'A'; u <= 'Z'; ++u) pair(u, u + 32);
  for (unsigned u = 0xC0; u <= 0xDF; ++u) pair(u, u + 32);
  for (const auto& p : kExtraPairs) pair(p[0], p[1]);
  return t;
}
constexpr ByteTable kUpper = MakeCaseTable(true);
constexpr ByteTable kLower = MakeCaseTable(false);

// Sort weights: byte value * 8 leaves room to slot each letter that lies outside
// the contiguous А..Я run right after its base letter (Ё after Е, Ў after У, ...).
// Both cases of a letter share one weight, so the sort folds case for free.
constexpr std::array<uint16_t, 256> kWeight = [] {
  std::array<uint16_t, 256> w{};
  for (unsigned i = 0; i < 256; ++i) w[i] = static_cast<uint16_t>(i * 8);
  // {letter, base letter it follows, rank after the base}
  constexpr unsigned char kAfter[][3] = {
      {0xA8, 0xC5, 1},  // Ё after Е
      {0xAA, 0xC5, 2},  // Є
      {0xA5, 0xC3, 1},  // Ґ after Г
      {0x81, 0xC3, 2},  // Ѓ
      {0x80, 0xC4, 1},  // Ђ after Д
      {0xBD, 0xC7, 1},  // Ѕ after З
      {0xB2, 0xC8, 1},  // І after И
      {0xAF, 0xC8, 2},  // Ї
      {0xA3, 0xC9, 1},  // Ј after Й
      {0x8D, 0xCA, 1},  // Ќ after К
      {0x8A, 0xCB, 1},  // Љ after Л
      {0x8C, 0xCD, 1},  // Њ after Н
      {0x8E, 0xD2, 1},  // Ћ after Т
      {0xA1, 0xD3, 1},  // Ў after У
      {0x8F, 0xD7, 1},  // Џ after Ч
  };
  for (const auto& a : kAfter) w[a[0]] = static_cast<uint16_t>(a[1] * 8 + a[2]);
  for (unsigned i = 0; i < 256; ++i) w[i] = w[kUpper[i]];
  return w;
}();

}  // namespace

namespace {

// The UTF-8 bytes of every 1251 byte, worked out once: field reads convert
// texts on every row a grid or a report shows.
struct Utf8Table {
  uint8_t bytes[256][3];
  uint8_t length[256];
  Utf8Table() {
    for (int c = 0; c < 256; ++c) {
      char32_t cp = ToUnicode(static_cast<unsigned char>(c));
      if (cp < 0x80) {
        bytes[c][0] = static_cast<uint8_t>(cp);
        length[c] = 1;
      } else if (cp < 0x800) {
        bytes[c][0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
        bytes[c][1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        length[c] = 2;
      } else {
        bytes[c][0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
        bytes[c][1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        bytes[c][2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        length[c] = 3;
      }
    }
  }
};

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  static const Utf8Table table;
  // One pass into room for the longest form, then cut to what was written.
  std::string out(ansi.size() * 3, '\0');
  char* p = out.data();
  for (unsigned char c : ansi) {
    std::memcpy(p, table.bytes[c], 3);
    p += table.length[c];
  }
  out.resize(static_cast<size_t>(p - out.data()));
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8, bool* lossy) {
  std::string out;
  out.reserve(utf8.size());
  bool lost = false;
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    size_t len = 0;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      len = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      len = 3, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      len = 4, cp = lead & 0x07;
    }
    // A malformed sequence is replaced as its longest valid-looking prefix, so
    // a stray byte never swallows the well-formed text after it.
    size_t j = 1;
    for (; j < len && i + j < n; ++j) {
      const auto c = static_cast<unsigned char>(utf8[i + j]);
      unsigned char lo = 0x80, hi = 0xBF;
      if (j == 1) {  // reject overlong forms, surrogates and code points past U+10FFFF
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
      }
      if (c < lo || c > hi) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    unsigned char b = 0;
    if (len != 0 && j == len) b = FromUnicode(cp);
    if (b == 0) {
      out += '?';
      lost = true;
    } else {
      out += static_cast<char>(b);
    }
    i += j;
  }
  if (lossy) *lossy = lost;
  return out;
}

unsigned char AnsiUpperChar(unsigned char c) { return kUpper[c]; }
unsigned char AnsiLowerChar(unsigned char c) { return kLower[c]; }

std::string AnsiUpperCase(std::string_view ansi) {
  std::string out(ansi);
  for (char& c : out) c = static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
  return out;
}

std::string AnsiLowerCase(std::string_view ansi) {
  std::string out(ansi);
  for (char& c : out) c = static_cast<char>(kLower[static_cast<unsigned char>(c)]);
  return out;
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
  const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int d = kWeight[pa[i]] - kWeight[pb[i]];
    if (d != 0) return d;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool AnsiSameText(std::string_view a, std::string_view b) { return a.size() == b.size() && AnsiCompareText(a, b) == 0; }

int AnsiCompareStr(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  if (n != 0) {
    const int d = std::memcmp(a.data(), b.data(), n);
    if (d != 0) return d;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace rtl
