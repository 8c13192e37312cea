// Our pools (the value heap, the record blocks, memory streams) take large
// pieces of memory and hand out parts of them. AddressSanitizer sees only
// the large piece, so it cannot tell a slip past the end of one value into
// the next. The pools therefore mark what nobody may touch (the unused rest
// of a chunk, a freed block, the slack behind a stream's end) as poisoned,
// and mark each part addressable again as they hand it out. Outside a
// sanitizer build these do nothing.
//
//   uint8_t* chunk = ...;              // from the C++ heap or BigAlloc
//   rtl::Poison(chunk, bytes);         // all of it unused
//   rtl::Unpoison(chunk, 12);          // the first block handed out
//   ...
//   rtl::Unpoison(chunk, bytes);       // always before giving memory back
//
// Poisoning works in 8-byte granules: a part that starts inside a granule
// shared with a live part may stay addressable. Never a false alarm, only
// sometimes a missed one.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define GARC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GARC_ASAN 1
#endif
#endif

#ifdef GARC_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace rtl {

#ifdef GARC_ASAN
inline constexpr bool kPoisoning = true;
inline void Poison(const void* p, size_t n) {
  if (n) ASAN_POISON_MEMORY_REGION(p, n);
}
inline void Unpoison(const void* p, size_t n) {
  if (n) ASAN_UNPOISON_MEMORY_REGION(p, n);
}
inline bool IsPoisoned(const void* p) { return __asan_address_is_poisoned(p) != 0; }
#else
inline constexpr bool kPoisoning = false;
inline void Poison(const void*, size_t) {}
inline void Unpoison(const void*, size_t) {}
inline bool IsPoisoned(const void*) { return false; }
#endif

}  // namespace rtl
