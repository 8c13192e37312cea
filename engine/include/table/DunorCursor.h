// The in-memory table: field descriptors, records with their edit states and
// the values from before the first edit, and the reader and writer of table
// files. Everything else in the engine works on it.
//
//   TDunorCursor t;
//   std::string err;
//   rtl::TMemoryStream s;
//   if (!s.LoadFromFile("menu.d") || !t.ReadTable(s, err)) ...;
//   for (int i = 0; i < t.RecordCount(); ++i) t.Records(i)->Values ...;
//
// Operations that can fail return false and put an English message into their
// `Error` argument, which they empty first; nothing here throws except on
// memory exhaustion.
//
// Record buffers are RecordSize() bytes holding every field's slot. String
// and BLOB-kind slots hold 32-bit handles into the table's value heap, so a
// buffer is only meaningful together with the table that filled it: read and
// write such values through GetString/SetString and GetBlob/SetBlob.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/memory_stream.h"
#include "rtl/poison.h"
#include "table/value_heap.h"

enum TDunorFieldType : uint8_t {
  dtUnknown,
  dtSmallInt,
  dtInteger,
  dtInt64,
  dtBoolean,
  dtDouble,
  dtCurrency,
  dtDate,
  dtTime,
  dtDateTime,
  dtAutoInc,
  dtSmallStr,
  dtString,
  dtBLOB,
  dtMemo,
  dtFmtMemo,
  dtGraphic,
};

namespace dunor {

inline constexpr int kDunorTypeCount = 17;
extern const char* const DunorTypeNames[kDunorTypeCount];

// Types 12 to 16: the slot refers to a buffer of its own.
inline bool IsReferencedType(uint8_t t) { return t >= dtString && t <= dtGraphic; }
inline bool IsBlobType(uint8_t t) { return t >= dtBLOB && t <= dtGraphic; }

}  // namespace dunor

struct TDunorField {
  std::string FieldName;  // code page 1251
  std::string Qualifier = "XXX";
  uint16_t DataSize = 0;
  uint16_t Size = 0;
  int32_t Offset = 0;
  uint8_t FieldType = dtUnknown;
  uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
  std::string DefaultValue;
  std::string Extra;
};

enum TDunorRecordState : uint8_t { rsUnchanged, rsModified, rsInserted, rsDeleted, rsRemoved };

struct TDunorRecord {
  uint8_t* Values = nullptr;     // null once removed
  uint8_t* OldValues = nullptr;  // values before the first edit since the last commit
  void* Data = nullptr;          // the application's; handed to OnDestroyRecordData
  uint8_t State = rsUnchanged;
  int32_t StoredSize = 0;
};

enum TDunorSaveOption : uint8_t { savAutoBackup = 1, savSlowMode = 2, savSortOnIndex = 4 };
using TDunorSaveOptions = uint8_t;

class TDunorCursor;

namespace dunor {

class ImageInput;
class ImageOutput;
struct SlotPlan;

// A record buffer the caller owns: RecordSize() zero bytes laid out as the
// table's records, whose String and BLOB values live in the table's heap.
// It gives the buffer and its values back when it goes, so the table must
// outlive it. Move-only; an empty handle holds nothing.
//
//   RecordBuffer buf = table.AllocRecordBuffer();
//   table.SetString(buf.Data(), *table.Fields(1), "Tea");
//   table.PostRecord(buf.Data(), nullptr, error);   // the table copies it
class RecordBuffer {
 public:
  RecordBuffer() = default;
  RecordBuffer(RecordBuffer&& other) noexcept : table_(other.table_), data_(other.data_) { other.data_ = nullptr; }
  RecordBuffer& operator=(RecordBuffer&& other) noexcept;
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;
  ~RecordBuffer() { Reset(); }

  uint8_t* Data() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }
  // Gives the buffer and its values back now.
  void Reset();

