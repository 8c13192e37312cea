// Memory for large buffers (table images, value chunks, record blocks):
// mapped directly, 2 MiB aligned and marked for huge pages, so filling a
// hundred megabytes takes a few dozen page faults instead of tens of
// thousands. Contents start zeroed.
#pragma once

#include <cstddef>

namespace rtl {

inline constexpr size_t kBigAllocThreshold = size_t{2} << 20;

// Throws std::bad_alloc.
void* BigAlloc(size_t bytes);
void BigFree(void* p, size_t bytes);

}  // namespace rtl
