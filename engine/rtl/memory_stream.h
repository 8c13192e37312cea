// A growable byte stream held in memory, with direct access to its bytes (the
// protected table form enciphers in place).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rtl {

// Raised when a read runs past the end of the stream.
class EReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }
  int64_t Size() const { return static_cast<int64_t>(data_.size()); }
  int64_t Position() const { return pos_; }
  // Positions past the end are allowed; a later write fills the gap with zeros.
  void SetPosition(int64_t pos) { pos_ = pos < 0 ? 0 : pos; }
  int64_t Remaining() const { return pos_ < Size() ? Size() - pos_ : 0; }
  void SetSize(int64_t size);
  void Reserve(int64_t size) { data_.reserve(static_cast<size_t>(size)); }
  void Clear() { data_.clear(); pos_ = 0; }

  // Copies up to n bytes; returns how many.
  int64_t Read(void* dest, int64_t n);
  // Exactly n bytes or EReadError.
  void ReadBuffer(void* dest, int64_t n);
  void Write(const void* src, int64_t n);

  template <typename T> T ReadValue() { T v; ReadBuffer(&v, sizeof v); return v; }
  template <typename T> void WriteValue(T v) { Write(&v, sizeof v); }

  // The whole file, or false with errno set.
  bool LoadFromFile(const std::string& path);
  std::vector<uint8_t>& Bytes() { return data_; }
  const std::vector<uint8_t>& Bytes() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  int64_t pos_ = 0;
};

}  // namespace rtl
