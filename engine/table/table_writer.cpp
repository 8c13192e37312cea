// Writing the table image (layout in table_image.h) and saving it to a file.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "DunorConst.h"
#include "rtl/cp1251.h"
#include "rtl/guid.h"
#include "table/DunorCursor.h"
#include "table/atomic_file.h"
#include "table/image_output.h"
#include "table/sapphire.h"
#include "table/slot_access.h"
#include "table/table_image.h"

using dunor::Load;
using dunor::Store;

using namespace dunor::table_image;

namespace {

std::string TableLabel(std::string_view name) { return name.empty() ? std::string("(memory)") : std::string(name); }

}  // namespace

void TDunorCursor::BuildFieldSection() {
  std::string s;
  for (const auto& f : fields_) s += DescriptorText(*f) + kDescEnd;
  FieldSection = std::move(s) + kSectionEnd;
}

bool TDunorCursor::CheckStructure(std::string_view tableName, std::string& error) const {
  error.clear();
  const std::string table = TableLabel(tableName);
  if (Notes.size() > kMaxNotesLength) {
    error = DunorConst::NotesTooLong(static_cast<int64_t>(Notes.size()));
    return false;
  }
  for (const auto& f : fields_) {
    const DescriptorFault fault = CheckDescriptor(*f);
    if (fault == DescriptorFault::kNone) continue;
    const std::string name = rtl::AnsiToUtf8(f->FieldName);
    switch (fault) {
      case DescriptorFault::kNone: break;
      case DescriptorFault::kSeparator: error = DunorConst::BadFieldText(table, name); break;
      case DescriptorFault::kQualifier: error = DunorConst::BadQualifier(table, name); break;
      case DescriptorFault::kNoTypeLetter: error = DunorConst::ShortStringSize(table, name, f->Size); break;
    }
    return false;
  }
  return true;
}

bool TDunorCursor::FirstCodeIsNotesMark() const {
  // Only a SmallStr's code can reach the mark's value.
  if (DeclaredFieldCount <= 0 || fields_.empty() || fields_[0]->FieldType != dtSmallStr) return false;
  for (const TDunorRecord* e : records_)
    if (e->State != rsDeleted && e->State != rsRemoved) return GetString(e->Values, *fields_[0]).size() == kNotesMark;
  return false;
}

int64_t TDunorCursor::WriteTable(rtl::TMemoryStream& stream, std::string& error) {
  if (!CheckStructure({}, error)) return -1;
  dunor::StreamImageOutput out(stream, EstimateImageSize());
  int ioError = 0;
  const int64_t length = WriteImage(out, {}, error, ioError);
  if (length < 0) out.Abandon();
  return length;
}

namespace {

// How the writer writes a field's value, worked out once per image.
struct ValuePlan {
  enum Kind : uint8_t { kNone, kInt16, kInt32, kInt64, kDouble, kSmallStr, kString, kBlob };
  Kind kind;
  int32_t offset;
};

ValuePlan::Kind PlanKind(uint8_t type) {
  switch (type) {
    case dtSmallInt:
    case dtBoolean: return ValuePlan::kInt16;
    case dtInteger:
    case dtDate:
    case dtTime:
    case dtAutoInc: return ValuePlan::kInt32;
    case dtInt64: return ValuePlan::kInt64;
    case dtDouble:
    case dtCurrency:
    case dtDateTime: return ValuePlan::kDouble;
    case dtSmallStr: return ValuePlan::kSmallStr;
    case dtString: return ValuePlan::kString;
    case dtBLOB:
    case dtMemo:
    case dtFmtMemo:
    case dtGraphic: return ValuePlan::kBlob;
    default: return ValuePlan::kNone;
  }
}

}  // namespace

