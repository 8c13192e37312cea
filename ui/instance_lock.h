// One running copy per folder of tables: an exclusive advisory lock (flock)
// on the file `<name>.lock` in the working folder. The operating system drops
// the lock when the holding process ends, however it ends, so a crash never
// leaves a stale lock behind.
//
//   InstanceLock lock("Davudoru");
//   if (!lock.Acquire()) { Dialogs().Message("Программа уже запущена"); return 1; }
//   ... run; the lock is held while `lock` lives ...
//
// The lock file stays on disk: deleting it on exit would let a starting
// process lock a file that is already unlinked while a third one creates a
// new file, and both would run.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class InstanceLock {
 public:
  // Takes nothing yet; `folder` is where the lock file lives.
  explicit InstanceLock(std::string_view name, const std::filesystem::path& folder = std::filesystem::path("."));
  // Releases the lock if held.
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Creates the lock file if needed and locks it without waiting. True when
  // this object holds the lock (also when it already did); false when another
  // holder has it (Error() is EWOULDBLOCK) or the file cannot be opened
  // (Error() is the errno of open). Another InstanceLock object of the same
  // process counts as another holder. Safe to call in a forked child: it
  // only calls open, flock and close.
  bool Acquire();
  void Release();
  bool Held() const { return fd_ >= 0; }
  int Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  int error_ = 0;
};
