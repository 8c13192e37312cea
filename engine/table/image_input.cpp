/*
 * Gives the reader a byte window over a table image, taken either from a memory stream or from a
 * file descriptor. The stream form exposes all its remaining bytes at once and deciphers them in
 * place with the session cipher. The file form keeps a heap buffer that More refills by moving the
 * unread tail to the front and reading. Once Decipher has run, it keeps its own cipher so that
 * each later read is deciphered as it lands. Finish on the stream form writes back how far the
 * reader got.
 */
#include "table/image_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "rtl/big_alloc.h"

namespace dunor {

StreamImageInput::StreamImageInput(rtl::TMemoryStream& stream) : stream_(stream) {
  // Clamping the position to the size keeps pos from passing end when the stream's position lies
  // beyond its data; Available is then 0.
  pos = stream.Memory() + std::min(stream.Position(), stream.Size());
  end = stream.Memory() + stream.Size();
}

void StreamImageInput::Decipher(std::string_view key) {
  TSapphire& cipher = SessionCipher();
  cipher.SetKey(key);
  cipher.DecryptBuffer(const_cast<uint8_t*>(pos), Available());
}

void StreamImageInput::Finish() { stream_.SetPosition(pos - stream_.Memory()); }

FileImageInput::FileImageInput(int fd, size_t window) : fd_(fd), step_(std::max<size_t>(window, 1)) {
  // A small file needs no more than itself.
  struct stat st {};
  size_t first = step_;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    // An lseek failure (-1) counts as offset 0, and an offset past the end leaves 0; e.g. size
    // 100, offset 30 gives left 70.
    const auto left = static_cast<size_t>(st.st_size - std::min<off_t>(std::max<off_t>(at, 0), st.st_size));
    // One byte more than is left, so a fill of that size reaches the zero-length read that sets
    // ended_.
    first = std::min(first, left + 1);
    unread_ = static_cast<int64_t>(left);
  }
  step_ = std::min(step_, first);
  capacity_ = first;
  buffer_ = static_cast<uint8_t*>(rtl::BufferAlloc(capacity_));
  pos = end = buffer_;
}

FileImageInput::~FileImageInput() { rtl::BufferFree(buffer_, capacity_); }

void FileImageInput::Decipher(std::string_view key) {
  cipher_ = std::make_unique<TSapphire>();
  cipher_->SetKey(key);
  cipher_->DecryptBuffer(const_cast<uint8_t*>(pos), Available());
}

bool FileImageInput::More(size_t n) {
  // After end of file or a read error no further read is tried, so Need then fails unless enough
  // bytes are already held.
  if (ended_ || ioError_) return false;
  // What is left moves to the front; the window grows only for a piece
  // larger than it.
  const size_t have = Available();
  const size_t want = std::max(n, step_);
  if (want > capacity_) {
    uint8_t* bigger = static_cast<uint8_t*>(rtl::BufferAlloc(want));
    std::memcpy(bigger, pos, have);
    rtl::BufferFree(buffer_, capacity_);
    buffer_ = bigger;
    capacity_ = want;
  } else if (pos != buffer_) {
    std::memmove(buffer_, pos, have);
  }
  size_t filled = have;
  while (filled < want) {
    // Each read fills all free capacity, not just up to want, so one call may bring more than was
    // asked.
    const ssize_t got = ::read(fd_, buffer_ + filled, capacity_ - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ioError_ = errno;
      break;
    }
    if (got == 0) {
      ended_ = true;
      break;
    }
    // Only the freshly read bytes are deciphered; the bytes already held were deciphered when they
    // arrived or by Decipher.
    if (cipher_) cipher_->DecryptBuffer(buffer_ + filled, static_cast<size_t>(got));
    filled += static_cast<size_t>(got);
    unread_ = std::max<int64_t>(unread_ - got, 0);
  }
  pos = buffer_;
  end = buffer_ + filled;
  // A read error makes this false even when enough bytes arrived.
  return filled >= n && !ioError_;
}

}  // namespace dunor
