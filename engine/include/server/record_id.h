// The identity of a record on a hall server: 128 random bits made where the
// record is created, kept for the record's whole life (also when a program
// copies a line into a later table), and the identity of a change set.
//
//   dunor::RecordId id = dunor::RecordId::New();
//   std::string hex = id.Text();          // 32 lower-case hex digits
//   dunor::RecordId same = dunor::RecordId::FromText(hex);
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dunor {

class RecordId {
 public:
  // The empty identity (all zero): a record that has none.
  RecordId() = default;
  // A new random identity (version 4 GUID bits from the engine's GUID service).
  static RecordId New();
  // From 32 hex digits, or from the 16 bytes themselves; empty for anything else.
  static RecordId FromText(std::string_view hex);
  static RecordId FromBytes(std::string_view bytes);

  bool Empty() const { return bytes_ == std::array<uint8_t, 16>{}; }
  std::string Text() const;
  const uint8_t* Data() const { return bytes_.data(); }
  uint8_t* Data() { return bytes_.data(); }
  static constexpr size_t kSize = 16;

  bool operator==(const RecordId&) const = default;
  auto operator<=>(const RecordId&) const = default;

 private:
  std::array<uint8_t, kSize> bytes_{};
};

struct RecordIdHash {
  size_t operator()(const RecordId& id) const {
    uint64_t a;
    __builtin_memcpy(&a, id.Data(), 8);
    return std::hash<uint64_t>()(a);
  }
};

}  // namespace dunor
