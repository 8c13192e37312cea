// The one comparison of field values, and every order and search built on
// it: sorts, key searches, insert positions, the unique-key check, and the
// conversion of a text into a typed value.
//
//   TKeyFieldList keys;
//   BuildFieldList(cursor, keys, "name;price");
//   SortEntries(cursor, view, keys, /*caseInsensitive=*/true, /*descending=*/false);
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
// The names of a ";"-separated list, trimmed, in order (empty ones kept out).
std::vector<std::string> SplitFieldNames(std::string_view fieldNames);

// Sorts entries by the key fields. Live entries end up in key order; NaNs
// come before every number, and deleted or removed entries after the live
// ones, so the order is a strict one even where the value comparison is not.
void SortEntries(const TDunorCursor& cursor, std::vector<TDunorRecord*>& entries, const TKeyFieldList& list,
                 bool caseInsensitive, bool descending);

// Where the last entry of an ordered view belongs: before the first entry
// that is not smaller (ascending) or not greater (descending); -1 when it
// stays last. Case-sensitive.
int FindInsertPosition(const TDunorCursor& cursor, const std::vector<TDunorRecord*>& view, const TKeyFieldList& list,
                       bool descending);

// The first view entry at or after `start` whose first `count` key fields
// equal those of `key`; -1 if none. The binary kind needs a view in key order
// and finds the first of equal keys.
int FindKey(const TDunorCursor& cursor, const std::vector<TDunorRecord*>& view, const uint8_t* key,
            const TKeyFieldList& list, int count, int start, bool binary, bool descending = false);

// Stores in the field's slot of `buffer` the value the text denotes; a text
// that does not read as the type gives the empty value.
void TextToValue(TDunorCursor& cursor, uint8_t* buffer, std::string_view text, const TDunorField& field);

// The item of a TAB-separated list starting at the 1-based `pos`; `pos`
// moves past the TAB (or to the end).
std::string ExtractTabItem(std::string_view text, int& pos);
