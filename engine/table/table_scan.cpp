#include "table/table_scan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "table/DunorCursor.h"
#include "table/slot_access.h"
#include "table/table_image.h"

namespace dunor {

using namespace table_image;

namespace {

// Length, kind, record count, field count, section length: the plain form.
constexpr size_t kCountsAt = CountsAt(false);
constexpr size_t kHeader = kCountsAt + kCountsSize;

// How the writer writes a field's value, precomputed once per field.
enum class Kind : uint8_t { kInt16, kInt32, kInt64, kDouble, kSmallStr, kString, kBlob };
struct FieldForm {
  Kind kind;
  uint16_t size;  // SmallStr: the longest text
};

enum class Step { kDone, kShort, kNotWriterForm };

bool HasZeroByte(const uint8_t* p, size_t n) { return std::memchr(p, 0, n) != nullptr; }

// One record from `p`: full width and not zero for numbers, texts without a
// zero byte, no empty text or BLOB (those the writer writes as null).
Step RecordInWriterForm(const std::vector<FieldForm>& fields, const uint8_t*& p, const uint8_t* end) {
  const size_t declared = fields.size();
  if (static_cast<size_t>(end - p) < declared) return Step::kShort;
  const uint8_t* map = p;
  const uint8_t* q = p + declared;
  for (size_t k = 0; k < declared; ++k) {
    const uint8_t code = map[k];
    if (code == 0) continue;
    const size_t left = static_cast<size_t>(end - q);
    const FieldForm& f = fields[k];
    // A number: its full width, and not zero (a zero is written as null).
    auto number = [&](auto zero) -> Step {
      constexpr size_t width = sizeof zero;
      if (code != width) return Step::kNotWriterForm;
      if (left < width) return Step::kShort;
      if (Load<decltype(zero)>(q) == zero) return Step::kNotWriterForm;
      q += width;
      return Step::kDone;
    };
    Step step = Step::kDone;
    switch (f.kind) {
      case Kind::kInt16: step = number(int16_t{0}); break;
      case Kind::kInt32: step = number(int32_t{0}); break;
      case Kind::kInt64: step = number(int64_t{0}); break;
      case Kind::kDouble: step = number(0.0); break;
      case Kind::kSmallStr:
        if (code > f.size) return Step::kNotWriterForm;
        if (left < code) return Step::kShort;
        if (HasZeroByte(q, code)) return Step::kNotWriterForm;
        q += code;
        break;
      case Kind::kString:
      case Kind::kBlob: {
        if (code != 4) return Step::kNotWriterForm;
        if (left < 4) return Step::kShort;
        const int32_t n = Load<int32_t>(q);
        const int64_t limit = f.kind == Kind::kString ? kMaxStringLength : kMaxBlobLength;
        if (n < 1 || n > limit) return Step::kNotWriterForm;
        if (left - 4 < static_cast<size_t>(n)) return Step::kShort;
        if (f.kind == Kind::kString && HasZeroByte(q + 4, static_cast<size_t>(n))) return Step::kNotWriterForm;
        q += 4 + static_cast<size_t>(n);
        break;
      }
    }
    if (step != Step::kDone) return step;
  }
  p = q;
  return Step::kDone;
}

// The header and field section, as far as `head` holds them: the record
// count, the start of the records and how each field's values are written.
bool HeaderInWriterForm(std::string_view head, int32_t keep, int32_t& count, int64_t& recordsStart,
                        std::vector<FieldForm>& forms) {
  const auto* data = reinterpret_cast<const uint8_t*>(head.data());
  if (head.size() < kHeader || data[kKindAt] != kPlainKind) return false;
  count = Load<int32_t>(data + kCountsAt + kRecordCountAt);
  const int32_t declared = Load<int32_t>(data + kCountsAt + kFieldCountAt);
  const int32_t length = Load<int32_t>(data + kCountsAt + kSectionLengthAt);
  if (count < 0 || keep < 0 || keep > count || declared <= 0 || length < 0 || length >= kMaxSectionLength ||
      head.size() - kHeader < static_cast<size_t>(length))
    return false;

  TDunorCursor fields;
  fields.DeclaredFieldCount = declared;
  fields.FieldSection.assign(head.substr(kHeader, static_cast<size_t>(length)));
  std::string error;
  if (!fields.ParseFieldSection(error) || fields.FieldCount() != declared) return false;
  const std::string section = fields.FieldSection;
  fields.BuildFieldSection();
  if (fields.FieldSection != section) return false;

  forms.clear();
  for (int k = 0; k < declared; ++k) {
    const TDunorField& f = *fields.Fields(k);
    switch (f.FieldType) {
      case dtSmallInt:
      case dtBoolean: forms.push_back({Kind::kInt16, 0}); break;
      case dtInteger:
      case dtDate:
      case dtTime: forms.push_back({Kind::kInt32, 0}); break;
      case dtInt64: forms.push_back({Kind::kInt64, 0}); break;
      case dtDouble:
      case dtCurrency:
      case dtDateTime: forms.push_back({Kind::kDouble, 0}); break;
      case dtSmallStr: forms.push_back({Kind::kSmallStr, f.Size}); break;
      case dtString: forms.push_back({Kind::kString, 0}); break;
      case dtBLOB:
      case dtMemo:
      case dtFmtMemo:
      case dtGraphic: forms.push_back({Kind::kBlob, 0}); break;
      default: return false;  // AutoInc numbers are assigned anew on reading; unknown kinds keep no value
    }
  }
  recordsStart = static_cast<int64_t>(kHeader) + length;
  return true;
}

}  // namespace

bool ScanWriterForm(std::string_view image, int32_t keep, ImageScan& out) {
  std::vector<FieldForm> forms;
  int32_t count = 0;
  int64_t start = 0;
  if (!HeaderInWriterForm(image, keep, count, start, forms)) return false;
  const auto* data = reinterpret_cast<const uint8_t*>(image.data());
  const uint8_t* p = data + start;
  const uint8_t* const end = data + image.size();
  // Notes, or a first record that the reader would take for notes.
  if (p < end && *p == kNotesMark) return false;
  out.RecordsStart = start;
  out.KeepEnd = start;
  for (int32_t i = 0; i < count; ++i) {
    if (RecordInWriterForm(forms, p, end) != Step::kDone) return false;
    if (i + 1 == keep) out.KeepEnd = p - data;
  }
  out.RecordCount = count;
  out.RecordsEnd = p - data;
  return true;
}

bool ScanWriterFormHeader(std::string_view head, ImageScan& out) {
  std::vector<FieldForm> forms;
  int32_t count = 0;
  int64_t start = 0;
  if (!HeaderInWriterForm(head, 0, count, start, forms)) return false;
  out.RecordCount = count;
  out.RecordsStart = start;
  out.KeepEnd = start;
  return true;
}

bool ScanWriterFormFile(int fd, int32_t keep, ImageScan& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int64_t fileSize = st.st_size;
  // A few megabytes at a time, into one buffer: reading a large file into
  // fresh memory costs more than the scan.
  std::vector<uint8_t> buf(size_t{4} << 20);
  int64_t filePos = 0;  // file offset of buf[0]
  size_t have = 0;
  auto fill = [&](size_t at) {
    // Keeps buf[at, have), moved to the front, and reads behind it.
    std::memmove(buf.data(), buf.data() + at, have - at);
    filePos += static_cast<int64_t>(at);
    have -= at;
    if (have == buf.size()) buf.resize(buf.size() * 2);
    while (have < buf.size() && filePos + static_cast<int64_t>(have) < fileSize) {
      ssize_t n = ::pread(fd, buf.data() + have, buf.size() - have, static_cast<off_t>(filePos + have));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      have += static_cast<size_t>(n);
    }
    return true;
  };
  if (!fill(0)) return false;

  std::vector<FieldForm> forms;
  int32_t count = 0;
  int64_t start = 0;
  if (!HeaderInWriterForm({reinterpret_cast<const char*>(buf.data()), have}, keep, count, start, forms)) return false;
  size_t at = static_cast<size_t>(start);
  if (at < have && buf[at] == kNotesMark) return false;
  out.RecordsStart = start;
  out.KeepEnd = start;
  for (int32_t i = 0; i < count;) {
    const uint8_t* p = buf.data() + at;
    switch (RecordInWriterForm(forms, p, buf.data() + have)) {
      case Step::kDone:
        at = static_cast<size_t>(p - buf.data());
        if (++i == keep) out.KeepEnd = filePos + static_cast<int64_t>(at);
        break;
      case Step::kShort:
        if (filePos + static_cast<int64_t>(have) >= fileSize || !fill(at)) return false;
        at = 0;
        break;
      case Step::kNotWriterForm: return false;
    }
  }
  out.RecordCount = count;
  out.RecordsEnd = filePos + static_cast<int64_t>(at);
  return true;
}

}  // namespace dunor
