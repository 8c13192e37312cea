#include "table/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "DunorConst.h"

int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int CopyRange(int from, int64_t offset, int64_t length, int to) {
  off_t in = static_cast<off_t>(offset);
  while (length > 0) {
    ssize_t n = ::copy_file_range(from, &in, to, nullptr, static_cast<size_t>(length), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) break;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // the file is shorter than it was
    length -= n;
  }
  // Where the kernel cannot copy between these files, through a buffer.
  char buf[1 << 16];
  while (length > 0) {
    ssize_t n = ::pread(from, buf, static_cast<size_t>(std::min<int64_t>(length, sizeof buf)), in);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    if (int err = WriteAll(to, {buf, static_cast<size_t>(n)})) return err;
    in += n;
    length -= n;
  }
  return 0;
}

bool WriteFileAtomically(const std::string& fileName, std::initializer_list<std::string_view> pieces,
                         std::string& error) {
  return WriteFileAtomically(
      fileName,
      [&](int fd) {
        for (std::string_view piece : pieces)
          if (int err = WriteAll(fd, piece)) return err;
        return 0;
      },
      error);
}

bool WriteFileAtomically(const std::string& fileName, const std::function<int(int fd)>& fill, std::string& error) {
  namespace fs = std::filesystem;
  fs::path target(fileName);
  std::string tmpl = (target.has_parent_path() ? target.parent_path() / ("." + target.filename().string())
                                               : fs::path("." + target.filename().string()))
                         .string() +
                     ".XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    error = DunorConst::CannotCreateFile(fileName, std::strerror(errno));
    return false;
  }
  struct stat old {};
  mode_t mode = 0;
  if (::stat(fileName.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  int err = fill(fd);
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmpl.c_str(), fileName.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tmpl.c_str());
    error = DunorConst::CannotWriteFile(fileName, std::strerror(err));
    return false;
  }
  // Make the rename itself durable.
  std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}
