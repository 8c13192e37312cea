#include "sales_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "rtl/memory_stream.h"
#include "save_table.h"
#include "table/atomic_file.h"
#include "table/slot_access.h"
#include "table/table_scan.h"

namespace {

// `n` bytes of a file from `offset` (fewer when it is shorter).
std::string ReadAt(int fd, int64_t offset, size_t n) {
  std::string bytes(n, '\0');
  size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(fd, bytes.data() + done, n - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

std::string ReadPrefix(int fd, size_t n) { return ReadAt(fd, 0, n); }

struct Closer {
  int fd;
  ~Closer() { ::close(fd); }
};

std::string_view View(const rtl::TMemoryStream& s, int64_t from = 0, int64_t to = -1) {
  if (to < 0) to = s.Size();
  return {reinterpret_cast<const char*>(s.Memory()) + from, static_cast<size_t>(to - from)};
}

// Copies every field of the current record of `from` into a new record of
// `to`; both have the same fields.
void CopyRecord(const TDataSet& from, TDataSet& to) {
  to.Append();
  try {
    for (size_t i = 0; i < from.Fields().size(); ++i) to.Fields()[i]->SetValue(from.Fields()[i]->Value());
    to.Post();
  } catch (...) {
    to.Cancel();
    throw;
  }
}

}  // namespace

void SalesJournal::Open() {
  const std::string& file = table_.TableName();
  struct stat st {};
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    table_.DatabaseError(DunorConst::ErrorOpeningFile(file));
  }
  // Length, kind, for a protected file its key block, record count, field
  // count and section length; then the section. An error image is small and
  // read whole, so that its text is the message.
  std::string head = ReadPrefix(fd, 5);
  const bool isProtected = head.size() == 5 && head[4] == 'P';
  const size_t countAt = isProtected ? 45 : 5;
  if (head.size() == 5 && head[4] == 'E') {
    head = ReadPrefix(fd, std::min<size_t>(static_cast<size_t>(st.st_size), size_t{1} << 20));
  } else {
    head = ReadPrefix(fd, countAt + 12);
    if (head.size() == countAt + 12) {
      const int32_t length = Load<int32_t>(reinterpret_cast<const uint8_t*>(head.data()) + countAt + 8);
      if (length > 0 && length < 100000) head = ReadPrefix(fd, countAt + 12 + static_cast<size_t>(length));
    }
  }
  identity_ = rtl::FileIdentity::Of(st);
  ::close(fd);
  records_ = 0;
  if (head.size() >= countAt + 4 && head[4] != 'E') {
    auto* count = reinterpret_cast<uint8_t*>(head.data()) + countAt;
    records_ = std::max(Load<int32_t>(count), 0);
    // Read as a table of no records: the reader checks the header and the
    // fields exactly as it would for the whole file.
    Store<int32_t>(count, 0);
  }
  rtl::TMemoryStream stream(std::vector<uint8_t>(head.begin(), head.end()));
  const TDunorLoadMode mode = table_.LoadMode();
  table_.SetLoadMode(lmStream);
  table_.LoadingStream = &stream;
  try {
    table_.Open();
  } catch (...) {
    table_.LoadingStream = nullptr;
    table_.SetLoadMode(mode);
    throw;
  }
  table_.LoadingStream = nullptr;
}

void SalesJournal::Check(const std::string& consequence) {
  ImageScan scan;
  if (const int fd = ScanFile(scan); fd >= 0) {
    const rtl::FileIdentity now = rtl::FileIdentity::OfFd(fd);
    ::close(fd);
    CheckIdentity(now, consequence);
    return;
  }
  CheckIdentity(rtl::FileIdentity::OfPath(FileName()), consequence);
  // Not in the writer's form, or not there at all: the reader says why.
  TDunorTable whole(table_.Name);
  whole.SetTableName(FileName());
  whole.Open();
}

void SalesJournal::CheckIdentity(const rtl::FileIdentity& now, const std::string& consequence) const {
  if (identity_.Known() && now.Known() && now != identity_)
    throw ESaveFailed(FileName(), FileReplacedMessage(FileName(), consequence));
}

int SalesJournal::ScanFile(ImageScan& scan) const {
  int fd = ::open(FileName().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  bool writerForm = false;
  try {
    writerForm = ScanWriterFormFile(fd, records_, scan);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (writerForm) return fd;
  ::close(fd);
  return -1;
}

void SalesJournal::Append(const std::vector<waiter::LineValues>& lines, const std::string& consequence) {
  try {
    for (const waiter::LineValues& line : lines) waiter::AppendLine(table_, line);
    Write(consequence);
  } catch (const EFileReplaced&) {
    table_.EmptyTable();
    throw ESaveFailed(FileName(), FileReplacedMessage(FileName(), consequence));
  } catch (const EDatabaseError& e) {
    table_.EmptyTable();
    throw ESaveFailed(FileName(), SaveFailedMessage(table_.Name, FileName(), e.what(), consequence));
  } catch (...) {
    table_.EmptyTable();
    throw;
  }
  records_ += static_cast<int32_t>(lines.size());
  table_.EmptyTable();
}

bool SalesJournal::EndsWith(const std::vector<waiter::LineValues>& lines) {
  const auto n = static_cast<int32_t>(lines.size());
  if (n == 0 || n > records_) return false;
  // The lines as the writer writes them.
  std::string tail;
  try {
    for (const waiter::LineValues& line : lines) waiter::AppendLine(table_, line);
    rtl::TMemoryStream image;
    std::string error;
    ImageScan added;
    if (table_.Cursor()->WriteTable(image, error) >= 0 && ScanWriterForm(View(image), 0, added))
      tail = View(image, added.RecordsStart);
  } catch (...) {
    table_.EmptyTable();
    throw;
  }
  table_.EmptyTable();
  if (tail.empty()) return false;
  ImageScan all, before;
  const int fd = ScanFile(all);
  if (fd < 0) return false;
  const Closer closer{fd};
  // Whole records: the last `n` of the file start where the others end.
  if (!ScanWriterFormFile(fd, records_ - n, before) ||
      all.KeepEnd - before.KeepEnd != static_cast<int64_t>(tail.size()))
    return false;
  return ReadAt(fd, before.KeepEnd, tail.size()) == tail;
}

void SalesJournal::Rewind(int32_t count) { records_ = std::clamp(count, 0, records_); }

void SalesJournal::Write(const std::string& consequence) {
  if (WriteWriterForm(consequence)) {
    lastWrite_ = Way::CopiedBytes;
    return;
  }
  WriteWhole(consequence);
  lastWrite_ = Way::SavedWhole;
}

bool SalesJournal::WriteWriterForm(const std::string& consequence) {
  ImageScan scan;
  const int fd = ScanFile(scan);
  if (fd < 0) return false;
  const Closer closer{fd};
  CheckIdentity(rtl::FileIdentity::OfFd(fd), consequence);
  // The new lines as the writer writes them, behind the same header.
  rtl::TMemoryStream image;
  std::string error;
  if (table_.Cursor()->WriteTable(image, error) < 0) table_.DatabaseError(error);
  ImageScan added;
  std::string head = ReadPrefix(fd, static_cast<size_t>(scan.RecordsStart));
  if (!ScanWriterForm(View(image), 0, added) || added.RecordsStart != scan.RecordsStart ||
      head.size() != static_cast<size_t>(scan.RecordsStart) ||
      View(image, 9, added.RecordsStart) != std::string_view(head).substr(9))
    return false;
  auto* h = reinterpret_cast<uint8_t*>(head.data());
  Store<int32_t>(h, static_cast<int32_t>(scan.KeepEnd + (image.Size() - added.RecordsStart)));
  Store<int32_t>(h + 5, records_ + added.RecordCount);
  rtl::FileIdentity written;
  bool replaced = false;
  const bool ok =
      WriteFileAtomically(FileName(),
                          [&](int out) {
                            if (int err = WriteAll(out, head)) return err;
                            if (int err = CopyRange(fd, scan.RecordsStart, scan.KeepEnd - scan.RecordsStart, out))
                              return err;
                            return WriteAll(out, View(image, added.RecordsStart));
                          },
                          error, {&identity_, &written, &replaced});
  if (replaced) throw EFileReplaced(error);
  if (!ok) table_.DatabaseError(error);
  identity_ = written;
  return true;
}

void SalesJournal::WriteWhole(const std::string& consequence) {
  TDunorTable whole(table_.Name);
  whole.SetTableName(FileName());
  if (!table_.Password().empty()) whole.SetPassword(table_.Password());
  whole.Open();
  CheckIdentity(whole.Cursor()->OriginIdentity, consequence);
  // Records an append left behind before it was taken back.
  while (whole.RecordCount() > records_) {
    whole.Last();
    whole.Delete();
  }
  for (table_.First(); !table_.Eof(); table_.Next()) CopyRecord(table_, whole);
  whole.SaveToFile(FileName());
  identity_ = whole.Cursor()->OriginIdentity;
}
