/*
 * Converts record identities between fresh GUIDs, hex text and raw bytes, and turns malformed
 * input into an empty identity.
 */
#include "server/record_id.h"

#include <cstring>

#include "rtl/guid.h"

namespace dunor {

namespace {

int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

RecordId RecordId::New() {
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": the digits are the bytes.
  std::string hex;
  // Braces and hyphens are dropped, leaving only the hex digits for FromText to pair into bytes.
  for (char c : rtl::NewGuidText())
    if (Nibble(c) >= 0) hex += c;
  return FromText(hex);
}

RecordId RecordId::FromText(std::string_view hex) {
  RecordId id;
  if (hex.size() != 2 * kSize) return id;
  for (size_t i = 0; i < kSize; ++i) {
    const int hi = Nibble(hex[2 * i]), lo = Nibble(hex[2 * i + 1]);
    // One bad digit anywhere gives an empty identity, not a partly filled one.
    if (hi < 0 || lo < 0) return RecordId();
    id.bytes_[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return id;
}

RecordId RecordId::FromBytes(std::string_view bytes) {
  RecordId id;
  if (bytes.size() == kSize) std::memcpy(id.bytes_.data(), bytes.data(), kSize);
  return id;
}

std::string RecordId::Text() const {
  // Always lowercase, two digits per byte.
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes_) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

}  // namespace dunor
