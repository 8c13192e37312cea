#include "instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

InstanceLock::InstanceLock(std::string_view name, const std::filesystem::path& folder)
    : path_((folder / (std::string(name) + ".lock")).string()) {}

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::Acquire() {
  if (fd_ >= 0) return true;
  // Read-only is enough for flock and works on a write-protected lock file.
  // Close-on-exec: a program this one starts must not keep the lock alive
  // after this process has ended.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    error_ = errno;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  error_ = 0;
  return true;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  // Closing the only descriptor of this open file drops the lock.
  ::close(fd_);
  fd_ = -1;
}
