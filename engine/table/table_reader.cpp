// Reading the table image (layout in table_image.h), from a stream held in
// memory or from a file a window at a time (image_input.h). Every length
// read is checked against the bytes that remain before anything is copied.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "DunorConst.h"
#include "rtl/cp1251.h"
#include "rtl/fd.h"
#include "table/DunorCursor.h"
#include "table/image_input.h"
#include "table/sapphire.h"
#include "table/slot_access.h"
#include "table/table_image.h"

using dunor::Load;
using dunor::Store;

using namespace dunor::table_image;

namespace dunor {

// How a field's values are read, worked out once per read instead of once
// per value.
struct SlotPlan {
  enum Kind : uint8_t { kFixed, kString, kBlob };
  int32_t offset;
  Kind kind;
  uint8_t maxCode;  // kFixed: the longest code that fits the slot
};

}  // namespace dunor

namespace {

using dunor::ImageInput;
using dunor::SlotPlan;

// Before each record the window is topped up to this many bytes, so that a
// record seldom runs past its end and has to be read again.
constexpr size_t kRecordMargin = size_t{64} << 10;

std::vector<SlotPlan> PlanSlots(const TDunorCursor& t, int known) {
  std::vector<SlotPlan> plan(static_cast<size_t>(known));
  for (int k = 0; k < known; ++k) {
    const TDunorField& f = *t.Fields(k);
    SlotPlan& s = plan[static_cast<size_t>(k)];
    s.offset = f.Offset;
    s.kind = f.FieldType == dtString          ? SlotPlan::kString
             : dunor::IsBlobType(f.FieldType) ? SlotPlan::kBlob
                                              : SlotPlan::kFixed;
    const uint16_t limit = f.FieldType == dtSmallStr ? std::min(f.DataSize, f.Size) : f.DataSize;
    s.maxCode = static_cast<uint8_t>(std::min<uint16_t>(limit, 255));
  }
  return plan;
}

// Exactly n bytes into `dest`, or false when the image has fewer.
bool Take(ImageInput& in, void* dest, size_t n) {
  if (!in.Need(n)) return false;
  std::memcpy(dest, in.pos, n);
  in.pos += n;
  return true;
}

template <typename T>
bool TakeValue(ImageInput& in, T& v) {
  return Take(in, &v, sizeof v);
}

}  // namespace

bool TDunorCursor::ParseFieldSection(std::string& error) {
  error.clear();
  fields_.clear();
  recordSize_ = 0;
  AutoIncFieldName.clear();
  AutoIncField = nullptr;
  const std::string_view section = FieldSection;
  size_t pos = 0;
  for (int32_t round = 0; round < DeclaredFieldCount; ++round) {
    if (pos >= section.size()) break;
    size_t end = section.find(kDescEnd, pos);
    if (end == std::string_view::npos || end == pos) {
      error = DunorConst::SFieldSectionError;
      return false;
    }
    TDunorField f;
    if (!ParseDescriptor(section.substr(pos, end - pos), f)) {
      error = DunorConst::SBufferCorruption;
      return false;
    }
    pos = end + 1;
    AddField(std::move(f));
  }
  return true;
}

bool TDunorCursor::ReadHeader(rtl::TMemoryStream& s, std::string& error, int32_t& recordCount) {
  dunor::StreamImageInput in(s);
  const bool ok = ReadHeaderFrom(in, error, recordCount);
  in.Finish();
  return ok;
}

bool TDunorCursor::ReadHeaderFrom(ImageInput& in, std::string& error, int32_t& recordCount) {
  error.clear();
  Protected = false;
  recordCount = 0;
  // Without the whole header there is nothing to go on with, partial open
  // or not.
  auto corrupt = [&] {
    error = DunorConst::SBufferCorruption;
    return false;
  };
  int32_t length = 0;
  uint8_t kind = 0;
  if (!TakeValue(in, length) || !TakeValue(in, kind)) return corrupt();
  if (kind == kErrorKind) {
    // The text is for people: in the tables' code page, shown as UTF-8. It
    // ends at the first zero byte or with the image.
    while (!std::memchr(in.pos, 0, in.Available()) && in.Need(in.Available() * 2 + 4096)) {}
    const std::string_view rest(reinterpret_cast<const char*>(in.pos), in.Available());
    const std::string_view text = rest.substr(0, rest.find('\0'));
    error = text.empty() ? std::string(DunorConst::SEmptyErrorImage) : rtl::AnsiToUtf8(text);
    in.pos = in.end;
    return false;
  }
  if (kind == kProtectedKind) {
    Protected = true;
  } else if (kind != kPlainKind) {
    return corrupt();
  }
  if (Protected) {
    if (!GuidBlock) GuidBlock.reset(new uint8_t[dunor::kGuidBlockSize]);
    if (!Take(in, GuidBlock.get(), dunor::kGuidBlockSize)) return corrupt();
    if (!dunor::CheckPassword(GuidBlock.get(), Password)) {
      error = DunorConst::SInvalidPassword;
      return false;
    }
  }
  // Each count is checked as soon as it is read: a header cut short after
  // a bad one must not leave it behind.
  if (!TakeValue(in, recordCount)) return corrupt();
  if (recordCount < 0) return corrupt();
  if (!TakeValue(in, DeclaredFieldCount)) return corrupt();
  if (DeclaredFieldCount < 0) return corrupt();
  int32_t sectionLength = 0;
  if (!TakeValue(in, sectionLength)) return corrupt();
  if (sectionLength < 0 || sectionLength >= kMaxSectionLength) return corrupt();
  FieldSection.resize(static_cast<size_t>(sectionLength));
  if (!Take(in, FieldSection.data(), FieldSection.size())) return corrupt();
  if (ParseFieldSection(error)) return true;
  return PartialOpen && error == DunorConst::SBufferCorruption;
}

