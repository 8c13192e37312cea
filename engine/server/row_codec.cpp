/*
 * Translates between a cursor's record buffers and StoredValue rows field by field, and between a
 * table's structure and a head image. TableBuilder is the TableSink a load drives: Head reads the
 * image into the cursor and allocates a scratch buffer, each Row decodes into it and posts an
 * unchanged record, and Finish releases the scratch values and recomputes the AutoInc counter.
 */
#include "server/row_codec.h"

#include <cstring>

#include "rtl/memory_stream.h"
#include "table/slot_access.h"

namespace dunor {

std::string HeadImage(const TDunorCursor& table, std::string& error) {
  std::vector<TDunorField> fields;
  for (int i = 0; i < table.FieldCount(); ++i) fields.push_back(*table.Fields(i));
  // A fresh cursor with the same fields and notes but no records, so the written image holds the
  // structure alone.
  TDunorCursor head;
  head.DefineFields(std::move(fields));
  head.Notes = table.Notes;
  rtl::TMemoryStream image;
  if (head.WriteTable(image, error) < 0) return {};
  return std::string(reinterpret_cast<const char*>(image.Memory()), static_cast<size_t>(image.Size()));
}

void EncodeRow(const TDunorCursor& table, const uint8_t* values, std::vector<StoredValue>& out) {
  out.resize(static_cast<size_t>(table.FieldCount()));
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TDunorField& f = *table.Fields(i);
    const uint8_t* slot = values + f.Offset;
    StoredValue& v = out[static_cast<size_t>(i)];
    // Every member is reset so that two encodings of equal records compare equal as whole vectors.
    v.i = 0;
    v.d = 0;
    v.bytes.clear();
    switch (f.FieldType) {
      case dtSmallInt:
      case dtBoolean: v.i = Load<int16_t>(slot); break;
      case dtInteger:
      case dtDate:
      case dtTime:
      case dtAutoInc: v.i = Load<int32_t>(slot); break;
      case dtInt64: v.i = Load<int64_t>(slot); break;
      case dtDouble:
      case dtCurrency:
      case dtDateTime: v.d = Load<double>(slot); break;
      case dtSmallStr:
      case dtString:
      case dtBLOB:
      case dtMemo:
      case dtFmtMemo:
      // Types ordered no later than dtString are read as strings, the rest as blobs.
      case dtGraphic: v.bytes = f.FieldType <= dtString ? table.GetString(values, f) : table.GetBlob(values, f); break;
      default: break;
    }
  }
}

void DecodeRow(TDunorCursor& table, const std::vector<StoredValue>& row, uint8_t* buffer) {
  // Held strings and blobs are released before the memset clears the buffer's references to them.
  table.FreeValues(buffer);
  std::memset(buffer, 0, static_cast<size_t>(table.RecordSize()));
  const size_t n = std::min(row.size(), static_cast<size_t>(table.FieldCount()));
  for (size_t i = 0; i < n; ++i) {
    const TDunorField& f = *table.Fields(static_cast<int>(i));
    const StoredValue& v = row[i];
    uint8_t* slot = buffer + f.Offset;
    switch (f.FieldType) {
      case dtSmallInt:
      case dtBoolean: Store<int16_t>(slot, static_cast<int16_t>(v.i)); break;
      case dtInteger:
      case dtDate:
      case dtTime:
      case dtAutoInc: Store<int32_t>(slot, static_cast<int32_t>(v.i)); break;
      case dtInt64: Store<int64_t>(slot, v.i); break;
      case dtDouble:
      case dtCurrency:
      case dtDateTime: Store<double>(slot, v.d); break;
      case dtSmallStr:
      case dtString: table.SetString(buffer, f, v.bytes); break;
      case dtBLOB:
      case dtMemo:
      case dtFmtMemo:
      case dtGraphic: table.SetBlob(buffer, f, v.bytes); break;
      default: break;
    }
  }
}

bool ReadHead(TDunorCursor& table, std::string_view image, std::string& error) {
  std::vector<uint8_t> bytes(image.begin(), image.end());
  rtl::TMemoryStream stream(bytes);
  table.Clear(true);
  return table.ReadTable(stream, error);
}

TDunorRecord* AddStoredRecord(TDunorCursor& table, const std::vector<StoredValue>& row, uint8_t* scratch,
                              std::string& error) {
  DecodeRow(table, row, scratch);
  // PostRecord numbers a new record's AutoInc field; a stored record keeps
  // the value it has.
  const std::string autoInc = std::move(table.AutoIncFieldName);
  // The name is restored before the result is checked, so a failed post still leaves the AutoInc
  // field name in place.
  table.AutoIncFieldName.clear();
  TDunorRecord* posted = nullptr;
  const bool ok = table.PostRecord(scratch, nullptr, error, &posted);
  table.AutoIncFieldName = autoInc;
  if (!ok) return nullptr;
  // Set to unchanged, so a save does not see the record as a pending change.
  posted->State = rsUnchanged;
  return posted;
}

TableBuilder::TableBuilder(TDunorCursor& table, std::function<void(TDunorRecord*, const StoredRow&)> onRow)
    : table_(table), onRow_(std::move(onRow)) {}

bool TableBuilder::Head(std::string_view image, std::string& error) {
  // The old buffer is dropped before the head is read, because its size belongs to the previous
  // structure. The new buffer is sized once the fields are known.
  scratch_.Reset();
  if (!ReadHead(table_, image, error)) return false;
  scratch_ = table_.AllocRecordBuffer();
  return true;
}

bool TableBuilder::Row(StoredRow& row, std::string& error) {
  if (!scratch_) {
    error = "a row came before the table's head";
    return false;
  }
  TDunorRecord* e = AddStoredRecord(table_, row.values, scratch_.Data(), error);
  if (!e) return false;
  if (onRow_) onRow_(e, row);
  return true;
}

void TableBuilder::Finish() {
  // The last row's values are still held in scratch and are released here.
  if (scratch_) table_.FreeValues(scratch_.Data());
  table_.RecomputeAutoInc(table_.AutoIncCounter);
}

bool ReadHallTable(HallStore& store, std::string_view table, TDunorCursor& into, std::string& error) {
  // No identities are tracked and the revision is discarded; the table only gets its records.
  TableBuilder builder(into, nullptr);
  uint64_t revision = 0;
  if (!store.LoadTable(table, builder, revision, error)) return false;
  builder.Finish();
  return true;
}

}  // namespace dunor
