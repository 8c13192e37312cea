/*
 * Hands out 32-bit handles to blocks carved from chunks: the high bits name the chunk and the low
 * kOffsetBits bits the position in it, so handle 0, in the empty chunk 0 that Reset keeps, means
 * no block. Blocks above kLargeBlock take a chunk of their own, and smaller ones reuse exact-size
 * free lists or are bumped from the current chunk. Free needs the byte count given at allocation,
 * since only that count picks the list or the chunk.
 */
#include "table/value_heap.h"

#include <algorithm>
#include <new>

#include "rtl/big_alloc.h"
#include "rtl/poison.h"

namespace dunor {

void ValueHeap::Chunk::Allocate(size_t bytes) {
  Release();
  // A large chunk takes its huge pages as it is carved, so the unused end
  // of the last one costs nothing.
  data = bytes >= rtl::kBigAllocThreshold ? static_cast<uint8_t*>(rtl::BigAlloc(bytes)) : new uint8_t[bytes];
  size = bytes;
  rtl::Poison(data, size);  // blocks are unpoisoned as they are handed out
}

void ValueHeap::Chunk::Release() {
  if (!data) return;
  rtl::Unpoison(data, size);
  if (size >= rtl::kBigAllocThreshold)
    rtl::BigFree(data, size);
  else
    delete[] data;
  data = nullptr;
  size = 0;
}

uint32_t ValueHeap::NewChunk(size_t bytes) {
  uint32_t index;
  if (!freeChunks_.empty()) {
    index = freeChunks_.back();
    freeChunks_.pop_back();
  } else {
    // Refuses a chunk index that would not fit in the 32 - kOffsetBits high bits of a handle.
    if (chunks_.size() > (size_t{1} << (32 - kOffsetBits)) - 1) throw std::bad_alloc();
    index = static_cast<uint32_t>(chunks_.size());
    chunks_.emplace_back();
  }
  chunks_[index].Allocate(bytes);
  return index;
}

ValueHeap::Handle ValueHeap::AllocSlow(size_t n) {
  const size_t units = Units(n);
  Handle h = 0;
  if (n > kLargeBlock) {
    h = NewChunk(units << kUnitShift) << kOffsetBits;
  } else if (units < kSmallUnits && !smallFree_[units].empty()) {
    h = smallFree_[units].back();
    smallFree_[units].pop_back();
    --freed_;
  } else if (auto it = units >= kSmallUnits ? largeFree_.find(units) : largeFree_.end(); it != largeFree_.end()) {
    h = it->second;
    largeFree_.erase(it);
    --freed_;
  } else {
    // Chunk 0 has no room, so the first bump allocation opens a chunk. Sizes double from
    // nextChunkBytes_ up to kChunkBytes, and the room left in the abandoned chunk is not reused.
    if (current_ == 0 || units > room_) {
      size_t bytes = std::max(nextChunkBytes_, units << kUnitShift);
      nextChunkBytes_ = std::min(nextChunkBytes_ * 2, kChunkBytes);
      current_ = NewChunk(bytes);
      used_ = 0;
      room_ = chunks_[current_].size >> kUnitShift;
    }
    h = (current_ << kOffsetBits) | static_cast<uint32_t>(used_);
    used_ += units;
    room_ -= units;
  }
  ++live_;
  rtl::Unpoison(Ptr(h), n);  // exactly n: the rounding up stays out of bounds
  return h;
}

void ValueHeap::Free(Handle h, size_t n) {
  if (h == 0) return;
  --live_;
  const size_t units = Units(n);
  if (n > kLargeBlock) {
    uint32_t index = h >> kOffsetBits;
    chunks_[index].Release();
    freeChunks_.push_back(index);
    return;
  }
  rtl::Poison(Ptr(h), units << kUnitShift);
  ++freed_;
  if (units < kSmallUnits) {
    smallFree_[units].push_back(h);
  } else {
    largeFree_.emplace(units, h);
  }
}

void ValueHeap::Reset() {
  chunks_.clear();
  chunks_.emplace_back();
  chunks_.shrink_to_fit();
  freeChunks_.clear();
  current_ = 0;
  used_ = 0;
  room_ = 0;
  freed_ = 0;
  nextChunkBytes_ = size_t{64} << 10;
  for (auto& list : smallFree_) std::vector<Handle>().swap(list);
  largeFree_.clear();
  live_ = 0;
}

}  // namespace dunor
