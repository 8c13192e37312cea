// Which file a name stood for when it was read or written: the device and
// inode, the size and the modification time. A file replaced by another
// program (written anew and renamed over the name, or rewritten in place)
// no longer has the identity remembered for it; nothing in the file is
// changed to tell.
//
//   rtl::FileIdentity read = rtl::FileIdentity::OfPath("zal.d");
//   ...
//   if (rtl::FileIdentity::OfPath("zal.d") != read) ...  // someone else wrote it
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace rtl {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;

  // No file (a name that did not exist, or identity not known).
  bool Known() const { return inode != 0; }
  bool operator==(const FileIdentity&) const = default;

  static FileIdentity Of(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }
  // The file open on `fd`, or the file a name stands for; unknown when there
  // is none.
  static FileIdentity OfFd(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? Of(st) : FileIdentity{};
  }
  static FileIdentity OfPath(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? Of(st) : FileIdentity{};
  }
};

// One spelling of a file's name, so that "zal.d" and "./zal.d" are one file.
inline std::string AbsoluteFileName(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(name, ec);
  return ec ? name : p.lexically_normal().string();
}

}  // namespace rtl
