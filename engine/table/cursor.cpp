/*
 * Keeps a table's records in memory as fixed-width rows, one per block, with strings and blobs
 * stored as handles into a shared heap. AddField lays the slots out one after another. PostRecord,
 * BeginEdit and DeleteRecord move records through the inserted, modified, deleted and removed
 * states, and CommitAll or CancelAll settle them, with OldValues holding the snapshot to revert
 * to. A buffer's heap values must go through FreeValues or ClearSlot before the buffer is dropped,
 * which is why copies go through CopyValues. Clear and the destructor release the values, then
 * ResetPools frees the blocks.
 */
#include "table/DunorCursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DunorConst.h"
#include "rtl/big_alloc.h"
#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "rtl/numconv.h"
#include "rtl/poison.h"
#include "table/slot_access.h"

namespace dunor {

// One name for each type code, kDunorTypeCount in all.
const char* const DunorTypeNames[dunor::kDunorTypeCount] = {
    "Unknown",  "SmallInt", "Integer",  "Int64",  "Boolean", "Double", "Currency", "Date",    "Time",
    "DateTime", "AutoInc",  "SmallStr", "String", "BLOB",    "Memo",   "FmtMemo",  "Graphic",
};

// Bytes a field takes in a row. dtString holds a 4-byte heap handle, and blob types hold a handle
// plus a 4-byte length (see ClearSlot and SetBlob). An unknown type gets 0 and so takes no room.
uint16_t SlotWidth(uint8_t type, uint16_t size) {
  switch (type) {
    case dtSmallInt:
    case dtBoolean: return 2;
    case dtInteger:
    case dtDate:
    case dtTime:
    case dtAutoInc:
    case dtString: return 4;
    case dtInt64:
    case dtDouble:
    case dtCurrency:
    case dtDateTime: return 8;
    case dtBLOB:
    case dtMemo:
    case dtFmtMemo:
    case dtGraphic: return 8;
    // The extra byte stays zero, because SetString copies at most Size bytes after zeroing
    // DataSize. GetString's strnlen therefore always ends inside the slot, so a Size of 20 gives a
    // 21-byte slot.
    case dtSmallStr: return static_cast<uint16_t>(size + 1);
    default: return 0;
  }
}

// AddField turns this into the field's Alignment of 1.
bool StartsRightAligned(uint8_t type) {
  switch (type) {
    case dtSmallInt:
    case dtInteger:
    case dtInt64:
    case dtDouble:
    case dtCurrency:
    case dtAutoInc: return true;
    default: return false;
  }
}

// The held buffer is freed before taking over, and the source is left empty so that its own Reset
// frees nothing. A self-move is a no-op.
RecordBuffer& RecordBuffer::operator=(RecordBuffer&& other) noexcept {
  if (this != &other) {
    Reset();
    table_ = other.table_;
    data_ = other.data_;
    other.data_ = nullptr;
  }
  return *this;
}

// Hands the buffer back to its table, which frees its heap values as well. Nothing happens when no
// buffer is held.
void RecordBuffer::Reset() {
  if (data_) table_->FreeRecordBuffer(data_);
}

}  // namespace dunor

using dunor::IsReferencedType;
using dunor::Load;
using dunor::Store;

namespace {

// Fewest blocks a new chunk holds.
constexpr size_t kEntriesPerChunk = 4096;

}  // namespace

TDunorCursor::TDunorCursor() = default;

TDunorCursor::~TDunorCursor() {
  // Values die with the heap: nothing outside may hold them any more, so
  // only the release notices go out, in reverse table order, as Clear sends them.
  for (size_t i = records_.size(); i-- > 0;) {
    TDunorRecord* e = records_[i];
    delete[] e->OldValues;
    e->OldValues = nullptr;
    if (OnDestroyRecordData) OnDestroyRecordData(&e->Data);
  }
  records_.clear();
  ResetPools();
}

// --- blocks -------------------------------------------------------------

