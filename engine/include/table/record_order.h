// The one comparison of field values and the orders built on it: record
// comparison, field lists from names, the sort of records by key fields.
// TDunorCursor::SortRecords and FindDuplicate use them; so do every view
// order, key search and range test above the table.
//
//   TKeyFieldList keys;
//   BuildFieldList(cursor, keys, "name;price");
//   dunor::SortEntries(cursor, view, keys, /*caseInsensitive=*/true, /*descending=*/false);
//
// Texts handed to these routines are code page 1251, as the slots hold them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/DunorCursor.h"

using TKeyFieldList = std::vector<TDunorField*>;

// Negative, 0 or positive. NaN doubles, BLOB and Graphic values compare equal.
int CompareValues(const TDunorCursor& cursor, const uint8_t* slotA, const uint8_t* slotB, const TDunorField& field,
                  bool caseInsensitive);
int CompareStrings(std::string_view a, std::string_view b, bool caseInsensitive);
// Case-sensitive, over the first `count` fields of `list` (all when negative).
int CompareRecords(const TDunorCursor& cursor, const uint8_t* a, const uint8_t* b, const TKeyFieldList& list,
                   int count = -1);

// Appends the fields named in the ";"-separated list; unknown names and
// BLOB-kind fields are skipped.
void BuildFieldList(const TDunorCursor& cursor, TKeyFieldList& list, std::string_view fieldNames);

namespace dunor {

// The names of a ";"-separated list, trimmed, in order (empty ones kept out).
std::vector<std::string> SplitFieldNames(std::string_view fieldNames);

// Sorts entries by the key fields. Live entries end up in key order; NaNs
// come before every number, and deleted or removed entries after the live
// ones, so the order is a strict one even where the value comparison is not.
void SortEntries(const TDunorCursor& cursor, std::vector<TDunorRecord*>& entries, const TKeyFieldList& list,
                 bool caseInsensitive, bool descending);

}  // namespace dunor
