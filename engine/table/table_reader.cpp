// Reading the table image (layout in table_image.h). Every length read is
// checked against the bytes that remain before anything is copied.
#include <algorithm>
#include <cstring>

#include "DunorConst.h"
#include "rtl/cp1251.h"
#include "table/DunorCursor.h"
#include "table/sapphire.h"
#include "table/slot_access.h"
#include "table/table_image.h"

using dunor::Load;
using dunor::Store;

using namespace dunor::table_image;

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
  error.clear();
  Protected = false;
  recordCount = 0;
  try {
    s.ReadValue<int32_t>();
    uint8_t kind = s.ReadValue<uint8_t>();
    if (kind == kErrorKind) {
      // The text is for people: in the tables' code page, shown as UTF-8.
      const std::string_view rest(reinterpret_cast<const char*>(s.Memory() + s.Position()),
                                  static_cast<size_t>(s.Remaining()));
      const std::string_view text = rest.substr(0, rest.find('\0'));
      error = text.empty() ? std::string(DunorConst::SEmptyErrorImage) : rtl::AnsiToUtf8(text);
      s.SetPosition(s.Size());
      return false;
    }
    if (kind == kProtectedKind) {
      Protected = true;
    } else if (kind != kPlainKind) {
      error = DunorConst::SBufferCorruption;
      return false;
    }
    if (Protected) {
      if (!GuidBlock) GuidBlock.reset(new uint8_t[dunor::kGuidBlockSize]);
      s.ReadBuffer(GuidBlock.get(), dunor::kGuidBlockSize);
      if (!dunor::CheckPassword(GuidBlock.get(), Password)) {
        error = DunorConst::SInvalidPassword;
        return false;
      }
    }
    // Each count is checked as soon as it is read: a header cut short after
    // a bad one must not leave it behind.
    auto corrupt = [&] {
      error = DunorConst::SBufferCorruption;
      return false;
    };
    recordCount = s.ReadValue<int32_t>();
    if (recordCount < 0) return corrupt();
    DeclaredFieldCount = s.ReadValue<int32_t>();
    if (DeclaredFieldCount < 0) return corrupt();
    const int32_t length = s.ReadValue<int32_t>();
    if (length < 0 || length >= kMaxSectionLength) return corrupt();
    FieldSection.resize(static_cast<size_t>(length));
    s.ReadBuffer(FieldSection.data(), length);
  } catch (const rtl::EReadError&) {
    // Without the whole header there is nothing to go on with, partial open
    // or not.
    error = DunorConst::SBufferCorruption;
    return false;
  }
  if (ParseFieldSection(error)) return true;
  return PartialOpen && error == DunorConst::SBufferCorruption;
}