TDunorRecord* TDunorCursor::NewEntrySlow() {
  // A block given back by ReleaseEntry is reused first. Otherwise the next block is carved from
  // the current chunk, and a new chunk is allocated once that one is full.
  TDunorRecord* e;
  if (!freeBlocks_.empty()) {
    e = freeBlocks_.back();
    freeBlocks_.pop_back();
  } else {
    if (blockSize_ == 0) {
      // Header plus row, rounded up to a multiple of 8. For example, a 40-byte header and a
      // 13-byte row give 53, rounded to 56.
      blockSize_ = (sizeof(TDunorRecord) + static_cast<size_t>(recordSize_) + 7) & ~size_t{7};
    }
    if (blockChunkUsed_ == blockChunkCap_) {
      // Chunks grow with the table so a million records need few of them.
      // A large one fills its last huge page too: a page begun is a page paid.
      size_t count = std::max(kEntriesPerChunk, liveBlocks_ / 4);
      size_t bytes = count * blockSize_;
      if (bytes >= rtl::kBigAllocThreshold) {
        // After rounding up, count is recomputed so that the rounded tail holds blocks too.
        bytes = (bytes + rtl::kBigAllocThreshold - 1) / rtl::kBigAllocThreshold * rtl::kBigAllocThreshold;
        count = bytes / blockSize_;
      }
      auto* chunk = bytes >= rtl::kBigAllocThreshold ? static_cast<uint8_t*>(rtl::BigAlloc(bytes)) : new uint8_t[bytes];
      rtl::Poison(chunk, bytes);  // blocks are unpoisoned as they are handed out
      blockChunks_.emplace_back(chunk, bytes);
      blockChunkBase_ = chunk;
      blockChunkUsed_ = 0;
      blockChunkCap_ = count;
      // A small chunk comes from new and counts as present at once. A big one starts with nothing
      // prefaulted.
      blockChunkPrefaulted_ = bytes >= rtl::kBigAllocThreshold ? 0 : bytes;
    }
    // A large chunk is made present a step at a time as records fill it,
    // so its unused end costs no memory.
    const size_t end = (blockChunkUsed_ + 1) * blockSize_;
    if (end > blockChunkPrefaulted_) {
      // The step is capped at the chunk's end, so a prefault never runs past the allocation.
      const size_t step = std::min(rtl::kPrefaultStep, blockChunks_.back().second - blockChunkPrefaulted_);
      rtl::Prefault(blockChunks_.back().first + blockChunkPrefaulted_, step);
      blockChunkPrefaulted_ += step;
    }
    e = reinterpret_cast<TDunorRecord*>(blockChunkBase_ + blockChunkUsed_++ * blockSize_);
  }
  return StartEntry(e);
}

// Frees the record's values but keeps its block, which stays in records_ marked removed. Positions
// in records_ and Contains therefore stay valid until Clear.
void TDunorCursor::ReleaseEntryBuffers(TDunorRecord* e) {
  e->State = rsRemoved;
  FreeRecordBuffer(e->OldValues);
  if (e->Values) {
    FreeValues(e->Values);
    rtl::Poison(e->Values, static_cast<size_t>(recordSize_));  // the entry stays, its values are gone
  }
  e->Values = nullptr;
  if (OnDestroyRecordData) OnDestroyRecordData(&e->Data);
  e->Data = nullptr;
}

// Gives the whole block back for reuse. It then sits in freeBlocks_, so Contains rejects it from
// then on.
void TDunorCursor::ReleaseEntry(TDunorRecord* e) {
  FreeRecordBuffer(e->OldValues);
  if (e->Values) FreeValues(e->Values);
  e->Values = nullptr;
  --liveBlocks_;
  freeBlocks_.push_back(e);
  rtl::Poison(e, blockSize_);
}

// Each chunk is freed the way it was allocated, and the threshold on its size decides which way
// that is. The swap releases the free list's capacity as well as its contents.
void TDunorCursor::ResetPools() {
  for (auto [chunk, bytes] : blockChunks_) {
    rtl::Unpoison(chunk, bytes);
    if (bytes >= rtl::kBigAllocThreshold)
      rtl::BigFree(chunk, bytes);
    else
      delete[] chunk;
  }
  blockChunks_.clear();
  blockChunkBase_ = nullptr;
  blockChunkUsed_ = blockChunkCap_ = 0;
  blockChunkPrefaulted_ = 0;
  std::vector<TDunorRecord*>().swap(freeBlocks_);
  blockSize_ = 0;
  liveBlocks_ = 0;
}

