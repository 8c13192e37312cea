// Replacing a file so that a crash, a power cut or a full disk never leaves
// it torn: the bytes go to a temporary file beside the target, which is
// flushed and then renamed over the target; the folder is flushed too, so
// the rename itself survives a power cut. On any failure the target is as
// it was and the temporary file is gone.
//
//   std::string error;
//   if (!WriteFileAtomically("oper.d", {header, records}, error)) ...;
//   // error: Cannot write file "oper.d": No space left on device
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// Writes the pieces one after the other as the new content of `fileName`,
// keeping the old file's permissions. False with the reason in `error`.
bool WriteFileAtomically(const std::string& fileName, std::initializer_list<std::string_view> pieces,
                         std::string& error);

// The same with the content written by `fill` into the temporary file's
// descriptor; `fill` returns 0, or the errno value of what failed.
bool WriteFileAtomically(const std::string& fileName, const std::function<int(int fd)>& fill, std::string& error);

// For `fill`: all of `bytes`, or `length` bytes of the file `from` starting
// at `offset` (copied by the kernel where it can). 0 or an errno value.
int WriteAll(int fd, std::string_view bytes);
int CopyRange(int from, int64_t offset, int64_t length, int to);
