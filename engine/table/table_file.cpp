// Table files without their records in memory (DunorFile.h): the header
// read alone, the check of a file's records, the append in writer form.
#include "table/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "DunorConst.h"
#include "DunorFile.h"
#include "rtl/fd.h"
#include "rtl/memory_stream.h"
#include "table/atomic_file.h"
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

// True when the file open in `file` is in writer form with at least `keep`
// records; `scan` says where its parts are.
bool InWriterForm(const rtl::Fd& file, int32_t keep, ImageScan& scan) {
  return file && ScanWriterFormFile(file.get(), keep, scan);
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

bool ScanTableFile(const std::string& fileName, int32_t keep, TableFileScan& out) {
  const rtl::Fd file = rtl::Fd::OpenForReading(fileName);
  ImageScan scan;
  out = {};
  if (InWriterForm(file, keep, scan)) {
    out.Identity = rtl::FileIdentity::OfFd(file.get());
    out.RecordCount = scan.RecordCount;
    out.RecordsStart = scan.RecordsStart;
    return true;
  }
  out.Identity = rtl::FileIdentity::OfPath(fileName);
  return false;
}

bool EndsWithRecords(const std::string& fileName, int32_t keep, TDunorCursor& records) {
  // The records as the writer writes them.
  rtl::TMemoryStream image;
  std::string error;
  ImageScan added;
  if (records.WriteTable(image, error) < 0 || !ScanWriterForm(View(image), 0, added)) return false;
  const std::string_view tail = View(image, added.RecordsStart);
  const int32_t n = added.RecordCount;
  if (n == 0 || n > keep) return false;
  const rtl::Fd file = rtl::Fd::OpenForReading(fileName);
  ImageScan all, before;
  // Whole records: the last `n` of the first `keep` start where the others end.
  if (!InWriterForm(file, keep, all) || !ScanWriterFormFile(file.get(), keep - n, before) ||
      all.KeepEnd - before.KeepEnd != static_cast<int64_t>(tail.size()))
    return false;
  return ReadAt(file.get(), before.KeepEnd, tail.size()) == tail;
}

AppendResult AppendInWriterForm(const std::string& fileName, int32_t keep, TDunorCursor& records,
                                const rtl::FileIdentity& expected, rtl::FileIdentity& written, std::string& error) {
  error.clear();
  const rtl::Fd file = rtl::Fd::OpenForReading(fileName);
  ImageScan scan;
  if (!InWriterForm(file, keep, scan)) return AppendResult::kNotWriterForm;
  const rtl::FileIdentity now = rtl::FileIdentity::OfFd(file.get());
  if (expected.Known() && now.Known() && now != expected) {
    error = DunorConst::FileReplaced(fileName);
    return AppendResult::kReplaced;
  }
  // The new records as the writer writes them, behind the same header.
  rtl::TMemoryStream image;
  if (records.WriteTable(image, error) < 0) return AppendResult::kFailed;
  ImageScan added;
  std::string head = ReadAt(file.get(), 0, static_cast<size_t>(scan.RecordsStart));
  constexpr size_t kCountsAtPlain = CountsAt(false);
  constexpr size_t kFieldsAt = kCountsAtPlain + kFieldCountAt;
  if (!ScanWriterForm(View(image), 0, added) || added.RecordsStart != scan.RecordsStart ||
      head.size() != static_cast<size_t>(scan.RecordsStart) ||
      View(image).substr(kFieldsAt, static_cast<size_t>(added.RecordsStart) - kFieldsAt) !=
          std::string_view(head).substr(kFieldsAt))
    return AppendResult::kNotWriterForm;
  auto* h = reinterpret_cast<uint8_t*>(head.data());
  Store<int32_t>(h + kLengthAt, static_cast<int32_t>(scan.KeepEnd + (image.Size() - added.RecordsStart)));
  Store<int32_t>(h + kCountsAtPlain + kRecordCountAt, keep + added.RecordCount);
  bool replaced = false;
  const bool ok = WriteFileAtomically(
      fileName,
      [&](int out) {
        if (int err = WriteAll(out, head)) return err;
        if (int err = CopyRange(file.get(), scan.RecordsStart, scan.KeepEnd - scan.RecordsStart, out)) return err;
        return WriteAll(out, View(image, added.RecordsStart));
      },
      error, {&expected, &written, &replaced});
  if (replaced) return AppendResult::kReplaced;
  return ok ? AppendResult::kAppended : AppendResult::kFailed;
}

}  // namespace dunor
