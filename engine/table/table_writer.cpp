// Writing the table image (layout in table_image.h) and saving it to a file.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "DunorConst.h"
#include "rtl/cp1251.h"
#include "rtl/guid.h"
#include "table/DunorCursor.h"
#include "table/atomic_file.h"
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
  return WriteImage(stream, {}, error);
}

int64_t TDunorCursor::WriteImage(rtl::TMemoryStream& stream, std::string_view tableName, std::string& error) {
  const int64_t start = stream.Position();
  const int64_t estimate = EstimateImageSize();
  stream.Reserve(start + estimate + 64);
  Protected = !Password.empty();
  stream.WriteValue<int32_t>(0);
  stream.WriteValue<uint8_t>(Protected ? kProtectedKind : kPlainKind);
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
    stream.Write(copy, dunor::kGuidBlockSize);
  }
  // A header that declared more fields than its section described is
  // written with the fields we know: the reader refuses the other way round.
  DeclaredFieldCount = std::clamp(DeclaredFieldCount, 0, FieldCount());
  const int64_t countPos = stream.Position();
  stream.WriteValue<int32_t>(0);
  stream.WriteValue<int32_t>(DeclaredFieldCount);
  BuildFieldSection();
  stream.WriteValue<int32_t>(static_cast<int32_t>(FieldSection.size()));
  stream.Write(FieldSection.data(), static_cast<int64_t>(FieldSection.size()));
  const int64_t dataStart = stream.Position();
  if (!Notes.empty() || FirstCodeIsNotesMark()) {
    stream.WriteValue<uint8_t>(kNotesMark);
    stream.WriteValue<int16_t>(static_cast<int16_t>(Notes.size()));
    stream.Write(Notes.data(), static_cast<int64_t>(Notes.size()));
  }

  // Records are assembled straight into the buffer: the map is patched once
  // the values are known. `ensure` grows it when an estimate was short.
  size_t pos = static_cast<size_t>(stream.Position());
  size_t cap = pos;
  uint8_t* base = nullptr;
  auto ensure = [&](size_t n) {
    if (pos + n <= cap) return;
    stream.SetSizeUninitialized(static_cast<int64_t>(std::max(pos + n, cap + cap / 2 + 4096)));
    base = stream.Memory();
    cap = static_cast<size_t>(stream.Size());
  };
  auto put = [&](const void* src, size_t n) {
    ensure(n);
    std::memcpy(base + pos, src, n);
    pos += n;
  };
  // One step for the whole image when the stored sizes are current.
  ensure(static_cast<size_t>(std::max<int64_t>(estimate - (static_cast<int64_t>(pos) - start), 0)));
  // What the reader would refuse is refused here, in the same pass: the
  // image is only in memory, so nothing has been touched yet.
  auto refuse = [&](std::string message) {
    error = std::move(message);
    stream.SetSizeUninitialized(start);
    stream.SetPosition(start);
    return int64_t{-1};
  };
  const std::string table = TableLabel(tableName);
  const int declared = DeclaredFieldCount;
  int32_t written = 0;
  int lastPercent = 0;
  const int64_t total = RecordCount();
  for (int64_t i = 0; i < total; ++i) {
    const TDunorRecord* e = records_[static_cast<size_t>(i)];
    if (e->State == rsDeleted || e->State == rsRemoved) continue;
    ++written;
    if (declared <= 0) return refuse(DunorConst::RecordsWithoutFields(table));
    ensure(static_cast<size_t>(declared) + static_cast<size_t>(std::max(e->StoredSize, 0)));
    const size_t mapPos = pos;
    std::memset(base + pos, 0, static_cast<size_t>(declared));
    pos += static_cast<size_t>(declared);
    for (int k = 0; k < declared; ++k) {
      const TDunorField& f = *fields_[k];
      const uint8_t* slot = e->Values + f.Offset;
      uint8_t code = 0;
      switch (f.FieldType) {
        case dtSmallInt:
        case dtBoolean:
          if (Load<int16_t>(slot)) {
            code = 2;
            put(slot, 2);
          }
          break;
        case dtInteger:
        case dtDate:
        case dtTime:
        case dtAutoInc:
          if (Load<int32_t>(slot)) {
            code = 4;
            put(slot, 4);
          }
          break;
        case dtInt64:
          if (Load<int64_t>(slot)) {
            code = 8;
            put(slot, 8);
          }
          break;
        case dtDouble:
        case dtCurrency:
        case dtDateTime:
          if (Load<double>(slot) != 0.0) {
            code = 8;
            put(slot, 8);
          }
          break;
        case dtSmallStr: {
          auto v = GetString(e->Values, f);
          if (!v.empty()) {
            code = static_cast<uint8_t>(v.size());
            put(v.data(), v.size());
          }
          break;
        }
        case dtString:
        case dtBLOB:
        case dtMemo:
        case dtFmtMemo:
        case dtGraphic: {
          auto v = f.FieldType == dtString ? StringValue(slot) : GetBlob(e->Values, f);
          const int64_t length = static_cast<int64_t>(v.size());
          if (f.FieldType == dtString && length > kMaxStringLength)
            return refuse(DunorConst::StringTooLong(table, rtl::AnsiToUtf8(f.FieldName), written, length));
          if (f.FieldType != dtString && length > kMaxBlobLength)
            return refuse(DunorConst::BlobTooLong(table, rtl::AnsiToUtf8(f.FieldName), written, length));
          if (!v.empty()) {
            code = 4;
            int32_t n = static_cast<int32_t>(v.size());
            put(&n, 4);
            put(v.data(), v.size());
          }
          break;
        }
        default: break;
      }
      base[mapPos + static_cast<size_t>(k)] = code;
    }
    // Counted by position in Records, reported only for what was written.
    if (OnProgress) {
      int p = RoundPercent(i + 1, total);
      if (p != lastPercent) {
        lastPercent = p;
        OnProgress(p);
      }
    }
  }
  stream.SetSizeUninitialized(static_cast<int64_t>(pos));
  stream.SetPosition(static_cast<int64_t>(pos));
  const int64_t end = stream.Position();
  Store<int32_t>(stream.Memory() + countPos, written);
  Store<int32_t>(stream.Memory() + start, static_cast<int32_t>(end - start));
  if (Protected) {
    TSapphire& cipher = dunor::SessionCipher();
    cipher.SetKey(guid);
    cipher.EncryptBuffer(stream.Memory() + dataStart, static_cast<size_t>(end - dataStart));
  }
  stream.SetPosition(end);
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
  rtl::TMemoryStream image;
  try {
    if (WriteImage(image, fileName, error) < 0) return fail();
  } catch (...) {
    fail();
    throw;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(image.Memory()), static_cast<size_t>(image.Size()));
  if (!dunor::WriteFileAtomically(fileName, {bytes}, error, checked)) {
    if (refused && replaced) *replaced = true;
    return fail();
  }
  if (origin) {
    OriginFile = target;
    OriginIdentity = written;
  }
  return true;
}
