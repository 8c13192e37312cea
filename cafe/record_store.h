// Storing what an edit window holds into a table and saving the table, so
// that a failed save leaves the table in memory exactly as it was.
//
//   StoreRecord(tGroup, /*isNew=*/true, {{"grp", 7}, {"name", "Супы"}, {"type", "КУХНЯ"}},
//               "group.d", "Группа не сохранена.");
//
// Values are TVariants: numbers, texts in UTF-8, null. A date field takes a
// number as a date and time (day number * 86 400 000 + milliseconds).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DunorTbl.h"

using FieldValues = std::vector<std::pair<std::string, TVariant>>;

// Writes `values` into a new record appended to `table` (isNew) or into its
// current record, and posts it. Returns how to take the change back: the new
// record deleted, or the edited one given its old values again.
std::function<void()> WriteRecord(TDataSet& table, bool isNew, const FieldValues& values);

// Deletes the current record of `table` and returns how to take that back:
// a copy of it appended at the end, with the same values. On an empty view
// the framework's own error is raised and nothing changes.
std::function<void()> DeleteCurrentRecord(TDataSet& table);

// WriteRecord, then SaveTable (save_table.h). When the save fails the change
// is taken back and ESaveFailed is thrown.
void StoreRecord(TDunorDataset& table, bool isNew, const FieldValues& values, const std::string& file,
                 const std::string& consequence);

// Deletes the current record of `table` and saves `file`. When the save
// fails, a copy of the record comes back (at the end of the table, with the
// same values) and ESaveFailed is thrown. On an empty view the framework's
// own error is raised and nothing changes.
void DeleteRecord(TDunorDataset& table, const std::string& file, const std::string& consequence);

// The identifier for a new record: the `field` of the table's last record
// plus 1, or 1 for an empty table. A record filter of the table is switched
// off for the look and on again (FilterSuspended), also when the look fails.
int32_t NextId(TDunorDataset& table, const std::string& field);
