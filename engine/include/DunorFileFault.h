// The seam through which tests make table-file writes fail as a full disk,
// a read-only folder or a failing disk would. Every save of a table file
// (the dataset's SaveToFile, the sales journal's append, `dunor` writing a
// table) asks the hook before each step of its write.
//
//   dunor::ScopedFileFault full("zal.d", dunor::FileStep::kWrite, ENOSPC);
//   tZal.SaveToFile("zal.d");   // throws "Cannot write file ...: No space left on device"
//
// Process-wide; for tests only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dunor {

// The steps of a write: a full disk is ENOSPC at kWrite, a read-only folder
// EROFS at kCreate, a failing disk EIO at kSync; kUnnamed failing with
// EOPNOTSUPP stands for a file system that cannot make unnamed files. The
// hook is asked before each step of a write to `fileName` and returns 0, or
// the errno value that step fails with. An empty hook removes it.
enum class FileStep : uint8_t { kCreate, kUnnamed, kWrite, kSync, kLink, kBackup, kRename };
using FileFaultHook = std::function<int(FileStep step, const std::string& fileName)>;
void SetFileFaultHook(FileFaultHook hook);

// The seam for one file while it lives: each write of `fileName` fails at
// `step` with `err` (say kWrite and ENOSPC: a full disk).
class ScopedFileFault {
 public:
  ScopedFileFault(const std::string& fileName, FileStep step, int err);
  ~ScopedFileFault() { Remove(); }
  ScopedFileFault(const ScopedFileFault&) = delete;
  ScopedFileFault& operator=(const ScopedFileFault&) = delete;
  // Writes succeed again.
  void Remove();
};

}  // namespace dunor