 private:
  friend class ::TDunorCursor;
  RecordBuffer(TDunorCursor* table, uint8_t* data) : table_(table), data_(data) {}

  TDunorCursor* table_ = nullptr;
  uint8_t* data_ = nullptr;
};

// Slot width of a type; whether its fields start right-aligned.
uint16_t SlotWidth(uint8_t type, uint16_t size);
bool StartsRightAligned(uint8_t type);

}  // namespace dunor

class TDunorCursor {
 public:
  TDunorCursor();
  ~TDunorCursor();
  TDunorCursor(const TDunorCursor&) = delete;
  TDunorCursor& operator=(const TDunorCursor&) = delete;

  // Releases every record (release notices in reverse table order); with
  // `full` also the structure. Password survives both.
  void Clear(bool full);

  // --- structure
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TDunorField* Fields(int index) const { return index >= 0 && index < FieldCount() ? fields_[index].get() : nullptr; }
  // Case-insensitive (code page 1251 rules); null if none.
  TDunorField* FieldByName(std::string_view name) const;
  // Replaces the structure of an empty table: offsets, slot widths and
  // alignment are derived; DeclaredFieldCount becomes the field count.
  void DefineFields(std::vector<TDunorField> fields);
  int32_t RecordSize() const { return recordSize_; }
  int32_t DeclaredFieldCount = 0;

  // --- records
  int RecordCount() const { return static_cast<int>(records_.size()); }
  TDunorRecord* Records(int index) const { return records_[index]; }
  std::vector<TDunorRecord*>& RecordList() { return records_; }
  bool Contains(const TDunorRecord* entry) const;

  [[nodiscard]] bool PostRecord(const uint8_t* values, TDunorRecord* entry, std::string& error,
                                TDunorRecord** posted = nullptr);
  [[nodiscard]] bool BeginEdit(TDunorRecord* entry);
  [[nodiscard]] bool DeleteRecord(TDunorRecord* entry, std::string& error);
  void RevertRecord(TDunorRecord* entry);
  void CancelAll();
  void CommitAll();

  // --- record buffers and values
  dunor::RecordBuffer AllocRecordBuffer() { return dunor::RecordBuffer(this, NewBuffer()); }
  // Releases the String and BLOB values the buffer refers to and nulls its
  // references; the buffer itself stays.
  void FreeValues(uint8_t* buffer);
  void CopyValues(const uint8_t* source, uint8_t* dest);

  // A String or Memo-kind value as bytes (code page 1251); empty for null.
  std::string_view GetString(const uint8_t* buffer, const TDunorField& field) const;
  bool IsNullRef(const uint8_t* buffer, const TDunorField& field) const;
  // Stores a copy; an empty String text becomes the null reference.
  void SetString(uint8_t* buffer, const TDunorField& field, std::string_view text);
  // BLOB-kind value; SetBlob with keepEmpty stores a non-null block of length 0.
  std::string_view GetBlob(const uint8_t* buffer, const TDunorField& field) const;
  void SetBlob(uint8_t* buffer, const TDunorField& field, std::string_view bytes, bool keepEmpty = false);
  // Zero-filled slot, releasing what it referred to.
  void ClearSlot(uint8_t* buffer, const TDunorField& field);
  const dunor::ValueHeap& Heap() const { return heap_; }

  // A String slot's text without a field lookup (hot paths: compare, write).
  std::string_view StringValue(const uint8_t* slot) const {
    uint32_t h;
    std::memcpy(&h, slot, 4);
    if (!h) return {};
    const uint8_t* p = heap_.Ptr(h);
    uint16_t n;
    std::memcpy(&n, p, 2);
    return {reinterpret_cast<const char*>(p + kStringHeader), n};
  }
  // A BLOB-kind slot's bytes; empty for null.
  std::string_view BlobValue(const uint8_t* slot) const {
    uint32_t h;
    int32_t n;
    std::memcpy(&h, slot, 4);
    std::memcpy(&n, slot + 4, 4);
    if (!h || n <= 0) return {};
    return {reinterpret_cast<const char*>(heap_.Ptr(h)), static_cast<size_t>(n)};
  }

