/*
 * Keeps a RecordsStamp beside a file as an extended attribute of text: a version word, then eight
 * decimal numbers separated by blanks. WriteRecordsStamp fills in the size and modification time
 * from fstat when it writes. ReadRecordsStamp gives the stamp back only if those two still match
 * the stat the caller passes, and the positions describe a layout some file could have.
 */
#include "table/records_stamp.h"

#include <sys/xattr.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace dunor {

namespace {

// The attribute and its first word: a stamp of another layout is none.
constexpr const char* kAttribute = "user.dunor.records";
constexpr std::string_view kVersion = "1";

// Nanoseconds since the epoch, so 2 s and 5 ns give 2000000005.
int64_t ModifiedNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The next decimal number of `text`, after blanks.
template <typename T>
bool Next(std::string_view& text, T& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

}  // namespace

bool ReadRecordsStamp(int fd, const struct stat& st, RecordsStamp& out) {
  char buf[256];
  // A missing attribute, a file system without them, or a value over 256 bytes all end here with
  // no stamp.
  const ssize_t n = ::fgetxattr(fd, kAttribute, buf, sizeof buf);
  if (n <= 0) return false;
  std::string_view text(buf, static_cast<size_t>(n));
  if (text.substr(0, kVersion.size() + 1) != std::string(kVersion) + " ") return false;
  // Only the version goes; Next skips the blank that follows it.
  text.remove_prefix(kVersion.size());
  RecordsStamp s;
  // Any trailing byte rejects the stamp, so the text must hold exactly seven numbers after the
  // version.
  if (!Next(text, s.Size) || !Next(text, s.ModifiedNs) || !Next(text, s.Count) || !Next(text, s.Start) ||
      !Next(text, s.End) || !Next(text, s.LastCount) || !Next(text, s.LastStart) || !text.empty())
    return false;
  // Stale, or not a layout any file can have.
  if (s.Size != st.st_size || s.ModifiedNs != ModifiedNs(st) || s.Count < 0 || s.Start <= 0 || s.End < s.Start ||
      s.End > s.Size || s.LastCount < -1 || s.LastCount > s.Count ||
      (s.LastCount >= 0 && (s.LastStart < s.Start || s.LastStart > s.End)))
    return false;
  out = s;
  return true;
}

void WriteRecordsStamp(int fd, RecordsStamp stamp) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  // The caller's Size and ModifiedNs are replaced by the file as it is now; setting an attribute
  // changes the inode's change time, not its modification time, so the stamp stays current.
  stamp.Size = st.st_size;
  stamp.ModifiedNs = ModifiedNs(st);
  char text[256];
  const int n = std::snprintf(text, sizeof text, "%s %lld %lld %d %lld %lld %d %lld", std::string(kVersion).c_str(),
                              static_cast<long long>(stamp.Size), static_cast<long long>(stamp.ModifiedNs), stamp.Count,
                              static_cast<long long>(stamp.Start), static_cast<long long>(stamp.End), stamp.LastCount,
                              static_cast<long long>(stamp.LastStart));
  // A text that would not fit is not stored at all, so no cut stamp is ever written.
  if (n > 0 && static_cast<size_t>(n) < sizeof text) ::fsetxattr(fd, kAttribute, text, static_cast<size_t>(n), 0);
}

}  // namespace dunor
