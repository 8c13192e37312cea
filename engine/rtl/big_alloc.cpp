/*
 * Maps large buffers directly with mmap, rounded up to a whole 2 MiB and aligned to 2 MiB, with
 * huge-page advice. BigFree unmaps that same rounded size, so it needs the size that was
 * allocated. BufferAlloc and BufferFree choose mmap or malloc by the same threshold, so the size
 * passed to BufferFree decides which path frees the block and must match. Prefault asks the kernel
 * to make pages present for writing, where the system supports it.
 */
#include "rtl/big_alloc.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "rtl/poison.h"

namespace rtl {

namespace {
constexpr size_t kHuge = size_t{2} << 20;
// kHuge is a power of two, so masking rounds up to a whole multiple: 3 MiB gives 4 MiB, and an
// exact 2 MiB stays 2 MiB.
size_t RoundUp(size_t n) { return (n + kHuge - 1) & ~(kHuge - 1); }
}  // namespace

void* BigAlloc(size_t bytes) {
  const size_t size = RoundUp(bytes == 0 ? 1 : bytes);
  // Over-map by one huge page, then trim to an aligned window.
  void* raw = ::mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  auto start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (start + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  uintptr_t end = start + size + kHuge;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void Prefault(void* p, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (!p || bytes == 0) return;
  // madvise wants a page-aligned start.
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  // The start is rounded down to a page while the end stays where it is. The length therefore
  // still reaches the last byte asked for.
  const auto start = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  const auto end = reinterpret_cast<uintptr_t>(p) + bytes;
  ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}

void* BufferAlloc(size_t bytes) {
  if (bytes >= kBigAllocThreshold) return BigAlloc(bytes);
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

void BufferFree(void* p, size_t bytes) {
  // The branch depends only on `bytes`, the same test BufferAlloc made, so a different size could
  // hand a malloc block to munmap.
  if (bytes >= kBigAllocThreshold)
    BigFree(p, bytes);
  else
    std::free(p);
}

void BigFree(void* p, size_t bytes) {
  if (!p) return;
  // A later mapping at this address must not inherit a pool's poison.
  Unpoison(p, RoundUp(bytes == 0 ? 1 : bytes));
  ::munmap(p, RoundUp(bytes == 0 ? 1 : bytes));
}

}  // namespace rtl
