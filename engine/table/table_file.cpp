// Table files without their records in memory (DunorFile.h): the header
// read alone, the check of a file's records, the append in writer form.
#include "table/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "DunorConst.h"
#include "DunorFile.h"
#include "rtl/fd.h"
#include "rtl/memory_stream.h"
#include "table/atomic_file.h"
#include "table/records_stamp.h"
#include "table/slot_access.h"
#include "table/table_image.h"
#include "table/table_scan.h"

namespace dunor {

using namespace table_image;

namespace {

// An error image is small; a longer one is cut here, which keeps its text.
constexpr size_t kMaxErrorImage = size_t{1} << 20;

// `n` bytes of the file from `offset` (fewer when it is shorter).
std::string ReadAt(int fd, int64_t offset, size_t n) {
  std::string bytes(n, '\0');
  size_t done = 0;
  while (done < n) {
    const ssize_t got =
        ::pread(fd, bytes.data() + done, n - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

std::string_view View(const rtl::TMemoryStream& s, int64_t from = 0) {
  return {reinterpret_cast<const char*>(s.Memory()) + from, static_cast<size_t>(s.Size() - from)};
}

}  // namespace

bool ReadHeaderImage(const std::string& fileName, std::string& image, int32_t& recordCount,
                     rtl::FileIdentity& identity) {
  const rtl::Fd file = rtl::Fd::OpenForReading(fileName);
  struct stat st {};
  if (!file || ::fstat(file.get(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  identity = rtl::FileIdentity::Of(st);
  recordCount = 0;
  image = ReadAt(file.get(), 0, kKindAt + 1);
  if (image.size() < kKindAt + 1) return true;  // the reader says what is short
  const auto kind = static_cast<uint8_t>(image[kKindAt]);
  if (kind == kErrorKind) {
    image = ReadAt(file.get(), 0, std::min(static_cast<size_t>(st.st_size), kMaxErrorImage));
    return true;
  }
  const size_t countsAt = CountsAt(kind == kProtectedKind);
  image = ReadAt(file.get(), 0, countsAt + kCountsSize);
  if (image.size() < countsAt + kCountsSize) return true;
  auto* counts = reinterpret_cast<uint8_t*>(image.data()) + countsAt;
  const int32_t length = Load<int32_t>(counts + kSectionLengthAt);
  if (length > 0 && length < kMaxSectionLength) {
    image = ReadAt(file.get(), 0, countsAt + kCountsSize + static_cast<size_t>(length));
    counts = reinterpret_cast<uint8_t*>(image.data()) + countsAt;
  }
  recordCount = std::max(Load<int32_t>(counts + kRecordCountAt), 0);
  Store<int32_t>(counts + kRecordCountAt, 0);
  return true;
}

namespace {

// Where the records of a file in writer form are.
struct Located {
  std::string head;     // the header and the field section
  ImageScan scan;       // KeepEnd: after the first `keep` records
  RecordsStamp layout;  // what the stamp said, or what reading the records found
};

// The header and field section of the plain file open on `fd`; empty when
// they cannot be whole.
std::string ReadHead(int fd) {
  constexpr size_t kHeader = CountsAt(false) + kCountsSize;
  std::string head = ReadAt(fd, 0, kHeader);
  if (head.size() < kHeader) return {};
  const int32_t length =
      Load<int32_t>(reinterpret_cast<const uint8_t*>(head.data()) + CountsAt(false) + kSectionLengthAt);
  if (length < 0 || length >= kMaxSectionLength) return {};
  head = ReadAt(fd, 0, kHeader + static_cast<size_t>(length));
  return head.size() == kHeader + static_cast<size_t>(length) ? head : std::string();
}

// True when the file open on `fd` (as `st` describes it) is in writer form
// with at least `keep` records. The file's stamp, when it holds, says so
// without reading the records; otherwise every record is read, and the file
// is stamped for the next time.
bool Locate(int fd, const struct stat& st, int32_t keep, Located& out) {
  out.head = ReadHead(fd);
  if (out.head.empty() || !ScanWriterFormHeader(out.head, out.scan)) return false;
  RecordsStamp stamp;
  const bool stamped =
      ReadRecordsStamp(fd, st, stamp) && stamp.Count == out.scan.RecordCount && stamp.Start == out.scan.RecordsStart;
  if (stamped) {
    if (keep > stamp.Count) return false;
    out.layout = stamp;
    out.scan.RecordsEnd = stamp.End;
    const int64_t known = keep == stamp.Count       ? stamp.End
                          : keep == stamp.LastCount ? stamp.LastStart
                          : keep == 0               ? stamp.Start
                                                    : -1;
    if (known >= 0) {
      out.scan.KeepEnd = known;
      return true;
    }
  }
  // Where the first `keep` records end is known only by reading them.
  if (!ScanWriterFormFile(fd, keep, out.scan)) return false;
  if (stamped) return true;
  out.layout = {};
  out.layout.Count = out.scan.RecordCount;
  out.layout.Start = out.scan.RecordsStart;
  out.layout.End = out.scan.RecordsEnd;
  // Only what was read through unchanged.
  if (rtl::FileIdentity::OfFd(fd) == rtl::FileIdentity::Of(st)) WriteRecordsStamp(fd, out.layout);
  return true;
}

// The first bytes of the header of `head` with another record count and
// total length: all that changes when records are added or taken away.
constexpr size_t kCountEnd = CountsAt(false) + kRecordCountAt + 4;
std::string CountsHeader(const std::string& head, int32_t count, int64_t length) {
  std::string bytes = head.substr(0, kCountEnd);
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  Store<int32_t>(p + kLengthAt, static_cast<int32_t>(length));
  Store<int32_t>(p + CountsAt(false) + kRecordCountAt, count);
  return bytes;
}

// After a failure past the header's change: the old header back, straight
// to the disk (not through the fault seam, which would refuse again).
int PutHeaderBack(int fd, const std::string& head, int err) {
  if (::pwrite(fd, head.data(), kCountEnd, 0) == static_cast<ssize_t>(kCountEnd)) ::fdatasync(fd);
  return err;
}

// The file grown in place by `tail` (the writer's bytes for `added` more
// records) behind its `count` records. The order is what makes it safe: the
// new records are written behind the old ones and flushed while the header
// still counts only the old ones, so that a reader, a kill or a power cut
// finds the table as it was (the bytes behind its last record are never
// read). Only then the header takes the new count, in one write of nine
// bytes within the file's first sector, which the disk writes whole; that
// write, flushed, makes it the new table.
int GrowInPlace(int fd, const struct stat& st, const Located& file, std::string_view tail, int32_t added) {
  const int64_t at = file.scan.KeepEnd;
  const int64_t end = at + static_cast<int64_t>(tail.size());
  if (int err = WriteAt(fd, at, tail)) return err;
  // Bytes behind the records, left by a grow that was cut short.
  if (st.st_size > end && ::ftruncate(fd, end) != 0) return errno;
  if (int err = SyncData(fd)) return err;
  const int32_t count = file.scan.RecordCount + added;
  if (int err = WriteAt(fd, 0, CountsHeader(file.head, count, end))) return PutHeaderBack(fd, file.head, err);
  if (int err = SyncData(fd)) return PutHeaderBack(fd, file.head, err);
  RecordsStamp layout = file.layout;
  layout.Count = count;
  layout.End = end;
  layout.LastCount = file.scan.RecordCount;
  layout.LastStart = at;
  WriteRecordsStamp(fd, layout);
  return 0;
}

// The file cut back in place to its first `keep` records: the header first,
// flushed, from which moment the file reads as the shorter table whatever
// becomes of the bytes behind; then those bytes go.
int ShrinkInPlace(int fd, const struct stat& st, const Located& file, int32_t keep) {
  const int64_t end = file.scan.KeepEnd;
  if (keep < file.scan.RecordCount) {
    if (int err = WriteAt(fd, 0, CountsHeader(file.head, keep, end))) return PutHeaderBack(fd, file.head, err);
    if (int err = SyncData(fd)) return PutHeaderBack(fd, file.head, err);
  }
  // Not reading them, nobody misses the bytes if this fails.
  if (st.st_size > end && ::ftruncate(fd, end) == 0) ::fdatasync(fd);
  RecordsStamp layout = file.layout;
  layout.Count = keep;
  layout.End = end;
  if (layout.LastCount > keep) layout.LastCount = -1;
  WriteRecordsStamp(fd, layout);
  return 0;
}

// The first `keep` records' bytes of the old file behind a header counting
// them and the `added` records of `tail`, written as a new file in place of
// the old one (WriteFileAtomically), stamped.
AppendResult AppendByCopy(const std::string& fileName, int32_t keep, std::string_view tail, int32_t added,
                          const std::function<bool(const std::string& head)>& sameFields,
                          const rtl::FileIdentity& expected, rtl::FileIdentity& written, std::string& error) {
  const rtl::Fd file = rtl::Fd::OpenForReading(fileName);
  struct stat st {};
  Located old;
  if (!file || ::fstat(file.get(), &st) != 0 || !Locate(file.get(), st, keep, old) || !sameFields(old.head))
    return AppendResult::kNotWriterForm;
  if (expected.Known() && rtl::FileIdentity::Of(st) != expected) {
    error = DunorConst::FileReplaced(fileName);
    return AppendResult::kReplaced;
  }
  const int64_t end = old.scan.KeepEnd + static_cast<int64_t>(tail.size());
  const int32_t count = keep + added;
  bool replaced = false;
  const bool ok = WriteFileAtomically(
      fileName,
      [&](int out) {
        if (int err = WriteAll(out, CountsHeader(old.head, count, end) + old.head.substr(kCountEnd))) return err;
        if (int err = CopyRange(file.get(), old.scan.RecordsStart, old.scan.KeepEnd - old.scan.RecordsStart, out))
          return err;
        if (int err = WriteAll(out, tail)) return err;
        WriteRecordsStamp(out, {.Count = count,
                                .Start = old.scan.RecordsStart,
                                .End = end,
                                .LastCount = keep,
                                .LastStart = old.scan.KeepEnd});
        return 0;
      },
      error, {&expected, &written, &replaced});
  if (replaced) return AppendResult::kReplaced;
  return ok ? AppendResult::kAppended : AppendResult::kFailed;
}

// The writer's bytes for the records of `records`, and how many.
bool RecordsImage(TDunorCursor& records, rtl::TMemoryStream& image, ImageScan& added, std::string& error) {
  return records.WriteTable(image, error) >= 0 && ScanWriterForm(View(image), 0, added);
}

}  // namespace

bool ScanTableFile(const std::string& fileName, int32_t keep, TableFileScan& out) {
  const rtl::Fd file = rtl::Fd::OpenForReading(fileName);
  struct stat st {};
  Located located;
  out = {};
  if (file && ::fstat(file.get(), &st) == 0 && Locate(file.get(), st, keep, located)) {
    out.Identity = rtl::FileIdentity::Of(st);
    out.RecordCount = located.scan.RecordCount;
    out.RecordsStart = located.scan.RecordsStart;
    return true;
  }
  out.Identity = rtl::FileIdentity::OfPath(fileName);
  return false;
}

bool EndsWithRecords(const std::string& fileName, int32_t keep, TDunorCursor& records) {
  rtl::TMemoryStream image;
  std::string error;
  ImageScan added;
  if (!RecordsImage(records, image, added, error)) return false;
  const std::string_view tail = View(image, added.RecordsStart);
  const int32_t n = added.RecordCount;
  if (n == 0 || n > keep) return false;
  const rtl::Fd file = rtl::Fd::OpenForReading(fileName);
  struct stat st {};
  Located located;
  if (!file || ::fstat(file.get(), &st) != 0 || !Locate(file.get(), st, keep, located)) return false;
  const int64_t end = located.scan.KeepEnd;
  const int64_t from = end - static_cast<int64_t>(tail.size());
  if (from < located.scan.RecordsStart || ReadAt(file.get(), from, tail.size()) != tail) return false;
  // The bytes are the same; they are those records only if one begins where
  // they do.
  if (keep == located.layout.Count && located.layout.LastCount == keep - n) return located.layout.LastStart == from;
  ImageScan before;
  return ScanWriterFormFile(file.get(), keep - n, before) && before.KeepEnd == from;
}

AppendResult AppendInWriterForm(const std::string& fileName, int32_t keep, TDunorCursor& records,
                                const rtl::FileIdentity& expected, rtl::FileIdentity& written, std::string& error) {
  error.clear();
  // The new records as the writer writes them, behind the same header.
  rtl::TMemoryStream image;
  ImageScan added;
  if (!RecordsImage(records, image, added, error))
    return error.empty() ? AppendResult::kNotWriterForm : AppendResult::kFailed;
  const std::string_view tail = View(image, added.RecordsStart);
  constexpr size_t kFieldsAt = CountsAt(false) + kFieldCountAt;
  auto sameFields = [&](const std::string& head) {
    return head.size() == static_cast<size_t>(added.RecordsStart) &&
           View(image).substr(kFieldsAt, head.size() - kFieldsAt) == std::string_view(head).substr(kFieldsAt);
  };
  bool notWriterForm = false;
  const InPlace result = ChangeFileInPlace(
      fileName,
      [&](int fd, const struct stat& st) {
        Located located;
        if (!Locate(fd, st, keep, located) || !sameFields(located.head)) {
          notWriterForm = true;
          return kNotInPlace;
        }
        // Records taken back and others added in one go: no order of
        // writes in place keeps the file whole, a new file does.
        if (keep < located.scan.RecordCount && !tail.empty()) return kNotInPlace;
        return tail.empty() ? ShrinkInPlace(fd, st, located, keep)
                            : GrowInPlace(fd, st, located, tail, added.RecordCount);
      },
      error, expected, written);
  switch (result) {
    case InPlace::kChanged: return AppendResult::kAppended;
    case InPlace::kReplaced: return AppendResult::kReplaced;
    case InPlace::kFailed: return AppendResult::kFailed;
    case InPlace::kNotHere: break;
  }
  if (notWriterForm) return AppendResult::kNotWriterForm;
  return AppendByCopy(fileName, keep, tail, added.RecordCount, sameFields, expected, written, error);
}

bool WriteWholeFile(const std::string& fileName, std::string_view bytes, std::string& error) {
  return WriteFileAtomically(fileName, {bytes}, error);
}

}  // namespace dunor
