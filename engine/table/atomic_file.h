// Replacing a file so that a crash, a power cut, a full disk or a second
// program never leaves it torn, and never leaves copies of it behind.
//
//   std::string error;
//   rtl::FileIdentity mine = ...;             // as this program last read or wrote it
//   if (!WriteFileAtomically("oper.d", {header, records}, error, {&mine, &mine})) ...;
//   // error: Cannot write file "oper.d": No space left on device
//
// How: the bytes go to an unnamed file in the target's folder (O_TMPFILE),
// which is flushed, linked under the fixed name ".NAME.tmp" and renamed over
// NAME; then the folder is flushed, so the rename survives a power cut. A
// process killed before the link leaves nothing (the kernel frees an unnamed
// file with its last descriptor); killed between link and rename, it leaves
// ".NAME.tmp", which the next save of NAME replaces, so there is never more
// than one such file per table. Link and rename happen under an exclusive
// lock on the folder (flock on the folder itself: no lock file), so two
// programs saving into one folder never take each other's temporary file,
// and the check that the target is still the file this program knew is one
// step with the rename. Where the file system cannot make unnamed files, the
// bytes are written to ".NAME.tmp" directly, under the lock. Where it cannot
// lock a folder (a network share), the temporary name carries the process
// id, so that two programs still never take each other's file.
//
// A backup, when asked for, is made under the same lock once the new file
// is ready and the check has passed: the old file under a second name, just
// before the link and the rename. So a save that fails or is refused leaves
// the backup as it was; only a link or rename that fails at that very step
// (a disk error) leaves the backup already holding the file as it still is.
//
// On any failure the target is as it was, no temporary file is left, and
// `error` names the file and the system's reason.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "DunorFileFault.h"
#include "rtl/file_identity.h"

namespace dunor {

struct AtomicWriteOptions {
  // When given and known: the target must still be this file (or be gone);
  // when another program has replaced it, the write is refused with
  // DunorConst::FileReplaced and nothing is written.
  const rtl::FileIdentity* expected = nullptr;
  // Receives the identity of the file written.
  rtl::FileIdentity* written = nullptr;
  // Set to whether the write was refused because of `expected`.
  bool* replaced = nullptr;
  // When given: the file as it was is kept under this name (in the same
  // folder) as the new one takes its place.
  const std::string* backup = nullptr;
};

// Writes the pieces one after the other as the new content of `fileName`,
// keeping the old file's permissions. False with the reason in `error`.
[[nodiscard]] bool WriteFileAtomically(const std::string& fileName, std::initializer_list<std::string_view> pieces,
                                       std::string& error, AtomicWriteOptions options = {});

// The same with the content written by `fill` into the temporary file's
// descriptor; `fill` returns 0, the errno value of what failed, or
// kFillRefused when it gave up for a reason of its own, which it has put
// into `error` itself (the write then fails and leaves `error` as it is).
inline constexpr int kFillRefused = -1;
[[nodiscard]] bool WriteFileAtomically(const std::string& fileName, const std::function<int(int fd)>& fill,
                                       std::string& error, AtomicWriteOptions options = {});

// For `fill`: all of `bytes`, or `length` bytes of the file `from` starting
// at `offset` (copied by the kernel where it can). 0 or an errno value.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes);
[[nodiscard]] int CopyRange(int from, int64_t offset, int64_t length, int to);

// A file changed where it is instead of replaced: for a table that only
// grows at its end, where writing it anew would cost the whole file. Only
// the caller knows in what order its bytes must reach the disk so that no
// crash leaves a torn file: `change` writes them with WriteAt and flushes
// them with SyncData in that order.
//
// `change` gets the file open for reading and writing, under the folder's
// lock (taken as WriteFileAtomically takes it), once the name is known to
// still name that file and the file to be `expected` (when known). It
// returns 0, an errno value, kFillRefused (its reason put into `error`), or
// kNotInPlace having written nothing. When it fails, it has put back what
// it overwrote within the file's old size; the size and the modification
// time are put back here, so that the file is as it was, its identity too.
enum class InPlace : uint8_t {
  kChanged,   // `written` is the file's identity now
  kReplaced,  // the file is not `expected`: nothing written; `error` says so
  kFailed,    // `error` names the file and the reason; the file is as it was
  kNotHere,   // the file cannot be changed in place (not writable here, or a
              // second name for it); nothing written: replace it instead
};
inline constexpr int kNotInPlace = -2;
[[nodiscard]] InPlace ChangeFileInPlace(const std::string& fileName,
                                        const std::function<int(int fd, const struct stat& st)>& change,
                                        std::string& error, const rtl::FileIdentity& expected,
                                        rtl::FileIdentity& written);

// For `change`: all of `bytes` at `offset`; the file's data flushed to the
// disk (its size too). 0 or an errno value.
[[nodiscard]] int WriteAt(int fd, int64_t offset, std::string_view bytes);
[[nodiscard]] int SyncData(int fd);

// The fixed name of `fileName`'s temporary file: ".NAME.tmp" beside it.
std::string TemporaryName(const std::string& fileName);

}  // namespace dunor
