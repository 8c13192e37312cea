/*
 * Holds the stream's bytes in a buffer from malloc, or from BigAlloc once capacity reaches
 * kBigAllocThreshold, and kind_ records which one so that Release frees the buffer the matching
 * way. size_ never exceeds capacity_. The unused tail is passed to Poison, and Resized passes
 * bytes to Unpoison as the size grows or to Poison as it shrinks. Write, SetSizeUninitialized and
 * move assignment call Changed after they alter the size or contents.
 */
#include "rtl/memory_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "rtl/big_alloc.h"
#include "rtl/poison.h"

namespace rtl {

TMemoryStream::TMemoryStream(const std::vector<uint8_t>& bytes) {
  SetSizeUninitialized(static_cast<int64_t>(bytes.size()));
  // An empty vector allocates nothing, and the memcpy is skipped, so data_ may stay null.
  if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

TMemoryStream& TMemoryStream::operator=(TMemoryStream&& other) noexcept {
  if (this != &other) {
    // Frees this stream's own buffer first and then takes other's; other is left with no buffer
    // and kind kNone, so releasing it again frees nothing.
    Release();
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    kind_ = other.kind_;
    pos_ = other.pos_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
    other.kind_ = Kind::kNone;
    other.pos_ = 0;
    Changed();
  }
  return *this;
}

void TMemoryStream::Release() {
  // The whole capacity goes to Unpoison before the buffer is freed.
  Unpoison(data_, capacity_);
  switch (kind_) {
    case Kind::kHeap: std::free(data_); break;
    case Kind::kBig: BigFree(data_, capacity_); break;
    case Kind::kNone: break;
  }
  data_ = nullptr;
  size_ = capacity_ = 0;
  kind_ = Kind::kNone;
  pos_ = 0;
}

void TMemoryStream::Grow(size_t capacity) {
  if (capacity <= capacity_) return;
  capacity = std::max(capacity, capacity_);
  uint8_t* fresh;
  Kind kind;
  if (capacity >= kBigAllocThreshold) {
    fresh = static_cast<uint8_t*>(BigAlloc(capacity));
    // A large stream is about to be filled: a file read into it, an image
    // written into it.
    Prefault(fresh, capacity);
    kind = Kind::kBig;
  } else {
    fresh = static_cast<uint8_t*>(std::malloc(capacity));
    if (!fresh) throw std::bad_alloc();
    kind = Kind::kHeap;
  }
  // Only the size_ bytes in use are copied; Release zeroes size_ and pos_, so both are saved here
  // and restored afterwards.
  if (size_) std::memcpy(fresh, data_, size_);
  const size_t size = size_;
  const int64_t pos = pos_;
  Release();
  data_ = fresh;
  size_ = size;
  capacity_ = capacity;
  kind_ = kind;
  pos_ = pos;
  Poison(data_ + size_, capacity_ - size_);
}

void TMemoryStream::Resized(size_t oldSize) {
  if (size_ > oldSize)
    Unpoison(data_ + oldSize, size_ - oldSize);
  else
    Poison(data_ + size_, oldSize - size_);
}

void TMemoryStream::Reserve(int64_t capacity) {
  if (capacity > 0) Grow(static_cast<size_t>(capacity));
}

void TMemoryStream::SetSizeUninitialized(int64_t size) {
  const size_t n = static_cast<size_t>(std::max<int64_t>(size, 0));
  // Capacity grows by at least half: a capacity of 100 asked for size 120 reserves 150.
  if (n > capacity_) Grow(std::max(n, capacity_ + capacity_ / 2));
  const size_t old = size_;
  size_ = n;
  Resized(old);
  Changed();
}

void TMemoryStream::SetSize(int64_t size) {
  const size_t old = size_;
  SetSizeUninitialized(size);
  // Only the bytes beyond the old size are zeroed, so shrinking and then growing zeroes the
  // regained part.
  if (size_ > old) std::memset(data_ + old, 0, size_ - old);
}

int64_t TMemoryStream::Read(void* dest, int64_t n) {
  int64_t count = std::min(n, Remaining());
  if (count <= 0) return 0;
  std::memcpy(dest, data_ + pos_, static_cast<size_t>(count));
  pos_ += count;
  return count;
}

void TMemoryStream::ReadBuffer(void* dest, int64_t n) {
  // A negative n or a short read throws.
  if (n < 0 || Read(dest, n) != n) throw EReadError("Stream read error");
}

void TMemoryStream::Write(const void* src, int64_t n) {
  if (n <= 0) return;
  // pos_ may lie past size_: with size 4, pos 10 and n 2, the size becomes 12 and bytes 4..9 are
  // zeroed by the memset below.
  const size_t end = static_cast<size_t>(pos_ + n);
  if (end > size_) {
    // Capacity at least doubles, so repeated small writes copy the buffer rarely.
    if (end > capacity_) Grow(std::max(end, capacity_ * 2));
    const size_t old = size_;
    size_ = end;
    Resized(old);
    if (static_cast<size_t>(pos_) > old) std::memset(data_ + old, 0, static_cast<size_t>(pos_) - old);
  }
  std::memcpy(data_ + pos_, src, static_cast<size_t>(n));
  pos_ = static_cast<int64_t>(end);
  Changed();
}

bool TMemoryStream::LoadFromFile(const std::string& path, FileIdentity* identity) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Closed on every way out, an allocation that fails included.
  struct Closer {
    int fd;
    ~Closer() {
      const int err = errno;
      ::close(fd);
      errno = err;
    }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    // Only regular files load: a directory gives EISDIR and anything else gives EINVAL.
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  if (identity) *identity = FileIdentity::Of(st);
  // Read, not mapped: a file truncated by someone else meanwhile must not
  // bring the program down.
  Release();
  const size_t size = static_cast<size_t>(st.st_size);
  SetSizeUninitialized(static_cast<int64_t>(size));
  size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(fd, data_ + done, size - done);
    // EINTR is retried; a read that returns 0 before size bytes arrive is reported as EIO, and the
    // stream is emptied.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int err = got < 0 ? errno : EIO;
      Release();
      errno = err;
      return false;
    }
    done += static_cast<size_t>(got);
  }
  pos_ = 0;
  return true;
}

}  // namespace rtl