int64_t TDunorCursor::WriteImage(dunor::ImageOutput& out, std::string_view tableName, std::string& error,
                                 int& ioError) {
  ioError = 0;
  const int64_t start = out.Offset();
  // Header bytes stay in the first piece: the counts are filled in at the end.
  auto put = [&](const void* src, size_t n) {
    if ((ioError = out.Room(n, false)) != 0) return false;
    std::memcpy(out.base + out.pos, src, n);
    out.pos += n;
    return true;
  };
  auto putValue = [&](auto v) { return put(&v, sizeof v); };
  auto failed = [&] { return int64_t{-1}; };
  Protected = !Password.empty();
  if (!putValue(int32_t{0}) || !putValue(Protected ? kProtectedKind : kPlainKind)) return failed();
  std::string guid;
  if (Protected) {
    guid = FixedGuid.size() == 38 ? FixedGuid : rtl::NewGuidText();
    if (!GuidBlock) GuidBlock.reset(new uint8_t[dunor::kGuidBlockSize]);
    std::memcpy(GuidBlock.get(), guid.data(), 38);
    uint16_t crc = dunor::Crc16Modbus(GuidBlock.get(), 38);
    GuidBlock[38] = static_cast<uint8_t>(crc & 0xFF);
    GuidBlock[39] = static_cast<uint8_t>(crc >> 8);
    uint8_t copy[dunor::kGuidBlockSize];
    std::memcpy(copy, GuidBlock.get(), dunor::kGuidBlockSize);
    TSapphire& cipher = dunor::SessionCipher();
    cipher.SetKey(Password);
    cipher.EncryptBuffer(copy, 38);
    if (!put(copy, dunor::kGuidBlockSize)) return failed();
  }
  // A header that declared more fields than its section described is
  // written with the fields we know: the reader refuses the other way round.
  DeclaredFieldCount = std::clamp(DeclaredFieldCount, 0, FieldCount());
  const int64_t countPos = out.Offset();
  BuildFieldSection();
  if (!putValue(int32_t{0}) || !putValue(DeclaredFieldCount) || !putValue(static_cast<int32_t>(FieldSection.size())) ||
      !put(FieldSection.data(), FieldSection.size()))
    return failed();
  const int64_t dataStart = out.Offset();
  if (Protected) out.Encipher(dataStart, guid);
  if (!Notes.empty() || FirstCodeIsNotesMark()) {
    if (!putValue(kNotesMark) || !putValue(static_cast<int16_t>(Notes.size())) || !put(Notes.data(), Notes.size()))
      return failed();
  }

  // Records are assembled straight into the output's buffer: the map is
  // patched once the values are known, so a record is never split between
  // pieces. What the reader would refuse is refused here, in the same pass,
  // before the output is complete: a save then leaves the file alone.
  const std::string table = TableLabel(tableName);
  const int declared = DeclaredFieldCount;
  std::vector<ValuePlan> plan(static_cast<size_t>(declared));
  for (int k = 0; k < declared; ++k)
    plan[static_cast<size_t>(k)] = {PlanKind(fields_[k]->FieldType), fields_[k]->Offset};
  int32_t written = 0;
  int lastPercent = 0;
  const int64_t total = RecordCount();
  for (int64_t i = 0; i < total; ++i) {
    const TDunorRecord* e = records_[static_cast<size_t>(i)];
    if (e->State == rsDeleted || e->State == rsRemoved) continue;
    ++written;
    if (declared <= 0) {
      error = DunorConst::RecordsWithoutFields(table);
      return failed();
    }
    // Room for the whole record as last stored; a value that outgrew it
    // makes more, in the same piece. The record is built through local
    // pointers, given back to `out` where it may move its buffer.
    if ((ioError = out.Room(static_cast<size_t>(declared) + static_cast<size_t>(std::max(e->StoredSize, 0)), true)))
      return failed();
    const size_t mapPos = out.pos;
    uint8_t* dst = out.base + mapPos + declared;
    uint8_t* limit = out.base + out.cap;
    std::memset(out.base + mapPos, 0, static_cast<size_t>(declared));
    auto room = [&](size_t n) {
      if (static_cast<size_t>(limit - dst) >= n) return true;
      out.pos = static_cast<size_t>(dst - out.base);
      if ((ioError = out.Room(n, false)) != 0) return false;
      dst = out.base + out.pos;
      limit = out.base + out.cap;
      return true;
    };
    auto number = [&](int k, const uint8_t* slot, auto zero) {
      decltype(zero) v;
      std::memcpy(&v, slot, sizeof v);
      if (v == zero) return true;
      if (!room(sizeof v)) return false;
      std::memcpy(dst, &v, sizeof v);
      dst += sizeof v;
      out.base[mapPos + static_cast<size_t>(k)] = sizeof v;
      return true;
    };
    auto bytes = [&](int k, std::string_view v, bool counted) {
      if (v.empty()) return true;
      if (!room(v.size() + (counted ? 4 : 0))) return false;
      if (counted) {
        const auto n = static_cast<int32_t>(v.size());
        std::memcpy(dst, &n, 4);
        dst += 4;
      }
      std::memcpy(dst, v.data(), v.size());
      dst += v.size();
      out.base[mapPos + static_cast<size_t>(k)] = counted ? 4 : static_cast<uint8_t>(v.size());
      return true;
    };
    for (int k = 0; k < declared; ++k) {
      const ValuePlan& f = plan[static_cast<size_t>(k)];
      const uint8_t* slot = e->Values + f.offset;
      bool ok = true;
      switch (f.kind) {
        case ValuePlan::kInt16: ok = number(k, slot, int16_t{0}); break;
        case ValuePlan::kInt32: ok = number(k, slot, int32_t{0}); break;
        case ValuePlan::kInt64: ok = number(k, slot, int64_t{0}); break;
        case ValuePlan::kDouble: ok = number(k, slot, 0.0); break;
        case ValuePlan::kSmallStr: ok = bytes(k, GetString(e->Values, *fields_[k]), false); break;
        case ValuePlan::kString:
        case ValuePlan::kBlob: {
          const auto v = f.kind == ValuePlan::kString ? StringValue(slot) : BlobValue(slot);
          const auto length = static_cast<int64_t>(v.size());
          if (f.kind == ValuePlan::kString && length > kMaxStringLength) {
            error = DunorConst::StringTooLong(table, rtl::AnsiToUtf8(fields_[k]->FieldName), written, length);
            return failed();
          }
          if (f.kind == ValuePlan::kBlob && length > kMaxBlobLength) {
            error = DunorConst::BlobTooLong(table, rtl::AnsiToUtf8(fields_[k]->FieldName), written, length);
            return failed();
          }
          ok = bytes(k, v, true);
          break;
        }
        case ValuePlan::kNone: break;
      }
      if (!ok) return failed();
    }
    out.pos = static_cast<size_t>(dst - out.base);
    // Counted by position in Records, reported only for what was written.
    if (OnProgress) {
      int p = RoundPercent(i + 1, total);
      if (p != lastPercent) {
        lastPercent = p;
        OnProgress(p);
      }
    }
  }
  const int64_t end = out.Offset();
  const auto length = static_cast<int32_t>(end - start);
  if ((ioError = out.Finish()) != 0 || (ioError = out.Patch(countPos, &written, 4)) != 0 ||
      (ioError = out.Patch(start, &length, 4)) != 0)
    return failed();
  return end - start;
}

