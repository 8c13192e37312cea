#include "rtl/memory_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

void TMemoryStream::SetSize(int64_t size) {
  data_.resize(static_cast<size_t>(size < 0 ? 0 : size));
}

int64_t TMemoryStream::Read(void* dest, int64_t n) {
  int64_t count = n < Remaining() ? n : Remaining();
  if (count <= 0) return 0;
  std::memcpy(dest, data_.data() + pos_, static_cast<size_t>(count));
  pos_ += count;
  return count;
}

void TMemoryStream::ReadBuffer(void* dest, int64_t n) {
  if (n < 0 || Read(dest, n) != n) throw EReadError("Stream read error");
}

void TMemoryStream::Write(const void* src, int64_t n) {
  if (n <= 0) return;
  int64_t end = pos_ + n;
  if (end > Size()) {
    // Doubling keeps a long run of small writes linear.
    if (static_cast<size_t>(end) > data_.capacity())
      data_.reserve(std::max(static_cast<size_t>(end), data_.capacity() * 2));
    data_.resize(static_cast<size_t>(end));
  }
  std::memcpy(data_.data() + pos_, src, static_cast<size_t>(n));
  pos_ = end;
}

bool TMemoryStream::LoadFromFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = err;
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      int err = got < 0 ? errno : EIO;
      ::close(fd);
      errno = err;
      return false;
    }
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  data_ = std::move(bytes);
  pos_ = 0;
  return true;
}

}  // namespace rtl
