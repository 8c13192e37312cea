// Searches over ordered views and the conversion of a text into a typed
// value, built on the table's comparison.
#include "order/DunorOrder.h"

#include <algorithm>
#include <cstring>

#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "rtl/numconv.h"

// Binary lower-bound search over every entry but the last, which is the one being placed. For
// ascending keys [1,3,3,5] followed by a new 2, index 1 is the first entry not smaller, so 1 is
// returned. If every entry is smaller, the result stays -1. A view of one entry skips the loop.
int FindInsertPosition(const TDunorCursor& cursor, const std::vector<TDunorRecord*>& view, const TKeyFieldList& list,
                       bool descending) {
  if (view.empty()) return -1;
  const uint8_t* n = view.back()->Values;
  int lo = 0, hi = static_cast<int>(view.size()) - 2, result = -1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int r = CompareRecords(cursor, view[static_cast<size_t>(mid)]->Values, n, list);
    if (descending ? r > 0 : r < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      result = mid;
    }
  }
  return result;
}

int FindKey(const TDunorCursor& cursor, const std::vector<TDunorRecord*>& view, const uint8_t* key,
            const TKeyFieldList& list, int count, int start, bool binary, bool descending) {
  const int last = static_cast<int>(view.size()) - 1;
  start = std::max(start, 0);
  if (!binary) {
    for (int i = start; i <= last; ++i)
      if (CompareRecords(cursor, key, view[static_cast<size_t>(i)]->Values, list, count) == 0) return i;
    return -1;
  }
  // When the entry equals the key, the search keeps going left (hi = mid - 1), so the result ends
  // at the first of the equal keys. The start index clamped above is the lower bound.
  int lo = start, hi = last, result = -1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int r = CompareRecords(cursor, view[static_cast<size_t>(mid)]->Values, key, list, count);
    if (descending ? r > 0 : r < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (r == 0) result = mid;
    }
  }
  return result;
}

void TextToValue(TDunorCursor& cursor, uint8_t* buffer, std::string_view text, const TDunorField& f) {
  // The slot is cleared first, so empty text, or text that does not parse, leaves the empty value.
  cursor.ClearSlot(buffer, f);
  if (text.empty()) return;
  uint8_t* slot = buffer + f.Offset;
  auto store = [slot](auto v) { std::memcpy(slot, &v, sizeof v); };
  switch (f.FieldType) {
    case dtSmallInt: {
      int32_t v = 0;
      // Only the low 16 bits are kept. For example, 70000 is stored as 4464, and -1 stays -1.
      if (rtl::TextToInt32(text, v)) store(static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)));
      break;
    }
    case dtInteger:
    case dtAutoInc: {
      int32_t v = 0;
      if (rtl::TextToInt32(text, v)) store(v);
      break;
    }
    case dtInt64: {
      int64_t v = 0;
      if (rtl::TextToInt64(text, v)) store(v);
      break;
    }
    case dtBoolean: {
      // The input is upper-cased before the lookup, so "yes" or "true" match. The list is static,
      // so its conversion runs once. Any text not in it leaves the cleared slot.
      static const std::string kTrue[] = {"TRUE", rtl::Utf8ToAnsi("ДА"), "YES", "T", "1"};
      const std::string upper = rtl::AnsiUpperCase(text);
      if (std::find(std::begin(kTrue), std::end(kTrue), upper) != std::end(kTrue)) store(int16_t{-1});
      break;
    }
    case dtDouble:
    case dtCurrency: {
      double v = 0;
      if (rtl::TextToFloat(text, v)) store(v);
      break;
    }
    case dtDate: {
      int32_t v = 0;
      if (rtl::TextToDate(text, v)) store(v);
      break;
    }
    case dtTime: {
      int32_t v = 0;
      if (rtl::TextToTime(text, v)) store(v);
      break;
    }
    case dtDateTime: {
      double v = 0;
      if (rtl::TextToDateTime(text, v)) store(v);
      break;
    }
    case dtSmallStr:
    // Text longer than the field's Size is cut to Size bytes before it is stored.
    case dtString: cursor.SetString(buffer, f, text.substr(0, std::min<size_t>(text.size(), f.Size))); break;
    case dtMemo:
    case dtFmtMemo:
      cursor.SetBlob(buffer, f, text.substr(0, std::min<size_t>(text.size(), f.Size)), /*keepEmpty=*/true);
      break;
    default: break;
  }
}

namespace dunor {

std::string ExtractTabItem(std::string_view text, int& pos) {
  // pos is 1-based, and anything below 1 reads from the start. For "a\tbc": pos 1 returns "a" and
  // sets pos to 3. Pos 3 returns "bc" and sets pos to 5. Pos 5 returns empty and leaves pos at 5.
  const size_t start = pos < 1 ? 0 : static_cast<size_t>(pos - 1);
  if (start >= text.size()) {
    pos = static_cast<int>(text.size()) + 1;
    return {};
  }
  size_t tab = text.find('\t', start);
  if (tab == std::string_view::npos) {
    pos = static_cast<int>(text.size()) + 1;
    return std::string(text.substr(start));
  }
  pos = static_cast<int>(tab) + 2;
  return std::string(text.substr(start, tab - start));
}

}  // namespace dunor