  void UpdateStoredSize(TDunorRecord* entry);
  int64_t EstimateImageSize() const;
  void RecomputeAutoInc(int32_t floor);
  std::string ValueToText(const TDunorField& field, const TDunorRecord* entry) const;

  // --- table image (layout in table_image.h)
  [[nodiscard]] int64_t WriteTable(rtl::TMemoryStream& stream, std::string& error);
  // Also refuses, with DunorConst::FileReplaced and `*replaced` set, a save
  // to OriginFile when the file there is no longer the one OriginIdentity
  // describes: another program replaced it. Nothing is then touched, the
  // backup included.
  [[nodiscard]] bool SaveToFile(const std::string& fileName, TDunorSaveOptions options, bool caseInsensitive,
                                const std::string& indexFieldNames, std::string& error, bool* replaced = nullptr);
  [[nodiscard]] bool ReadTable(rtl::TMemoryStream& stream, std::string& error);
  // The same from the file open on `fd`, from its offset on, read `window`
  // bytes at a time: the file is never in memory whole, so a table costs its
  // own memory and little more. When reading the file itself fails, false
  // with `ioError` set to the errno value and `error` empty, partial open or
  // not; otherwise `ioError` is 0.
  [[nodiscard]] bool ReadTable(int fd, std::string& error, int& ioError, size_t window = size_t{256} << 10);
  // The same for the table file `path`; a name that cannot be opened, or is
  // no regular file, is an `ioError` too. `identity`, when given, receives
  // the identity of the file as it was opened.
  [[nodiscard]] bool ReadTableFile(const std::string& path, std::string& error, int& ioError,
                                   rtl::FileIdentity* identity = nullptr);
  [[nodiscard]] bool ReadHeader(rtl::TMemoryStream& stream, std::string& error, int32_t& recordCount);
  [[nodiscard]] bool ParseFieldSection(std::string& error);
  [[nodiscard]] bool ReadRecord(rtl::TMemoryStream& stream, std::string& error);
  void BuildFieldSection();
  // What the writer refuses without looking at records: names, annotations
  // and sizes its reader would misread, over-long notes. `tableName` names
  // the table in the message. Records are checked while the image is built.
  [[nodiscard]] bool CheckStructure(std::string_view tableName, std::string& error) const;

  // --- order (record_order.h: the comparison of field values)
  // Sorts Records ascending by the ";"-separated fields; nothing for no fields.
  void SortRecords(const std::string& fieldNames, bool caseInsensitive);
  // True when another live record has the same values in the named fields.
  bool FindDuplicate(const uint8_t* values, const TDunorRecord* except, const std::string& fieldNames) const;

  std::string FieldSection;
  bool PartialOpen = false;
  std::string Password;  // code page 1251
  std::unique_ptr<uint8_t[]> GuidBlock;
  bool Protected = false;
  int32_t AutoIncCounter = 0;
  std::string AutoIncFieldName;
  TDunorField* AutoIncField = nullptr;
  std::function<void(void** data)> OnDestroyRecordData;
  std::string Notes;
  // The table file this table was read from (set by whoever read it: the
  // reader sees only a stream) or first saved to, as AbsoluteFileName gives
  // it, and that file's identity as read or as last saved here. Empty: saves
  // are not checked until the first one sets it.
  std::string OriginFile;
  rtl::FileIdentity OriginIdentity;
  std::function<void(int percent)> OnProgress;
  // Fixes the GUID of the next protected writes (tests); empty means random.
  std::string FixedGuid;