// Heap values are freed in reverse record order, the same order the destructor uses.
void TDunorCursor::Clear(bool full) {
  // The blocks themselves go with the pools below.
  for (size_t i = records_.size(); i-- > 0;) {
    TDunorRecord* e = records_[i];
    FreeRecordBuffer(e->OldValues);
    if (e->Values) FreeValues(e->Values);
    if (OnDestroyRecordData) OnDestroyRecordData(&e->Data);
  }
  // The swap drops the vector's capacity, not just its elements.
  std::vector<TDunorRecord*>().swap(records_);
  ResetPools();
  AutoIncCounter = 0;
  // Buffers the caller still holds may refer to the heap.
  if (heap_.LiveBlocks() == 0) heap_.Reset();
  // A full clear also drops the structure, so AddField starts again at offset 0.
  if (full) {
    Protected = false;
    AutoIncFieldName.clear();
    AutoIncField = nullptr;
    Notes.clear();
    fields_.clear();
    FieldSection.clear();
    GuidBlock.reset();
    recordSize_ = 0;
    DeclaredFieldCount = 0;
  }
}

// --- structure ----------------------------------------------------------

TDunorField* TDunorCursor::FieldByName(std::string_view name) const {
  for (const auto& f : fields_)
    if (rtl::AnsiSameText(f->FieldName, name)) return f.get();
  return nullptr;
}

// Only the two string types keep a Size. Offsets are a running sum, so SmallInt, SmallStr(20) and
// Integer get offsets 0, 2 and 23, and a row size of 27. Only the first AutoInc field drives the
// counter.
void TDunorCursor::AddField(TDunorField f) {
  if (f.FieldType != dtSmallStr && f.FieldType != dtString) f.Size = 0;
  f.DataSize = dunor::SlotWidth(f.FieldType, f.Size);
  f.Alignment = dunor::StartsRightAligned(f.FieldType) ? 1 : 0;
  f.Offset = recordSize_;
  recordSize_ += f.DataSize;
  if (f.FieldType == dtAutoInc && AutoIncFieldName.empty()) AutoIncFieldName = f.FieldName;
  fields_.push_back(std::make_unique<TDunorField>(std::move(f)));
}

void TDunorCursor::DefineFields(std::vector<TDunorField> fields) {
  // Old records must go first, since their rows follow the old layout.
  Clear(true);
  for (auto& f : fields) AddField(std::move(f));
  DeclaredFieldCount = FieldCount();
  BuildFieldSection();
}

// --- records ------------------------------------------------------------

bool TDunorCursor::Contains(const TDunorRecord* entry) const {
  // Every entry of Records sits at a block boundary of one of our chunks, and
  // only a failed read gives blocks back before Clear; so a pointer there is
  // one of ours without walking a million entries.
  if (!entry) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(entry);
  for (const auto& [chunk, bytes] : blockChunks_) {
    // Chunks are appended, so the last one is the current chunk, and only its used part has been
    // handed out.
    const size_t handedOut = chunk == blockChunks_.back().first ? blockChunkUsed_ * blockSize_ : bytes;
    if (p < chunk || p >= chunk + handedOut) continue;
    // A pointer into the middle of a block is not an entry.
    if (static_cast<size_t>(p - chunk) % blockSize_ != 0) return false;
    return std::find(freeBlocks_.begin(), freeBlocks_.end(), entry) == freeBlocks_.end();
  }
  return false;
}

// A null entry inserts a new record. Otherwise the given record is overwritten, and an inserted
// record stays inserted rather than becoming modified.
bool TDunorCursor::PostRecord(const uint8_t* values, TDunorRecord* entry, std::string& error, TDunorRecord** posted) {
  error.clear();
  if (entry) {
    if (!Contains(entry)) {
      error = DunorConst::SRecordNotFound;
      return false;
    }
    if (entry->State == rsDeleted || entry->State == rsRemoved) {
      error = DunorConst::SRecordDeleted;
      return false;
    }
    if (entry->State == rsUnchanged) entry->State = rsModified;
    CopyValues(values, entry->Values);
  } else {
    entry = NewEntry();
    entry->State = rsInserted;
    CopyValues(values, entry->Values);
    records_.push_back(entry);
    if (!AutoIncFieldName.empty()) {
      if (!AutoIncField) AutoIncField = FieldByName(AutoIncFieldName);
      // This is stored after the copy, so it overrides whatever the caller put in the field. A
      // counter at 5 gives the new record 6.
      if (AutoIncField) Store<int32_t>(entry->Values + AutoIncField->Offset, ++AutoIncCounter);
    }
  }
  UpdateStoredSize(entry);
  if (posted) *posted = entry;
  return true;
}

