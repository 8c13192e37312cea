#include "table/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "DunorConst.h"

namespace {

FileFaultHook& Hook() {
  static FileFaultHook hook;
  return hook;
}
// The file being written, while `fill` runs, so that the hook sees its writes.
const std::string* g_writing = nullptr;

int Fault(FileStep step, const std::string* fileName = g_writing) {
  return Hook() && fileName ? Hook()(step, *fileName) : 0;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// An exclusive lock on a folder while it lives. Where the file system has no
// such locks, saves go on without: they are still whole, only two programs
// saving the same table at the same moment are then not kept apart.
class FolderLock {
 public:
  explicit FolderLock(int dir) : dir_(dir) {
    while (::flock(dir_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() { ::flock(dir_, LOCK_UN); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int dir_;
};

// A file's folder, open, and its name within it.
struct Place {
  Fd dir;
  std::string name;
  std::string temporary;

  explicit Place(const std::string& fileName) {
    const std::filesystem::path p(fileName);
    dir.Reset(::open(p.has_parent_path() ? p.parent_path().c_str() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    name = p.filename().string();
    temporary = "." + name + ".tmp";
  }
};

// The permissions of the file being replaced, or those a new file gets.
mode_t ModeFor(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, 0) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// True when the target is no longer the file the caller knew. A target that
// is gone is not: there is nothing of another program's to overwrite.
bool Replaced(int dir, const std::string& name, const AtomicWriteOptions& options) {
  if (!options.expected || !options.expected->Known()) return false;
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, 0) != 0) return false;
  return rtl::FileIdentity::Of(st) != *options.expected;
}

// Gives an unnamed file a name.
int LinkUnnamed(int fd, int dir, const std::string& name) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, path, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  const int err = errno;
  // Without /proc, a process allowed to read every file may link by descriptor.
  if (err == ENOENT && ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return err;
}

bool Unsupported(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

}  // namespace

std::string TemporaryName(const std::string& fileName) {
  const std::filesystem::path p(fileName);
  return (p.parent_path() / ("." + p.filename().string() + ".tmp")).string();
}

void SetFileFaultHook(FileFaultHook hook) { Hook() = std::move(hook); }

ScopedFileFault::ScopedFileFault(const std::string& fileName, FileStep step, int err) {
  SetFileFaultHook([file = rtl::AbsoluteFileName(fileName), step, err](FileStep at, const std::string& name) {
    return at == step && rtl::AbsoluteFileName(name) == file ? err : 0;
  });
}

void ScopedFileFault::Remove() { SetFileFaultHook(nullptr); }

int WriteAll(int fd, std::string_view bytes) {
  if (int err = Fault(FileStep::kWrite)) return err;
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
  if (int err = Fault(FileStep::kWrite)) return err;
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
                         std::string& error, AtomicWriteOptions options) {
  return WriteFileAtomically(
      fileName,
      [&](int fd) {
        for (std::string_view piece : pieces)
          if (int err = WriteAll(fd, piece)) return err;
        return 0;
      },
      error, options);
}

bool WriteFileAtomically(const std::string& fileName, const std::function<int(int fd)>& fill, std::string& error,
                         AtomicWriteOptions options) {
  Place place(fileName);
  int err = place.dir.get() < 0 ? errno : 0;
  if (options.replaced) *options.replaced = false;
  auto refuse = [&] {
    error = DunorConst::FileReplaced(fileName);
    if (options.replaced) *options.replaced = true;
    return false;
  };
  if (!err && Replaced(place.dir.get(), place.name, options)) return refuse();
  const int dir = place.dir.get();
  const char* temporary = place.temporary.c_str();
  const mode_t mode = err ? 0 : ModeFor(dir, place.name);
  if (!err) err = Fault(FileStep::kCreate, &fileName);
  Fd file;
  bool named = false;  // the bytes go to the temporary name itself
  std::optional<FolderLock> lock;
  if (!err) {
    file.Reset(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (file.get() < 0 && Unsupported(errno)) {
      lock.emplace(dir);
      named = true;
      file.Reset(::openat(dir, temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    }
    if (file.get() < 0) err = errno;
  }
  if (err) {
    error = DunorConst::CannotCreateFile(fileName, std::strerror(err));
    return false;
  }
  ::fchmod(file.get(), mode);  // the open's mode went through the umask

  g_writing = &fileName;
  err = fill(file.get());
  g_writing = nullptr;
  if (!err) err = Fault(FileStep::kSync, &fileName);
  if (!err && ::fsync(file.get()) != 0) err = errno;
  bool refused = false;
  bool linked = named;
  if (!err) {
    if (!lock) lock.emplace(dir);
    refused = Replaced(dir, place.name, options);
    if (!refused && !named) {
      // Left by a save that was killed between its link and its rename.
      ::unlinkat(dir, temporary, 0);
      err = Fault(FileStep::kLink, &fileName);
      if (!err) err = LinkUnnamed(file.get(), dir, place.temporary);
      linked = !err;
    }
    if (!refused && !err) err = Fault(FileStep::kRename, &fileName);
    if (!refused && !err && ::renameat(dir, temporary, dir, place.name.c_str()) != 0) err = errno;
  }
  if ((err || refused) && linked) ::unlinkat(dir, temporary, 0);
  if (!err && !refused && options.written) *options.written = rtl::FileIdentity::OfFd(file.get());
  lock.reset();
  file.Reset();
  if (refused) return refuse();
  if (err) {
    error = DunorConst::CannotWriteFile(fileName, std::strerror(err));
    return false;
  }
  ::fsync(dir);  // the rename itself, durable
  return true;
}

bool BackupFile(const std::string& fileName, const std::string& backupName) {
  Place place(backupName);
  const int dir = place.dir.get();
  if (dir < 0) return false;
  {
    FolderLock lock(dir);
    ::unlinkat(dir, place.temporary.c_str(), 0);
    if (::linkat(AT_FDCWD, fileName.c_str(), dir, place.temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      const bool ok = ::renameat(dir, place.temporary.c_str(), dir, place.name.c_str()) == 0;
      // Also after a rename that succeeded: when the backup already was this
      // same file (a save killed after its backup step), rename does nothing.
      ::unlinkat(dir, place.temporary.c_str(), 0);
      if (ok) ::fsync(dir);
      return ok;
    }
    if (errno == ENOENT) return false;
  }
  // No second names on this file system: a copy, written whole.
  Fd from(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (from.get() < 0 || ::fstat(from.get(), &st) != 0) return false;
  std::string error;
  return WriteFileAtomically(
      backupName, [&](int out) { return CopyRange(from.get(), 0, st.st_size, out); }, error);
}
