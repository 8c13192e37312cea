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
#include "rtl/fd.h"

namespace dunor {

using rtl::Fd;

namespace {

// The file being written, while `fill` runs, so that the hook sees its writes.
const std::string* g_writing = nullptr;

int Fault(FileStep step, const std::string* fileName = g_writing) {
  FileFault* fault = rtl::Seam<FileFault>::Installed();
  return fault && fileName ? fault->At(step, *fileName) : 0;
}

// An exclusive lock on a folder while it lives. Where the file system has no
// such locks (a network share may refuse them on a folder), saves go on
// without, under temporary names of their own (see Place): they are still
// whole, only the check that the target is unchanged is then no longer one
// step with the rename.
// The hook sees the writes to the file while this lives, however it ends.
class Writing {
 public:
  explicit Writing(const std::string& name) { g_writing = &name; }
  ~Writing() { g_writing = nullptr; }
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;
};

class FolderLock {
 public:
  explicit FolderLock(int dir) : dir_(dir) {
    int rc;
    while ((rc = ::flock(dir_, LOCK_EX)) != 0 && errno == EINTR) {}
    held_ = rc == 0;
  }
  ~FolderLock() {
    if (held_) ::flock(dir_, LOCK_UN);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Held() const { return held_; }

 private:
  int dir_;
  bool held_ = false;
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
    temporary = TemporaryOf(name);
  }
  // The fixed temporary name is only safe under the folder's lock.
  void Unlocked() { temporary = "." + name + "." + std::to_string(::getpid()) + ".tmp"; }
  static std::string TemporaryOf(const std::string& name) { return "." + name + ".tmp"; }
};

// The permissions and owners of the file being replaced, or the
// permissions a new file gets.
struct Owner {
  mode_t mode;
  uid_t uid = static_cast<uid_t>(-1);
  gid_t gid = static_cast<gid_t>(-1);
};
Owner OwnerFor(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, 0) == 0) return {static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return {static_cast<mode_t>(0666 & ~mask)};
}

// Gives the new file the old one's owners where this process may (its
// group at least, when it belongs to it), so that another program of the
// cafe running as another user of that group can still read it.
void KeepOwners(int fd, const Owner& owner) {
  if (owner.gid == static_cast<gid_t>(-1) || ::fchown(fd, owner.uid, owner.gid) == 0) return;
  // Best effort: without the right to either, the saver's own owners stay.
  [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), owner.gid);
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

// Under the folder's lock, just before the rename: the target as it is now
// becomes `backup` (a name in the same folder), as a second name for the
// same file where the file system allows it (a save never changes a file in
// place, so the backup stays as it is), else as a flushed copy. 0 when done
// or when there is no target yet, else the errno value; `backup` is then as
// it was and no temporary name is left.
int MakeBackup(int dir, const std::string& name, const std::string& backup) {
  const std::string temporary = Place::TemporaryOf(backup);
  ::unlinkat(dir, temporary.c_str(), 0);
  int err = 0;
  if (::linkat(dir, name.c_str(), dir, temporary.c_str(), 0) != 0) {
    err = errno;
    if (err == ENOENT) return 0;
    Fd from(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (from.get() < 0 || ::fstat(from.get(), &st) != 0) return errno == ENOENT ? 0 : errno;
    Fd to(::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777));
    err = to.get() < 0 ? errno : CopyRange(from.get(), 0, st.st_size, to.get());
    if (!err && ::fsync(to.get()) != 0) err = errno;
    if (err) {
      ::unlinkat(dir, temporary.c_str(), 0);
      return err;
    }
  }
  if (::renameat(dir, temporary.c_str(), dir, backup.c_str()) != 0) err = errno;
  // Also after a rename that succeeded: when the backup already was this
  // same file (a save killed after its backup step), rename does nothing.
  ::unlinkat(dir, temporary.c_str(), 0);
  return err;
}

}  // namespace

std::string TemporaryName(const std::string& fileName) {
  const std::filesystem::path p(fileName);
  return (p.parent_path() / Place::TemporaryOf(p.filename().string())).string();
}