// Only the first call takes a snapshot, so a revert goes back to the values from before the first
// edit, not the latest.
bool TDunorCursor::BeginEdit(TDunorRecord* entry) {
  if (!entry || entry->State == rsDeleted || entry->State == rsRemoved) return false;
  if (entry->OldValues) return true;
  entry->OldValues = NewBuffer();
  CopyValues(entry->Values, entry->OldValues);
  return true;
}

bool TDunorCursor::DeleteRecord(TDunorRecord* entry, std::string& error) {
  error.clear();
  if (!Contains(entry)) {
    error = DunorConst::SRecordNotFound;
    return false;
  }
  if (entry->State == rsDeleted || entry->State == rsRemoved) {
    error = DunorConst::SRecordDeleted;
    return false;
  }
  // A record never committed has nothing on disk to delete, so its values go at once and it
  // becomes removed. Others wait as deleted until CommitAll.
  if (entry->State == rsInserted)
    ReleaseEntryBuffers(entry);
  else
    entry->State = rsDeleted;
  return true;
}

void TDunorCursor::RevertRecord(TDunorRecord* entry) {
  // memcpy moves the snapshot's handles into Values. The snapshot buffer is then deleted without
  // FreeValues, which would free the heap values Values now uses.
  if (entry->OldValues && entry->Values) {
    // The old values move back wholesale: their references change owner.
    FreeValues(entry->Values);
    std::memcpy(entry->Values, entry->OldValues, static_cast<size_t>(recordSize_));
    delete[] entry->OldValues;
    entry->OldValues = nullptr;
  }
  // This holds even without a snapshot, as with a record that was only deleted.
  entry->State = rsUnchanged;
  UpdateStoredSize(entry);
}

void TDunorCursor::CancelAll() {
  // Inserted records become removed but stay in records_.
  for (TDunorRecord* e : records_) {
    if (e->State == rsModified || e->State == rsDeleted)
      RevertRecord(e);
    else if (e->State == rsInserted)
      ReleaseEntryBuffers(e);
  }
}

void TDunorCursor::CommitAll() {
  for (TDunorRecord* e : records_) {
    // Deleted records lose their values now, while the others drop their snapshots.
    if (e->State == rsDeleted)
      ReleaseEntryBuffers(e);
    else if (e->State != rsRemoved) {
      e->State = rsUnchanged;
      FreeRecordBuffer(e->OldValues);
    }
  }
}

// --- buffers and values -------------------------------------------------

uint8_t* TDunorCursor::NewBuffer() const { return new uint8_t[static_cast<size_t>(std::max(recordSize_, 1))](); }

void TDunorCursor::FreeValues(uint8_t* buffer) {
  if (!buffer) return;
  for (const auto& f : fields_)
    if (dunor::IsReferencedType(f->FieldType)) ClearSlot(buffer, *f);
}

void TDunorCursor::FreeRecordBuffer(uint8_t*& buffer) {
  if (!buffer) return;
  FreeValues(buffer);
  delete[] buffer;
  buffer = nullptr;
}

void TDunorCursor::ClearSlot(uint8_t* buffer, const TDunorField& f) {
  uint8_t* slot = buffer + f.Offset;
  if (f.FieldType == dtString) {
    auto h = Load<uint32_t>(slot);
    // A string's heap block is its header, its 16-bit length and a terminating byte, so a
    // 5-character text frees kStringHeader + 6 bytes.
    if (h) heap_.Free(h, kStringHeader + Load<uint16_t>(heap_.Ptr(h)) + 1);
  } else if (dunor::IsBlobType(f.FieldType)) {
    auto h = Load<uint32_t>(slot);
    if (h) heap_.Free(h, static_cast<size_t>(Load<int32_t>(slot + 4)));
  }
  // The zeroed slot reads as null afterwards.
  std::memset(slot, 0, f.DataSize);
}

bool TDunorCursor::IsNullRef(const uint8_t* buffer, const TDunorField& f) const {
  // Only the first 4 bytes, the handle, are read: 0 means no value.
  return Load<uint32_t>(buffer + f.Offset) == 0;
}