bool TDunorCursor::ReadRecord(rtl::TMemoryStream& s, std::string& error) {
  const int known = std::min(DeclaredFieldCount, FieldCount());
  const std::vector<SlotPlan> plan = PlanSlots(*this, known);
  dunor::StreamImageInput in(s);
  if (in.Available() < static_cast<size_t>(std::max(DeclaredFieldCount, 0))) {
    error = DunorConst::SUnexpectedEnd;
    return false;
  }
  const RecordStep step = ParseRecord(in.pos, in.end, plan.data(), known, error);
  in.Finish();
  if (step == RecordStep::kShort) error = DunorConst::SUnexpectedEnd;
  return step == RecordStep::kRead;
}

TDunorCursor::RecordStep TDunorCursor::ParseRecord(const uint8_t*& from, const uint8_t* end, const SlotPlan* plan,
                                                   int known, std::string& error) {
  // Plain pointers over the bytes at hand; `from` moves once, at the end.
  // The caller has made sure the map is there.
  const uint8_t* const map = from;
  const uint8_t* p = from + DeclaredFieldCount;
  TDunorRecord* e = NewEntry();
  int64_t stored = DeclaredFieldCount;
  auto fail = [&](std::string message) {
    error = std::move(message);
    ReleaseEntry(e);
    return RecordStep::kFailed;
  };
  auto wrongCode = [&](int k, uint8_t c) {
    return fail(DunorConst::WrongFieldLength(rtl::AnsiToUtf8(fields_[k]->FieldName), c, RecordCount() + 1));
  };
  auto shortOf = [&] {
    ReleaseEntry(e);
    return RecordStep::kShort;
  };
  for (int k = 0; k < known; ++k) {
    const uint8_t c = map[k];
    if (c == 0) continue;
    const SlotPlan& f = plan[k];
    uint8_t* const slot = e->Values + f.offset;
    if (f.kind == SlotPlan::kFixed) {
      if (c > f.maxCode) return wrongCode(k, c);
      if (end - p < c) return shortOf();
      switch (c) {
        case 2: std::memcpy(slot, p, 2); break;
        case 4: std::memcpy(slot, p, 4); break;
        case 8: std::memcpy(slot, p, 8); break;
        default: std::memcpy(slot, p, c); break;
      }
      p += c;
      stored += c;
      continue;
    }
    if (c != 4) return wrongCode(k, c);
    if (end - p < 4) return shortOf();
    const int32_t n = Load<int32_t>(p);
    p += 4;
    if (f.kind == SlotPlan::kString ? (n < 0 || n > kMaxStringLength) : (n < 0 || n > kMaxBlobLength)) {
      const std::string field = rtl::AnsiToUtf8(fields_[k]->FieldName);
      return fail(f.kind == SlotPlan::kString ? DunorConst::WrongStringLength(field, n, RecordCount() + 1)
                                              : DunorConst::WrongBlobLength(field, n, RecordCount() + 1));
    }
    if (end - p < n) return shortOf();
    const uint8_t* src = p;
    p += n;
    dunor::ValueHeap::Handle h;
    if (f.kind == SlotPlan::kString) {
      if (n == 0) {
        h = heap_.Alloc(kStringHeader + 1);
        std::memset(heap_.Ptr(h), 0, kStringHeader + 1);
      } else {
        // A zero byte inside the text ends it, as it would in memory.
        const void* nul = std::memchr(src, 0, static_cast<size_t>(n));
        const size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - src) : static_cast<size_t>(n);
        h = NewString({reinterpret_cast<const char*>(src), len});
      }
    } else {
      h = heap_.Alloc(static_cast<size_t>(n));
      if (n > 0) std::memcpy(heap_.Ptr(h), src, static_cast<size_t>(n));
      Store<int32_t>(slot + 4, n);
    }
    Store<uint32_t>(slot, h);
    stored += 4 + n;
  }
  // Codes beyond the known descriptors are ignored; their values are not
  // there, since the writer never writes values for fields it does not know.
  from = p;
  e->StoredSize = static_cast<int32_t>(std::min<int64_t>(stored, INT32_MAX));
  records_.push_back(e);
  return RecordStep::kRead;
}

