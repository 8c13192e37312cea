// The table image reader on hostile bytes. Besides not crashing, it must
// keep three promises:
// - the protected form reads exactly as the plain form of the same bytes
//   (the input is enciphered here with a known password and GUID, so the
//   reader deciphers it back to the fuzzer's bytes);
// - what it reads, the writer writes so that it reads back the same, and
//   writing that again gives the same bytes;
// - an image the scan calls "writer form" reads, and writes back to itself;
// - read from a file a window at a time, the image gives what it gives read
//   whole from memory.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_targets.h"
#include "table/DunorCursor.h"
#include "table/sapphire.h"
#include "table/slot_access.h"
#include "table/table_scan.h"

namespace {

constexpr std::string_view kPassword = "fuzz";
constexpr std::string_view kGuid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
constexpr size_t kPlainHeader = 17;

// The protected image of a plain one: the same header and section behind a
// protection block, the rest enciphered. Empty when `plain` is not plain.
std::vector<uint8_t> Protect(const std::vector<uint8_t>& plain) {
  if (plain.size() < 5 || plain[4] != 'S') return {};
  uint8_t block[dunor::kGuidBlockSize];
  std::memcpy(block, kGuid.data(), 38);
  const uint16_t crc = dunor::Crc16Modbus(block, 38);
  block[38] = static_cast<uint8_t>(crc & 0xFF);
  block[39] = static_cast<uint8_t>(crc >> 8);
  TSapphire cipher;
  cipher.SetKey(kPassword);
  cipher.EncryptBuffer(block, 38);

  std::vector<uint8_t> out(plain.begin(), plain.begin() + 4);
  out.push_back('P');
  out.insert(out.end(), block, block + dunor::kGuidBlockSize);
  out.insert(out.end(), plain.begin() + 5, plain.end());
  if (plain.size() >= kPlainHeader) {
    const int32_t length = dunor::Load<int32_t>(plain.data() + 13);
    if (length >= 0 && kPlainHeader + static_cast<size_t>(length) <= plain.size()) {
      const size_t from = kPlainHeader + dunor::kGuidBlockSize + static_cast<size_t>(length);
      cipher.SetKey(kGuid);
      cipher.EncryptBuffer(out.data() + from, out.size() - from);
    }
  }
  return out;
}

struct Outcome {
  bool ok = false;
  std::string error;
};

Outcome Read(TDunorCursor& t, const std::vector<uint8_t>& bytes, bool partial, std::string_view password) {
  t.PartialOpen = partial;
  t.Password = password;
  rtl::TMemoryStream s(bytes);
  Outcome o;
  o.ok = t.ReadTable(s, o.error);
  return o;
}

// The bytes as a file (in memory, no name), read `window` bytes at a time.
Outcome ReadFile(TDunorCursor& t, const std::vector<uint8_t>& bytes, bool partial, std::string_view password,
                 size_t window) {
  t.PartialOpen = partial;
  t.Password = password;
  Outcome o;
  const int fd = ::memfd_create("image", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::lseek(fd, 0, SEEK_SET) != 0) {
    if (fd >= 0) ::close(fd);
    o.ok = false;
    o.error = "(no memory file)";
    return o;
  }
  int ioError = 0;
  o.ok = t.ReadTable(fd, o.error, ioError, window);
  ::close(fd);
  FUZZ_CHECK(ioError == 0, "reading a memory file failed");
  return o;
}

bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The same fields and, field by field, the same values; an empty value
// and a null one are the same (the writer writes both as empty).
bool SameTable(const TDunorCursor& a, const TDunorCursor& b) {
  if (a.FieldCount() != b.FieldCount() || a.RecordCount() != b.RecordCount() || a.Notes != b.Notes) return false;
  for (int k = 0; k < a.FieldCount(); ++k) {
    const TDunorField& f = *a.Fields(k);
    const TDunorField& g = *b.Fields(k);
    if (f.FieldName != g.FieldName || f.FieldType != g.FieldType || f.Size != g.Size) return false;
    for (int i = 0; i < a.RecordCount(); ++i) {
      const uint8_t* x = a.Records(i)->Values + f.Offset;
      const uint8_t* y = b.Records(i)->Values + g.Offset;
      bool same = true;
      switch (f.FieldType) {
        case dtSmallInt:
        case dtBoolean: same = dunor::Load<int16_t>(x) == dunor::Load<int16_t>(y); break;
        case dtInteger:
        case dtDate:
        case dtTime:
        case dtAutoInc: same = dunor::Load<int32_t>(x) == dunor::Load<int32_t>(y); break;
        case dtInt64: same = dunor::Load<int64_t>(x) == dunor::Load<int64_t>(y); break;
        case dtDouble:
        case dtCurrency:
        case dtDateTime: same = SameDouble(dunor::Load<double>(x), dunor::Load<double>(y)); break;
        case dtSmallStr:
        case dtString: same = a.GetString(a.Records(i)->Values, f) == b.GetString(b.Records(i)->Values, g); break;
        case dtBLOB:
        case dtMemo:
        case dtFmtMemo:
        case dtGraphic: same = a.GetBlob(a.Records(i)->Values, f) == b.GetBlob(b.Records(i)->Values, g); break;
        default: break;
      }
      if (!same) return false;
    }
  }
  return true;
}

std::vector<uint8_t> Write(TDunorCursor& t, bool& ok) {
  rtl::TMemoryStream s;
  std::string error;
  ok = t.WriteTable(s, error) >= 0;
  return s.ToVector();
}

void CheckWriterAgrees(TDunorCursor& read) {
  // A protected table is written again under one GUID, so that two writes
  // can be compared.
  read.FixedGuid = kGuid;
  bool ok = false;
  const std::vector<uint8_t> first = Write(read, ok);
  if (!ok) return;  // refused before writing: nothing to agree on
  TDunorCursor back;
  back.FixedGuid = kGuid;
  const Outcome o = Read(back, first, false, read.Password);
  FUZZ_CHECK(o.ok, "the writer wrote an image its reader refuses");
  FUZZ_CHECK(SameTable(read, back), "the written image reads back different");
  const std::vector<uint8_t> second = Write(back, ok);
  FUZZ_CHECK(ok && second == first, "writing what was read back gives other bytes");
}

void CheckScanAgrees(const std::vector<uint8_t>& bytes) {
  const std::string_view image(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  dunor::ImageScan scan;
  if (!dunor::ScanWriterForm(image, 0, scan)) return;
  TDunorCursor t;
  const Outcome o = Read(t, bytes, false, {});
  FUZZ_CHECK(o.ok, "the scan calls writer form an image the reader refuses");
  FUZZ_CHECK(t.RecordCount() == scan.RecordCount, "the scan counts other records than the reader reads");
  dunor::ImageScan all;
  FUZZ_CHECK(dunor::ScanWriterForm(image, scan.RecordCount, all), "the scan cannot keep every record it counted");
  const int64_t end = scan.RecordCount > 0 ? all.KeepEnd : all.RecordsStart;
  bool ok = false;
  const std::vector<uint8_t> written = Write(t, ok);
  FUZZ_CHECK(ok && written.size() == static_cast<size_t>(end) &&
                 std::equal(written.begin() + 4, written.end(), bytes.begin() + 4),
             "an image in writer form is not what the writer writes for it");
}

}  // namespace

int FuzzTableReader(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> plain(data, data + size);
  const std::vector<uint8_t> enciphered = Protect(plain);
  // A protected seed opens with the fuzz password.
  const std::string_view password = size > 4 && data[4] == 'P' ? kPassword : std::string_view();
  for (bool partial : {false, true}) {
    TDunorCursor t;
    const Outcome o = Read(t, plain, partial, password);
    if (!partial && o.ok) CheckWriterAgrees(t);
    TDunorCursor w;
    const Outcome r = ReadFile(w, plain, partial, password, 1 + size % 61);
    if (r.error != "(no memory file)") {
      FUZZ_CHECK(r.ok == o.ok && r.error == o.error, "the file read in windows has another outcome");
      FUZZ_CHECK(SameTable(t, w), "the file read in windows gives another table");
    }
    if (enciphered.empty()) continue;
    TDunorCursor p;
    const Outcome q = Read(p, enciphered, partial, kPassword);
    FUZZ_CHECK(q.ok == o.ok && q.error == o.error, "the protected form reads with another outcome");
    FUZZ_CHECK(SameTable(t, p), "the protected form reads another table");
  }
  CheckScanAgrees(plain);
  return 0;
}
