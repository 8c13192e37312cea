// The seam through which tests make table-file writes fail as a full disk,
// a read-only folder or a failing disk would. Every save of a table file
// (the dataset's SaveToFile, the sales journal's append, `dunor` writing a
// table) asks the hook before each step of its write.
//
//   dunor::ScopedFileFault full("zal.d", dunor::FileStep::kWrite, ENOSPC);
//   tZal.SaveToFile("zal.d");   // throws "Cannot write file ...: No space left on device"
//
// Process-wide (rtl::Seam); for tests only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rtl/seam.h"

namespace dunor {

// The steps of a write: a full disk is ENOSPC at kWrite, a read-only folder
// EROFS at kCreate, a failing disk EIO at kSync; kUnnamed failing with
// EOPNOTSUPP stands for a file system that cannot make unnamed files.
enum class FileStep : uint8_t { kCreate, kUnnamed, kWrite, kSync, kLink, kBackup, kRename };

// The service a test installs through rtl::Seam<FileFault>: asked before
// each step of a write to `fileName`, it returns 0, or the errno value that
// step fails with.
class FileFault {
 public:
  virtual ~FileFault() = default;
  virtual int At(FileStep step, const std::string& fileName) = 0;
};

// A fault given as a function, in force while the guard lives.
//
//   dunor::ScopedFileFaultHook fail([&](dunor::FileStep step, const std::string&) {
//     return step == dunor::FileStep::kSync ? EIO : 0;
//   });
using FileFaultHook = std::function<int(FileStep step, const std::string& fileName)>;
class ScopedFileFaultHook : public FileFault {
 public:
  explicit ScopedFileFaultHook(FileFaultHook hook) : hook_(std::move(hook)), use_(*this) {}
  int At(FileStep step, const std::string& fileName) override { return hook_ ? hook_(step, fileName) : 0; }
  // Writes succeed again.
  void Remove() { hook_ = nullptr; }

 private:
  FileFaultHook hook_;
  rtl::Seam<FileFault>::Scoped use_;
};

// The seam for one file while it lives: each write of `fileName` fails at
// `step` with `err` (say kWrite and ENOSPC: a full disk).
class ScopedFileFault : public ScopedFileFaultHook {
 public:
  ScopedFileFault(const std::string& fileName, FileStep step, int err);
};

}  // namespace dunor
