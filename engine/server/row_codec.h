// Between the engine's record buffers and the store's rows: a record's values
// as StoredValues and back, and the head of a table (its image without
// records) that the server keeps in place of the file's header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/hall_store.h"
#include "table/DunorCursor.h"

namespace dunor {

// The image of `table` without its records: header, field descriptions and
// notes, unprotected. Empty with `error` set when the writer refuses the
// structure.
std::string HeadImage(const TDunorCursor& table, std::string& error);

// One StoredValue per field of `table`, in field order.
void EncodeRow(const TDunorCursor& table, const uint8_t* values, std::vector<StoredValue>& out);
// Fills `buffer` (a record buffer of `table`) from `row`; what it held before
// is released. Values beyond the field count are ignored, missing ones empty.
void DecodeRow(TDunorCursor& table, const std::vector<StoredValue>& row, uint8_t* buffer);

// Reads a head image into a cleared table; false with the reader's message.
bool ReadHead(TDunorCursor& table, std::string_view image, std::string& error);

// A record added as it was stored: posted and committed in state
// rsUnchanged, its AutoInc value kept (not renumbered). Returns the entry,
// or null with the table's message.
TDunorRecord* AddStoredRecord(TDunorCursor& table, const std::vector<StoredValue>& row, uint8_t* scratch,
                              std::string& error);

// Builds an open table from a load: the head, then each row appended in
// order; `onRow` learns each new entry with its row (identity, version).
class TableBuilder : public TableSink {
 public:
  TableBuilder(TDunorCursor& table, std::function<void(TDunorRecord*, const StoredRow&)> onRow);
  bool Head(std::string_view image, std::string& error) override;
  bool Row(StoredRow& row, std::string& error) override;
  // After the last row: the AutoInc counter from the records, as the file
  // reader leaves it.
  void Finish();

 private:
  TDunorCursor& table_;
  std::function<void(TDunorRecord*, const StoredRow&)> onRow_;
  RecordBuffer scratch_;
};

}  // namespace dunor
