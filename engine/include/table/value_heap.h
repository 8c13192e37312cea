// Storage for the referenced values of one in-memory table (String and the
// BLOB kinds). A record slot holds a 32-bit handle instead of a pointer, so a
// slot is 4 bytes on every platform and a million small texts cost no
// per-allocation overhead: values are carved out of large chunks, and freed
// blocks are reused by size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "rtl/poison.h"

namespace dunor {

class ValueHeap {
 public:
  using Handle = uint32_t;  // 0 is the null reference

  ValueHeap() = default;
  ValueHeap(const ValueHeap&) = delete;
  ValueHeap& operator=(const ValueHeap&) = delete;

  // A block of at least n bytes (n may be 0: the block is still non-null).
  // Throws std::bad_alloc when memory or handles run out.
  Handle Alloc(size_t n) {
    // While nothing has been given back, a block is the next piece of the
    // chunk being carved: the way a table file is read.
    const size_t units = Units(n);
    if (freed_ == 0 && units <= room_ && n <= kLargeBlock) {
      const Handle h = (current_ << kOffsetBits) | static_cast<uint32_t>(used_);
      used_ += units;
      room_ -= units;
      ++live_;
      rtl::Unpoison(Ptr(h), n);  // exactly n: the rounding up stays out of bounds
      return h;
    }
    return AllocSlow(n);
  }
  // Gives back a block; n must be the size it was allocated with.
  void Free(Handle h, size_t n);
  uint8_t* Ptr(Handle h) const {
    return chunks_[h >> kOffsetBits].data + (static_cast<size_t>(h & kOffsetMask) << kUnitShift);
  }

  size_t LiveBlocks() const { return live_; }
  // Releases every chunk; only valid when no block is in use.
  void Reset();

 private:
  // Two-byte units: a text (two bytes of length, the characters, a zero
  // byte) wastes at most one byte to rounding. A chunk is then at most 2 MiB,
  // one huge page.
  static constexpr unsigned kUnitShift = 1;
  static constexpr unsigned kOffsetBits = 20;
  static constexpr uint32_t kOffsetMask = (1u << kOffsetBits) - 1;
  static constexpr size_t kChunkBytes = size_t{1} << (kOffsetBits + kUnitShift);
  static constexpr size_t kLargeBlock = 1 << 20;  // own chunk above this
  static constexpr size_t kSmallUnits = 256;      // exact-size free lists below this

  // Small chunks come from the C++ heap, large ones from BigAlloc.
  struct Chunk {
    Chunk() = default;
    Chunk(Chunk&& o) noexcept : data(o.data), size(o.size) {
      o.data = nullptr;
      o.size = 0;
    }
    Chunk& operator=(Chunk&&) = delete;
    ~Chunk() { Release(); }
    void Allocate(size_t bytes);
    void Release();
    uint8_t* data = nullptr;
    size_t size = 0;
  };

  // Under a sanitizer a block takes whole shadow granules of 8 bytes: only
  // a block that starts on one can have its end marked to the byte.
  static constexpr size_t kBlockUnits = rtl::kPoisoning ? 8 >> kUnitShift : 1;
  static size_t Units(size_t n) {
    const size_t units = n == 0 ? 1 : (n + (size_t{1} << kUnitShift) - 1) >> kUnitShift;
    return (units + kBlockUnits - 1) / kBlockUnits * kBlockUnits;
  }
  Handle AllocSlow(size_t n);
  uint32_t NewChunk(size_t bytes);

  std::vector<Chunk> chunks_{1};  // index 0 is never used, so handle 0 is null
  std::vector<uint32_t> freeChunks_;
  uint32_t current_ = 0;                      // chunk being carved
  size_t used_ = 0;                           // units carved from it
  size_t room_ = 0;                           // units left in it
  size_t freed_ = 0;                          // blocks in the free lists
  size_t nextChunkBytes_ = size_t{64} << 10;  // chunks grow with the table
  std::vector<std::vector<Handle>> smallFree_ = std::vector<std::vector<Handle>>(kSmallUnits);
  std::multimap<size_t, Handle> largeFree_;
  size_t live_ = 0;
};

}  // namespace dunor