namespace {

std::string BackupName(const std::string& fileName) {
  std::filesystem::path p(fileName);
  p.replace_extension(".~d");
  return p.string();
}

}  // namespace

bool TDunorCursor::SaveToFile(const std::string& fileName, TDunorSaveOptions options, bool caseInsensitive,
                              const std::string& indexFieldNames, std::string& error, bool* replaced) {
  error.clear();
  if (replaced) *replaced = false;
  // Refuse before anything is touched, naming the file; the records are
  // checked as the image is built, which is still before the file is, and
  // nowhere else.
  if (!CheckStructure(fileName, error)) return false;
  const std::string target = rtl::AbsoluteFileName(fileName);
  const bool origin = OriginFile.empty() || target == OriginFile;
  dunor::AtomicWriteOptions checked;
  rtl::FileIdentity written;
  bool refused = false;
  if (origin) checked = {&OriginIdentity, &written, &refused};
  // Made as the new file takes the name, so that a save that fails keeps it.
  const std::string backup = BackupName(fileName);
  if (options & savAutoBackup) checked.backup = &backup;
  auto refuseReplaced = [&] {
    error = DunorConst::FileReplaced(fileName);
    if (replaced) *replaced = true;
    return false;
  };
  // Checked again, under the folder's lock, as the new file takes the name.
  if (origin && OriginIdentity.Known()) {
    const rtl::FileIdentity now = rtl::FileIdentity::OfPath(fileName);
    if (now.Known() && now != OriginIdentity) return refuseReplaced();
  }
  // A save that fails leaves the table as it found it, its order included,
  // so that nothing but the retry itself differs from the first try.
  std::vector<TDunorRecord*> order;
  if (options & savSortOnIndex) {
    order = records_;
    SortRecords(indexFieldNames, caseInsensitive);
  }
  auto fail = [&] {
    if (!order.empty()) records_ = std::move(order);
    return false;
  };
  // The image goes to the file as it is built, a piece at a time; a record
  // the writer refuses fails the write, so the file is not touched.
  auto fill = [&](int fd) {
    dunor::FileImageOutput out(fd, static_cast<size_t>(std::clamp<int64_t>(EstimateImageSize() + 64, 64, 1 << 20)));
    int ioError = 0;
    if (WriteImage(out, fileName, error, ioError) >= 0) return 0;
    return ioError ? ioError : dunor::kFillRefused;
  };
  try {
    if (!dunor::WriteFileAtomically(fileName, fill, error, checked)) {
      if (refused && replaced) *replaced = true;
      return fail();
    }
  } catch (...) {
    fail();
    throw;
  }
  if (origin) {
    OriginFile = target;
    OriginIdentity = written;
  }
  return true;
}