std::string_view TDunorCursor::GetString(const uint8_t* buffer, const TDunorField& f) const {
  const uint8_t* slot = buffer + f.Offset;
  switch (f.FieldType) {
    case dtSmallStr:
      return {reinterpret_cast<const char*>(slot), strnlen(reinterpret_cast<const char*>(slot), f.DataSize)};
    case dtString: return StringValue(slot);
    case dtBLOB:
    case dtMemo:
    case dtFmtMemo:
    case dtGraphic: return GetBlob(buffer, f);
    default: return {};
  }
}

void TDunorCursor::SetString(uint8_t* buffer, const TDunorField& f, std::string_view text) {
  if (dunor::IsBlobType(f.FieldType)) return SetBlob(buffer, f, text);
  if (f.FieldType == dtSmallStr) {
    std::memset(buffer + f.Offset, 0, f.DataSize);
    // Text longer than Size is cut to Size bytes.
    std::memcpy(buffer + f.Offset, text.data(), std::min<size_t>(text.size(), f.Size));
    return;
  }
  if (f.FieldType != dtString) return;
  ClearSlot(buffer, f);
  // A text ends at its first zero byte, and the slot's length field is 16 bits.
  text = text.substr(0, std::min({text.size(), text.find('\0'), size_t{65535}}));
  // Empty text leaves the handle null rather than allocating.
  if (text.empty()) return;
  Store<uint32_t>(buffer + f.Offset, NewString(text));
}

std::string_view TDunorCursor::GetBlob(const uint8_t* buffer, const TDunorField& f) const {
  return BlobValue(buffer + f.Offset);
}

// With keepEmpty, an empty value still gets a heap entry and so a non-null handle, which
// ValueToText tells apart from null.
void TDunorCursor::SetBlob(uint8_t* buffer, const TDunorField& f, std::string_view bytes, bool keepEmpty) {
  ClearSlot(buffer, f);
  if (bytes.empty() && !keepEmpty) return;
  auto h = heap_.Alloc(bytes.size());
  if (!bytes.empty()) std::memcpy(heap_.Ptr(h), bytes.data(), bytes.size());
  Store<uint32_t>(buffer + f.Offset, h);
  Store<int32_t>(buffer + f.Offset + 4, static_cast<int32_t>(bytes.size()));
}

void TDunorCursor::CopyValues(const uint8_t* source, uint8_t* dest) {
  // Copying a buffer onto itself would clear the source's values before reading them.
  if (source == dest) return;
  for (const auto& fp : fields_) {
    const TDunorField& f = *fp;
    // Each string and blob gets a new heap entry of its own, so freeing either buffer later leaves
    // the other intact. A blob of length 0 is copied as null.
    if (f.FieldType == dtString) {
      ClearSlot(dest, f);
      auto text = StringValue(source + f.Offset);
      if (!text.empty()) Store<uint32_t>(dest + f.Offset, NewString(text));
    } else if (dunor::IsBlobType(f.FieldType)) {
      ClearSlot(dest, f);
      auto h = Load<uint32_t>(source + f.Offset);
      int32_t n = Load<int32_t>(source + f.Offset + 4);
      if (h && n > 0) SetBlob(dest, f, {reinterpret_cast<const char*>(heap_.Ptr(h)), static_cast<size_t>(n)});
    } else {
      std::memcpy(dest + f.Offset, source + f.Offset, f.DataSize);
    }
  }
}

// --- sizes, counters, texts ---------------------------------------------

