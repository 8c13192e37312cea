#include "table/table_scan.h"

#include <cstring>

#include "table/DunorCursor.h"
#include "table/slot_access.h"
#include "table/table_image.h"

using namespace table_image;

namespace {

bool HasZeroByte(const uint8_t* p, size_t n) { return std::memchr(p, 0, n) != nullptr; }

// One value as the writer writes it: full width and not zero for numbers,
// texts without a zero byte, no empty text or BLOB (those are written as null).
bool ValueInWriterForm(const TDunorField& f, uint8_t code, const uint8_t*& p, const uint8_t* end) {
  const auto left = static_cast<size_t>(end - p);
  auto fixed = [&](size_t width, bool nonZero) {
    if (code != width || left < width || !nonZero) return false;
    p += width;
    return true;
  };
  switch (f.FieldType) {
    case dtSmallInt: case dtBoolean:
      return left >= 2 && fixed(2, Load<int16_t>(p) != 0);
    case dtInteger: case dtDate: case dtTime:
      return left >= 4 && fixed(4, Load<int32_t>(p) != 0);
    case dtInt64:
      return left >= 8 && fixed(8, Load<int64_t>(p) != 0);
    case dtDouble: case dtCurrency: case dtDateTime:
      return left >= 8 && fixed(8, Load<double>(p) != 0.0);
    case dtSmallStr:
      if (code > f.Size || left < code || HasZeroByte(p, code)) return false;
      p += code;
      return true;
    case dtString: case dtBLOB: case dtMemo: case dtFmtMemo: case dtGraphic: {
      if (code != 4 || left < 4) return false;
      const int32_t n = Load<int32_t>(p);
      const int64_t limit = f.FieldType == dtString ? kMaxStringLength : kMaxBlobLength;
      if (n < 1 || n > limit || left - 4 < static_cast<size_t>(n)) return false;
      if (f.FieldType == dtString && HasZeroByte(p + 4, static_cast<size_t>(n))) return false;
      p += 4 + static_cast<size_t>(n);
      return true;
    }
    default:  // AutoInc and unknown kinds never get here with a value
      return false;
  }
}

}  // namespace

bool ScanWriterForm(std::string_view image, int32_t keep, TImageScan& out) {
  const auto* data = reinterpret_cast<const uint8_t*>(image.data());
  const size_t size = image.size();
  constexpr size_t kHeader = 17;  // length, kind, record count, field count, section length
  if (size < kHeader || data[4] != 'S') return false;
  const int32_t count = Load<int32_t>(data + 5);
  const int32_t declared = Load<int32_t>(data + 9);
  const int32_t length = Load<int32_t>(data + 13);
  if (count < 0 || keep < 0 || keep > count || declared <= 0 || length < 0 || length >= kMaxSectionLength ||
      size - kHeader < static_cast<size_t>(length))
    return false;

  TDunorCursor fields;
  fields.DeclaredFieldCount = declared;
  fields.FieldSection.assign(image.substr(kHeader, static_cast<size_t>(length)));
  std::string error;
  if (!fields.ParseFieldSection(error) || fields.FieldCount() != declared) return false;
  const std::string section = fields.FieldSection;
  fields.BuildFieldSection();
  if (fields.FieldSection != section) return false;
  for (int k = 0; k < declared; ++k)
    if (fields.Fields(k)->FieldType == dtAutoInc) return false;

  const uint8_t* p = data + kHeader + length;
  const uint8_t* const end = data + size;
  // Notes, or a first record that the reader would take for notes.
  if (p < end && *p == '*') return false;
  out.RecordsStart = p - data;
  out.KeepEnd = out.RecordsStart;
  for (int32_t i = 0; i < count; ++i) {
    if (end - p < declared) return false;
    const uint8_t* map = p;
    p += declared;
    for (int k = 0; k < declared; ++k)
      if (map[k] != 0 && !ValueInWriterForm(*fields.Fields(k), map[k], p, end)) return false;
    if (i + 1 == keep) out.KeepEnd = p - data;
  }
  out.RecordCount = count;
  return true;
}
