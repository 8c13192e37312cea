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

// A working buffer: from BigAlloc when it is large, else from the C++ heap,
// so that a small one does not take a whole huge page. Contents undefined.
// Free with the size it was allocated with.
void* BufferAlloc(size_t bytes);
void BufferFree(void* p, size_t bytes);

// Makes the pages of [p, p + bytes) present now, in one call, instead of one
// fault at a time as they are first written: on a virtual machine a fault
// can cost microseconds, and a table of a hundred megabytes takes tens of
// thousands of them. Only for memory about to be written; a no-op where the
// system cannot do it.
void Prefault(void* p, size_t bytes);

// How much to prefault at a time where memory is filled bit by bit.
inline constexpr size_t kPrefaultStep = size_t{2} << 20;

}  // namespace rtl