bool TDunorCursor::ReadTable(rtl::TMemoryStream& s, std::string& error) {
  dunor::StreamImageInput in(s);
  const bool ok = ReadImage(in, error);
  in.Finish();
  return ok;
}

bool TDunorCursor::ReadTableFile(const std::string& path, std::string& error, int& ioError,
                                 rtl::FileIdentity* identity) {
  error.clear();
  const rtl::Fd file = rtl::Fd::OpenForReading(path);
  struct stat st {};
  ioError = !file || ::fstat(file.get(), &st) != 0 ? errno
            : S_ISDIR(st.st_mode)                  ? EISDIR
            : !S_ISREG(st.st_mode)                 ? EINVAL
                                                   : 0;
  if (ioError) {
    Clear(true);
    return false;
  }
  if (identity) *identity = rtl::FileIdentity::Of(st);
  return ReadTable(file.get(), error, ioError);
}

bool TDunorCursor::ReadTable(int fd, std::string& error, int& ioError, size_t window) {
  dunor::FileImageInput in(fd, window);
  const bool ok = ReadImage(in, error);
  ioError = in.IoError();
  if (!ioError) return ok;
  // A file that cannot be read is no table, partial open or not.
  error.clear();
  Clear(true);
  return false;
}

bool TDunorCursor::ReadImage(ImageInput& in, std::string& error) {
  int32_t n = 0;
  if (!ReadHeaderFrom(in, error, n)) {
    Clear(true);
    return false;
  }
  // A partial open keeps the first error it met, not the last.
  std::string firstError = error;
  if (Protected && GuidBlock) in.Decipher(std::string_view(reinterpret_cast<const char*>(GuidBlock.get()), 38));
  const int declared = DeclaredFieldCount;
  const auto k = static_cast<size_t>(n == 0 ? 3 : declared);
  if (in.Need(std::max<size_t>(k, 1)) && *in.pos == kNotesMark) {
    ++in.pos;
    int16_t len = 0;
    std::string notes;
    if (!TakeValue(in, len) || len < 0 ||
        (notes.resize(static_cast<size_t>(len)), !Take(in, notes.data(), notes.size()))) {
      if (firstError.empty()) firstError = DunorConst::SStreamReadError;
      error = firstError;
      const bool ok = PartialOpen;
      if (!ok) Clear(true);
      return ok;
    }
    Notes = notes.substr(0, notes.find('\0'));
  }
  // Every record takes at least its map, so the count cannot claim more
  // than the bytes allow. Without a field it knows, the reader cannot tell
  // where a record's values end: such a table has no records.
  const int known = std::min(declared, FieldCount());
  const bool readable = declared > 0 && FieldCount() > 0;
  if (readable)
    records_.reserve(static_cast<size_t>(std::min<int64_t>(n, in.BytesLeft() / declared)));
  else if (n > 0 && firstError.empty()) {
    firstError = DunorConst::SBufferCorruption;
  }
  const std::vector<SlotPlan> plan = PlanSlots(*this, known);
  const size_t margin = std::max(kRecordMargin, static_cast<size_t>(std::max(declared, 0)));
  std::string recordError;
  int lastPercent = 0;
  int32_t read = 0;
  while (readable && read < n) {
    if (in.Available() < margin) in.Need(margin);
    if (in.Available() < static_cast<size_t>(declared)) break;
    const RecordStep step = ParseRecord(in.pos, in.end, plan.data(), known, recordError);
    if (step == RecordStep::kShort) {
      // The record runs past the bytes at hand: read on, or it is cut short.
      if (in.AtEnd() || in.IoError()) {
        recordError = DunorConst::SUnexpectedEnd;
        break;
      }
      in.Need(in.Available() * 2);
      continue;
    }
    if (step == RecordStep::kFailed) break;
    ++read;
    if (OnProgress) {
      int p = RoundPercent(read, n);
      if (p != lastPercent) {
        lastPercent = p;
        OnProgress(p);
      }
    }
  }
  if (firstError.empty()) firstError = recordError;
  if (firstError.empty() && read != n) firstError = DunorConst::RecordCountMismatch(read, n);
  error = firstError;
  bool ok = error.empty();
  if (ok) RecomputeAutoInc(0);
  if (PartialOpen) return true;
  if (!ok) Clear(true);
  return ok;
}
