#include "table/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "DunorConst.h"

bool WriteFileAtomically(const std::string& fileName, std::initializer_list<std::string_view> pieces,
                         std::string& error) {
  namespace fs = std::filesystem;
  fs::path target(fileName);
  std::string tmpl = (target.has_parent_path() ? target.parent_path() / ("." + target.filename().string())
                                               : fs::path("." + target.filename().string()))
                         .string() +
                     ".XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    error = FormatMessage(DunorConst::SCannotCreateFile, fileName.c_str(), std::strerror(errno));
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
  int err = 0;
  for (std::string_view piece : pieces) {
    size_t done = 0;
    while (!err && done < piece.size()) {
      ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) err = n < 0 ? errno : EIO;
      else done += static_cast<size_t>(n);
    }
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmpl.c_str(), fileName.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tmpl.c_str());
    error = FormatMessage(DunorConst::SCannotWriteFile, fileName.c_str(), std::strerror(err));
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
