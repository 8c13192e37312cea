// Searches over ordered views and the conversion of a text into a typed
// value, built on the table's comparison (table/record_order.h): the insert
// position of a new record, key search, key texts.
//
//   int row = FindKey(cursor, view.Rows(), key.Data(), keys, keys.size(), 0, /*binary=*/true);
//
// Texts handed to these routines are code page 1251, as the slots hold them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/DunorCursor.h"
#include "table/record_order.h"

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

namespace dunor {

// The item of a TAB-separated list starting at the 1-based `pos`; `pos`
// moves past the TAB (or to the end).
std::string ExtractTabItem(std::string_view text, int& pos);

}  // namespace dunor