ScopedFileFault::ScopedFileFault(const std::string& fileName, FileStep step, int err)
    : ScopedFileFaultHook([file = rtl::AbsoluteFileName(fileName), step, err](FileStep at, const std::string& name) {
        return at == step && rtl::AbsoluteFileName(name) == file ? err : 0;
      }) {}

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
  const Owner owner = err ? Owner{0} : OwnerFor(dir, place.name);
  if (!err) err = Fault(FileStep::kCreate, &fileName);
  Fd file;
  bool named = false;  // the bytes go to the temporary name itself
  std::optional<FolderLock> lock;
  auto takeLock = [&] {
    lock.emplace(dir);
    if (!lock->Held()) place.Unlocked();
  };
  if (!err) {
    const int unnamed = Fault(FileStep::kUnnamed, &fileName);
    if (unnamed)
      errno = unnamed;
    else
      file.Reset(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, owner.mode));
    if (file.get() < 0 && Unsupported(errno)) {
      takeLock();
      named = true;
      file.Reset(
          ::openat(dir, place.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, owner.mode));
    }
    if (file.get() < 0) err = errno;
  }
  if (err) {
    error = DunorConst::CannotCreateFile(fileName, std::strerror(err));
    return false;
  }
  ::fchmod(file.get(), owner.mode);  // the open's mode went through the umask
  KeepOwners(file.get(), owner);

  {
    const Writing writing(fileName);
    try {
      err = fill(file.get());
    } catch (...) {
      if (named) ::unlinkat(dir, place.temporary.c_str(), 0);
      throw;
    }
  }
  if (err == kFillRefused) {
    // Nothing has the file's name yet: an unnamed file goes with its descriptor.
    if (named) ::unlinkat(dir, place.temporary.c_str(), 0);
    return false;
  }
  if (!err) err = Fault(FileStep::kSync, &fileName);
  if (!err && ::fsync(file.get()) != 0) err = errno;
  bool refused = false;
  bool linked = named;
  std::string failed = fileName;  // the file an error names
  if (!err) {
    if (!lock) takeLock();
    const char* temporary = place.temporary.c_str();
    refused = Replaced(dir, place.name, options);
    // The backup before the link: putting it in place may free the older
    // backup's blocks, which takes long for a big table, and a kill then must
    // not find a linked temporary file.
    if (!refused && options.backup) {
      err = Fault(FileStep::kBackup, &fileName);
      if (!err) err = MakeBackup(dir, place.name, std::filesystem::path(*options.backup).filename().string());
      if (err) failed = *options.backup;
    }
    if (!refused && !err && !named) {
      // Left by a save that was killed between its link and its rename.
      ::unlinkat(dir, temporary, 0);
      err = Fault(FileStep::kLink, &fileName);
      if (!err) err = LinkUnnamed(file.get(), dir, place.temporary);
      linked = !err;
    }
    if (!refused && !err) err = Fault(FileStep::kRename, &fileName);
    if (!refused && !err && ::renameat(dir, temporary, dir, place.name.c_str()) != 0) err = errno;
  }
  if ((err || refused) && linked) ::unlinkat(dir, place.temporary.c_str(), 0);
  if (!err && !refused && options.written) *options.written = rtl::FileIdentity::OfFd(file.get());
  lock.reset();
  file.Reset();
  if (refused) return refuse();
  if (err) {
    error = DunorConst::CannotWriteFile(failed, std::strerror(err));
    return false;
  }
  ::fsync(dir);  // the rename itself, durable
  return true;
}

}  // namespace dunor

namespace dunor {

int WriteAt(int fd, int64_t offset, std::string_view bytes) {
  if (int err = Fault(FileStep::kWrite)) return err;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int SyncData(int fd) {
  if (int err = Fault(FileStep::kSync)) return err;
  return ::fdatasync(fd) == 0 ? 0 : errno;
}

InPlace ChangeFileInPlace(const std::string& fileName, const std::function<int(int fd, const struct stat& st)>& change,
                          std::string& error, const rtl::FileIdentity& expected, rtl::FileIdentity& written) {
  error.clear();
  Place place(fileName);
  int err = place.dir.get() < 0 ? errno : Fault(FileStep::kCreate, &fileName);
  Fd file;
  if (!err) {
    file.Reset(::openat(place.dir.get(), place.name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) err = errno;
  }
  // Not ours to write, or not a plain file: a new file in its place may
  // still be possible; a missing one is for the caller to create. A
  // read-only file system is neither.
  if (err == ENOENT || err == EACCES || err == EPERM || err == ELOOP || err == ETXTBSY) return InPlace::kNotHere;
  if (err) {
    error = DunorConst::CannotCreateFile(fileName, std::strerror(err));
    return InPlace::kFailed;
  }
  struct stat st {};
  // A second name would see the change too; a replacement would not.
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return InPlace::kNotHere;
  const FolderLock lock(place.dir.get());
  const rtl::FileIdentity opened = rtl::FileIdentity::Of(st);
  struct stat named {};
  const bool renamed =
      ::fstatat(place.dir.get(), place.name.c_str(), &named, 0) != 0 || rtl::FileIdentity::Of(named) != opened;
  if (renamed || (expected.Known() && opened != expected)) {
    error = DunorConst::FileReplaced(fileName);
    return InPlace::kReplaced;
  }
  {
    const Writing writing(fileName);
    err = change(file.get(), st);
  }
  if (err == kNotInPlace) return InPlace::kNotHere;
  if (err) {
    // What `change` added goes, and the file keeps the time it had, so
    // that nothing tells this attempt from none.
    if (::ftruncate(file.get(), st.st_size) == 0) {
      const struct timespec times[2] = {st.st_atim, st.st_mtim};
      ::futimens(file.get(), times);
    }
    if (err != kFillRefused) error = DunorConst::CannotWriteFile(fileName, std::strerror(err));
    return InPlace::kFailed;
  }
  written = rtl::FileIdentity::OfFd(file.get());
  return InPlace::kChanged;
}

}  // namespace dunor