void TDunorCursor::UpdateStoredSize(TDunorRecord* e) {
  if (e->State == rsRemoved || !e->Values) return;
  // Starts at one byte per declared field, then adds the width of each nonzero number, the length
  // of inline text, and 4 plus the length for each string or blob. Fields past DeclaredFieldCount
  // are not counted, so a non-zero Integer and an empty String give 2 + 4 = 6.
  int64_t size = DeclaredFieldCount;
  const int n = std::min(DeclaredFieldCount, FieldCount());
  for (int i = 0; i < n; ++i) {
    const TDunorField& f = *fields_[i];
    const uint8_t* slot = e->Values + f.Offset;
    switch (f.FieldType) {
      case dtSmallInt:
      case dtBoolean:
        if (Load<int16_t>(slot)) size += 2;
        break;
      case dtInteger:
      case dtDate:
      case dtTime:
      case dtAutoInc:
        if (Load<int32_t>(slot)) size += 4;
        break;
      case dtInt64:
        if (Load<int64_t>(slot)) size += 8;
        break;
      case dtDouble:
      case dtCurrency:
      case dtDateTime:
        if (Load<double>(slot) != 0.0) size += 8;
        break;
      case dtSmallStr: size += static_cast<int64_t>(GetString(e->Values, f).size()); break;
      case dtString: {
        auto s = GetString(e->Values, f);
        if (!s.empty()) size += 4 + static_cast<int64_t>(s.size());
        break;
      }
      case dtBLOB:
      case dtMemo:
      case dtFmtMemo:
      case dtGraphic: {
        auto b = GetBlob(e->Values, f);
        if (!b.empty()) size += 4 + static_cast<int64_t>(b.size());
        break;
      }
      default: break;
    }
  }
  // Capped so that a huge row cannot overflow the 32-bit field.
  e->StoredSize = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

int64_t TDunorCursor::EstimateImageSize() const {
  // The fixed header parts, the field section, the notes with 3 bytes of their own, and every
  // record's StoredSize, removed records included.
  int64_t size = 4 + 1 + (Protected ? 40 : 0) + 4 + 4 + 4 + static_cast<int64_t>(FieldSection.size());
  if (!Notes.empty()) size += 3 + static_cast<int64_t>(Notes.size());
  for (const TDunorRecord* e : records_) size += e->StoredSize;
  return size;
}

void TDunorCursor::RecomputeAutoInc(int32_t floor) {
  if (AutoIncFieldName.empty()) return;
  AutoIncField = FieldByName(AutoIncFieldName);
  int32_t candidate = 0;
  if (AutoIncField && !records_.empty()) {
    // This reorders records_ itself, as a side effect on the caller's order.
    SortRecords(AutoIncFieldName, false);
    // Dead entries sort last; the candidate is the last live one.
    for (size_t i = records_.size(); i-- > 0;) {
      const TDunorRecord* e = records_[i];
      if (e->Values && e->State != rsDeleted && e->State != rsRemoved) {
        candidate = Load<int32_t>(e->Values + AutoIncField->Offset);
        break;
      }
    }
  }
  // With no records, or none live, the counter is just floor. Otherwise it is the larger of the
  // two, so a floor of 100 and a last value of 40 give 100.
  AutoIncCounter = std::max(candidate, floor);
}

std::string TDunorCursor::ValueToText(const TDunorField& f, const TDunorRecord* entry) const {
  // Gives "Not Found" for a missing record and for types it has no text for, such as BLOB and
  // Graphic.
  if (!entry || !entry->Values) return "Not Found";
  const uint8_t* slot = entry->Values + f.Offset;
  switch (f.FieldType) {
    case dtSmallInt: return std::to_string(Load<int16_t>(slot));
    case dtInteger:
    case dtAutoInc: return std::to_string(Load<int32_t>(slot));
    case dtInt64: return std::to_string(Load<int64_t>(slot));
    case dtBoolean: return Load<int16_t>(slot) ? "Yes" : "No";
    case dtDouble:
    case dtCurrency: return rtl::FormatFloat6(Load<double>(slot));
    case dtDate: {
      int32_t d = Load<int32_t>(slot);
      // Zero or a negative value counts as no date and gives empty text.
      return d > 0 ? rtl::DateToText(d) : std::string();
    }
    case dtTime: {
      int32_t t = Load<int32_t>(slot);
      return t > 0 ? rtl::TimeToText(t) : std::string();
    }
    case dtDateTime: return rtl::DateTimeToText(Load<double>(slot));
    case dtSmallStr: return std::string(GetString(entry->Values, f));
    case dtString: {
      if (IsNullRef(entry->Values, f)) return {};
      auto s = GetString(entry->Values, f);
      // A null handle gives empty text, while a handle to an empty text gives "Not Found".
      return s.empty() ? "Not Found" : std::string(s);
    }
    case dtMemo:
    case dtFmtMemo: {
      if (IsNullRef(entry->Values, f)) return {};
      auto s = GetBlob(entry->Values, f);
      return s.empty() ? "Not Found" : std::string(s);
    }
    default: return "Not Found";
  }
}
