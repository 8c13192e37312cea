/*
 * Hands out 32-bit handles to blocks of memory: the chunk index sits above kOffsetBits and the
 * offset, counted in units, below it. Blocks over kLargeBlock get a chunk of their own, which Free
 * releases and whose index goes onto freeChunks_. Smaller blocks come from a free list for their
 * exact unit count, or else are bumped off the current chunk. Free must be given the same size as
 * Alloc so it reaches the same path. Reset leaves chunk 0 empty, so a handle of 0 means no block.
 */
#include "value_heap.h"

#include <new>

uint32_t TValueHeap::NewChunk(size_t bytes) {
  uint32_t index;
  if (!freeChunks_.empty()) {
    index = freeChunks_.back();
    freeChunks_.pop_back();
  } else {
    // The index must fit in the bits above the offset, or its handles would collide with those of
    // a lower chunk.
    if (chunks_.size() > (size_t{1} << (32 - kOffsetBits)) - 1) throw std::bad_alloc();
    index = static_cast<uint32_t>(chunks_.size());
    chunks_.emplace_back();
  }
  // Not value-initialised: pages stay untouched until a value lands there.
  chunks_[index].data.reset(new uint8_t[bytes]);
  chunks_[index].size = bytes;
  return index;
}

TValueHeap::Handle TValueHeap::Alloc(size_t n) {
  const size_t units = Units(n);
  Handle h = 0;
  if (n > kLargeBlock) {
    h = NewChunk(units << kUnitShift) << kOffsetBits;
  } else if (units < kSmallUnits && !smallFree_[units].empty()) {
    h = smallFree_[units].back();
    smallFree_[units].pop_back();
  } else if (auto it = units >= kSmallUnits ? largeFree_.find(units) : largeFree_.end(); it != largeFree_.end()) {
    h = it->second;
    largeFree_.erase(it);
  } else {
    // A current_ of 0 means no chunk has been opened for bumping yet.
    if (current_ == 0 || used_ + units > (kChunkBytes >> kUnitShift)) {
      current_ = NewChunk(kChunkBytes);
      used_ = 0;
    }
    h = (current_ << kOffsetBits) | static_cast<uint32_t>(used_);
    used_ += units;
  }
  ++live_;
  return h;
}

void TValueHeap::Free(Handle h, size_t n) {
  if (h == 0) return;
  --live_;
  const size_t units = Units(n);
  if (n > kLargeBlock) {
    uint32_t index = h >> kOffsetBits;
    chunks_[index].data.reset();
    chunks_[index].size = 0;
    freeChunks_.push_back(index);
  } else if (units < kSmallUnits) {
    smallFree_[units].push_back(h);
  } else {
    largeFree_.emplace(units, h);
  }
}

void TValueHeap::Reset() {
  chunks_.clear();
  chunks_.emplace_back();
  chunks_.shrink_to_fit();
  freeChunks_.clear();
  current_ = 0;
  used_ = 0;
  for (auto& list : smallFree_) std::vector<Handle>().swap(list);
  largeFree_.clear();
  live_ = 0;
}