bool TDunorCursor::ReadRecord(rtl::TMemoryStream& s, std::string& error) {
  // The record is parsed with plain pointers over the stream's bytes; the
  // stream moves once, at the end. Every length is checked against `end`.
  const int declared = DeclaredFieldCount;
  const uint8_t* p = s.Memory() + s.Position();
  const uint8_t* const end = s.Memory() + s.Size();
  if (s.Remaining() < declared) {
    error = DunorConst::SUnexpectedEnd;
    return false;
  }
  const uint8_t* map = p;
  p += declared;
  TDunorRecord* e = NewEntry();
  int64_t stored = declared;
  const int known = std::min(declared, FieldCount());
  auto fail = [&](std::string message) {
    error = std::move(message);
    ReleaseEntry(e);
    return false;
  };
  for (int k = 0; k < known; ++k) {
    const uint8_t c = map[k];
    if (c == 0) continue;
    const TDunorField& f = *fields_[k];
    const bool referenced = dunor::IsReferencedType(f.FieldType);
    if (referenced ? c != 4 : c > f.DataSize || (f.FieldType == dtSmallStr && c > f.Size))
      return fail(DunorConst::WrongFieldLength(rtl::AnsiToUtf8(f.FieldName), c, RecordCount() + 1));
    if (end - p < c) return fail(DunorConst::SUnexpectedEnd);
    uint8_t* slot = e->Values + f.Offset;
    if (!referenced) {
      std::memcpy(slot, p, c);
      p += c;
      stored += c;
      continue;
    }
    const int32_t n = Load<int32_t>(p);
    p += 4;
    if (f.FieldType == dtString ? (n < 0 || n > kMaxStringLength) : (n < 0 || n > kMaxBlobLength))
      return fail(f.FieldType == dtString
                      ? DunorConst::WrongStringLength(rtl::AnsiToUtf8(f.FieldName), n, RecordCount() + 1)
                      : DunorConst::WrongBlobLength(rtl::AnsiToUtf8(f.FieldName), n, RecordCount() + 1));
    if (end - p < n) return fail(DunorConst::SUnexpectedEnd);
    const uint8_t* src = p;
    p += n;
    dunor::ValueHeap::Handle h;
    if (f.FieldType == dtString) {
      // A zero byte inside the text ends it, as it would in memory.
      const void* nul = std::memchr(src, 0, static_cast<size_t>(n));
      size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - src) : static_cast<size_t>(n);
      h = n == 0 ? heap_.Alloc(kStringHeader + 1) : NewString({reinterpret_cast<const char*>(src), len});
      if (n == 0) std::memset(heap_.Ptr(h), 0, kStringHeader + 1);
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
  s.SetPosition(p - s.Memory());
  error.clear();
  e->StoredSize = static_cast<int32_t>(std::min<int64_t>(stored, INT32_MAX));
  records_.push_back(e);
  return true;
}

bool TDunorCursor::ReadTable(rtl::TMemoryStream& s, std::string& error) {
  int32_t n = 0;
  if (!ReadHeader(s, error, n)) {
    Clear(true);
    return false;
  }
  // A partial open keeps the first error it met, not the last.
  std::string firstError = error;
  try {
    if (Protected && GuidBlock) {
      TSapphire& cipher = dunor::SessionCipher();
      cipher.SetKey(std::string_view(reinterpret_cast<const char*>(GuidBlock.get()), 38));
      cipher.DecryptBuffer(s.Memory() + s.Position(), static_cast<size_t>(s.Remaining()));
    }
    const int64_t k = n == 0 ? 3 : DeclaredFieldCount;
    if (s.Remaining() >= k && s.Remaining() > 0) {
      if (s.ReadValue<uint8_t>() == kNotesMark) {
        int16_t len = s.ReadValue<int16_t>();
        if (len < 0) throw rtl::EReadError(DunorConst::SStreamReadError);
        std::string notes(static_cast<size_t>(len), '\0');
        s.ReadBuffer(notes.data(), len);
        Notes = notes.substr(0, notes.find('\0'));
      } else {
        s.SetPosition(s.Position() - 1);
      }
    }
    // Every record takes at least its map, so the count cannot claim more
    // than the bytes allow. Without a field it knows, the reader cannot tell
    // where a record's values end: such a table has no records.
    const bool readable = DeclaredFieldCount > 0 && FieldCount() > 0;
    if (readable)
      records_.reserve(static_cast<size_t>(std::min<int64_t>(n, s.Remaining() / DeclaredFieldCount)));
    else if (n > 0 && firstError.empty())
      firstError = DunorConst::SBufferCorruption;
    std::string recordError;
    int lastPercent = 0;
    int32_t read = 0;
    while (readable && s.Remaining() >= DeclaredFieldCount && read < n) {
      if (!ReadRecord(s, recordError)) break;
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
  } catch (const rtl::EReadError&) {
    if (firstError.empty()) firstError = DunorConst::SStreamReadError;
  }
  error = firstError;
  bool ok = error.empty();
  if (ok) RecomputeAutoInc(0);
  if (PartialOpen) return true;
  if (!ok) Clear(true);
  return ok;
}
