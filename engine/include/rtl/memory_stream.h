// A growable byte stream held in memory, with direct access to its bytes (the
// protected table form enciphers in place). Large buffers come from
// BigAlloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/file_identity.h"

namespace rtl {

// Raised when a read runs past the end of the stream.
class EReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(const std::vector<uint8_t>& bytes);
  virtual ~TMemoryStream() { Release(); }
  TMemoryStream(TMemoryStream&& other) noexcept { *this = std::move(other); }
  TMemoryStream& operator=(TMemoryStream&& other) noexcept;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  uint8_t* Memory() { return data_; }
  const uint8_t* Memory() const { return data_; }
  int64_t Size() const { return static_cast<int64_t>(size_); }
  int64_t Position() const { return pos_; }
  // Positions past the end are allowed; a later write fills the gap with zeros.
  void SetPosition(int64_t pos) { pos_ = pos < 0 ? 0 : pos; }
  int64_t Remaining() const { return pos_ < Size() ? Size() - pos_ : 0; }
  // New bytes are zero.
  void SetSize(int64_t size);
  // New bytes are left as they are: for a writer that fills them at once.
  void SetSizeUninitialized(int64_t size);
  void Reserve(int64_t capacity);
  void Clear() {
    Release();
    Changed();
  }

  // Copies up to n bytes; returns how many.
  int64_t Read(void* dest, int64_t n);
  // Exactly n bytes or EReadError.
  void ReadBuffer(void* dest, int64_t n);
  void Write(const void* src, int64_t n);

  template <typename T>
  T ReadValue() {
    T v;
    ReadBuffer(&v, sizeof v);
    return v;
  }
  template <typename T>
  void WriteValue(T v) {
    Write(&v, sizeof v);
  }

  // The whole file, or false with errno set. `identity`, when given,
  // receives the identity of the file read.
  [[nodiscard]] bool LoadFromFile(const std::string& path, FileIdentity* identity = nullptr);
  std::vector<uint8_t> ToVector() const { return {data_, data_ + size_}; }

 protected:
  // Called after every change of the content through the stream's own
  // members (Write, WriteValue, SetSize, Clear, assignment); bytes changed
  // through Memory() go unnoticed.
  virtual void Changed() {}

 private:
  enum class Kind : uint8_t { kNone, kHeap, kBig };
  void Release();
  void Grow(size_t capacity);
  // Keeps the bytes past the end poisoned (rtl/poison.h) after size_ changed.
  void Resized(size_t oldSize);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  Kind kind_ = Kind::kNone;
  int64_t pos_ = 0;
};

}  // namespace rtl