 private:
  // A String value in the heap: 16-bit length, the characters, a zero byte.
  static constexpr size_t kStringHeader = 2;
  dunor::ValueHeap::Handle NewString(std::string_view text) {
    const dunor::ValueHeap::Handle h = heap_.Alloc(kStringHeader + text.size() + 1);
    uint8_t* p = heap_.Ptr(h);
    const auto n = static_cast<uint16_t>(text.size());
    std::memcpy(p, &n, kStringHeader);
    std::memcpy(p + kStringHeader, text.data(), text.size());
    p[kStringHeader + text.size()] = 0;
    return h;
  }
  // Zero-filled record buffers owned by the entries (OldValues) and by
  // RecordBuffer handles: FreeValues, then the buffer, then the reference nulled.
  friend class dunor::RecordBuffer;
  uint8_t* NewBuffer() const;
  void FreeRecordBuffer(uint8_t*& buffer);
  // The reader's work, on an image from a stream or a file (image_input.h).
  [[nodiscard]] bool ReadImage(dunor::ImageInput& in, std::string& error);
  [[nodiscard]] bool ReadHeaderFrom(dunor::ImageInput& in, std::string& error, int32_t& recordCount);
  // One record from the bytes [from, end), which hold at least its map;
  // kShort when they end inside it (nothing is kept).
  enum class RecordStep : uint8_t { kRead, kShort, kFailed };
  [[nodiscard]] RecordStep ParseRecord(const uint8_t*& from, const uint8_t* end, const dunor::SlotPlan* plan, int known,
                                       std::string& error);
  // The image, once CheckStructure passed; refuses records the reader would.
  // -1 with `error` set when it refuses a record, or with `ioError` set when
  // the output could not be written.
  [[nodiscard]] int64_t WriteImage(dunor::ImageOutput& out, std::string_view tableName, std::string& error,
                                   int& ioError);
  // The first record written would start with the byte that marks notes.
  bool FirstCodeIsNotesMark() const;
  TDunorRecord* NewEntry() {
    // The next block of the chunk being filled, while no block is free.
    const size_t end = (blockChunkUsed_ + 1) * blockSize_;
    if (!freeBlocks_.empty() || blockChunkUsed_ == blockChunkCap_ || end > blockChunkPrefaulted_) return NewEntrySlow();
    auto* e = reinterpret_cast<TDunorRecord*>(blockChunkBase_ + end - blockSize_);
    ++blockChunkUsed_;
    return StartEntry(e);
  }
  TDunorRecord* NewEntrySlow();
  TDunorRecord* StartEntry(TDunorRecord* e) {
    ++liveBlocks_;
    // The entry and its values; the block's padding stays out of bounds.
    rtl::Unpoison(e, sizeof(TDunorRecord) + static_cast<size_t>(recordSize_));
    new (e) TDunorRecord();
    e->Values = reinterpret_cast<uint8_t*>(e) + sizeof(TDunorRecord);
    std::memset(e->Values, 0, static_cast<size_t>(recordSize_));
    return e;
  }
  void ReleaseEntryBuffers(TDunorRecord* entry);  // state 4: buffers gone, notice sent
  void ReleaseEntry(TDunorRecord* entry);
  void ResetPools();
  // Appends a descriptor at the end of the record, deriving its slot width
  // and alignment; sizes are kept for the string types only.
  void AddField(TDunorField field);

  std::vector<std::unique_ptr<TDunorField>> fields_;
  std::vector<TDunorRecord*> records_;
  int32_t recordSize_ = 0;
  mutable dunor::ValueHeap heap_;

  // Entries and their value buffers live together in fixed-size blocks.
  size_t blockSize_ = 0;
  std::vector<std::pair<uint8_t*, size_t>> blockChunks_;  // memory, bytes
  uint8_t* blockChunkBase_ = nullptr;                     // the chunk being filled
  size_t blockChunkUsed_ = 0;
  size_t blockChunkCap_ = 0;
  size_t blockChunkPrefaulted_ = 0;  // bytes of the current chunk made present
  std::vector<TDunorRecord*> freeBlocks_;
  size_t liveBlocks_ = 0;
};
