// The one comparison of field values, the sorts built on it and the
// duplicate check: the in-memory table orders its own records with them.
#include "table/record_order.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "rtl/cp1251.h"
#include "table/slot_access.h"

using dunor::Load;

namespace {

// Three-way result of -1, 0 or 1 using only operator<.
template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// find gives npos when there is no zero byte, and min then keeps the whole view.
std::string_view UpToZero(std::string_view s) { return s.substr(0, std::min(s.size(), s.find('\0'))); }

// `nanFirst` is the sorts' variant: NaNs together, before every number.
int CompareSlots(const TDunorCursor& cursor, const uint8_t* a, const uint8_t* b, const TDunorField& f,
                 bool caseInsensitive, bool nanFirst) {
  // Each slot is read according to its field type; a type not listed compares equal, so it never
  // decides an order.
  switch (f.FieldType) {
    case dtSmallInt: return Sign(Load<int16_t>(a), Load<int16_t>(b));
    case dtInteger:
    case dtDate:
    case dtTime:
    case dtAutoInc: return Sign(Load<int32_t>(a), Load<int32_t>(b));
    case dtInt64: return Sign(Load<int64_t>(a), Load<int64_t>(b));
    case dtDouble:
    case dtCurrency:
    case dtDateTime: {
      double x = Load<double>(a), y = Load<double>(b);
      bool nx = std::isnan(x), ny = std::isnan(y);
      // Outside the sorts a NaN on either side makes the pair equal; in the sort variant two NaNs
      // are equal and a NaN precedes every number.
      if (nx || ny) return nanFirst ? (nx == ny ? 0 : (nx ? -1 : 1)) : 0;
      return Sign(x, y);
    }
    case dtBoolean: {
      bool x = Load<int16_t>(a) != 0, y = Load<int16_t>(b) != 0;
      // True orders before false.
      return x == y ? 0 : (x ? -1 : 1);
    }
    case dtSmallStr: {
      auto sa =
          std::string_view(reinterpret_cast<const char*>(a), strnlen(reinterpret_cast<const char*>(a), f.DataSize));
      auto sb =
          std::string_view(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), f.DataSize));
      // With Alignment 1 the shorter text comes first whatever its content, e.g. "zz" before
      // "abc".
      if (f.Alignment == 1 && sa.size() != sb.size()) return sa.size() < sb.size() ? -1 : 1;
      return CompareStrings(sa, sb, caseInsensitive);
    }
    case dtString: {
      bool na = Load<uint32_t>(a) == 0, nb = Load<uint32_t>(b) == 0;
      // A slot whose first 32-bit word is 0 orders before every slot whose word is not, and two
      // such slots are equal.
      if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
      return CompareStrings(cursor.StringValue(a), cursor.StringValue(b), caseInsensitive);
    }
    case dtMemo:
    case dtFmtMemo: {
      bool na = Load<uint32_t>(a) == 0, nb = Load<uint32_t>(b) == 0;
      if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
      int32_t la = Load<int32_t>(a + 4), lb = Load<int32_t>(b + 4);
      // The second word is a length; when either length is 0 or negative the lengths alone decide,
      // so a non-positive length orders first.
      if (la <= 0 || lb <= 0) return Sign(la, lb);
      // Memo texts are compared only up to their first zero byte.
      return CompareStrings(UpToZero(cursor.BlobValue(a)), UpToZero(cursor.BlobValue(b)), caseInsensitive);
    }
    default: return 0;
  }
}

// Deleted, removed or value-less records are skipped by both the sort and the duplicate search.
bool IsDead(const TDunorRecord* e) { return e->State == rsDeleted || e->State == rsRemoved || !e->Values; }

}  // namespace

int CompareStrings(std::string_view a, std::string_view b, bool caseInsensitive) {
  return caseInsensitive ? rtl::AnsiCompareText(a, b) : rtl::AnsiCompareStr(a, b);
}

int CompareValues(const TDunorCursor& cursor, const uint8_t* slotA, const uint8_t* slotB, const TDunorField& field,
                  bool caseInsensitive) {
  // Uses the non-sort NaN rule.
  return CompareSlots(cursor, slotA, slotB, field, caseInsensitive, false);
}

int CompareRecords(const TDunorCursor& cursor, const uint8_t* a, const uint8_t* b, const TKeyFieldList& list,
                   int count) {
  // A negative count compares every key field; otherwise at most the first count of them, e.g.
  // count 2 of 5 fields compares two.
  const size_t n = count < 0 ? list.size() : std::min(list.size(), static_cast<size_t>(count));
  for (size_t i = 0; i < n; ++i) {
    const TDunorField& f = *list[i];
    // Always case-sensitive; the first field that differs decides.
    if (int r = CompareSlots(cursor, a + f.Offset, b + f.Offset, f, false, false)) return r;
  }
  return 0;
}

void BuildFieldList(const TDunorCursor& cursor, TKeyFieldList& list, std::string_view fieldNames) {
  for (const std::string& name : dunor::SplitFieldNames(fieldNames)) {
    TDunorField* f = cursor.FieldByName(name);
    // Unknown names and fields IsBlobType accepts are skipped without notice, so the list can be
    // shorter than the names given.
    if (f && !dunor::IsBlobType(f->FieldType)) list.push_back(f);
  }
}

namespace {

// Rank of each byte in the case-insensitive order: both cases of a letter
// share one. Ranks start at 1 so that 0 can end a text.
const std::array<uint8_t, 256>& FoldRanks() {
  // Built once on first use: bytes 1 to 255 are sorted by AnsiCompareText, and each run of bytes
  // comparing equal gets one rank, so byte 0 alone keeps rank 0.
  static const std::array<uint8_t, 256> ranks = [] {
    std::array<uint8_t, 256> r{};
    std::vector<unsigned char> bytes;
    for (int c = 1; c < 256; ++c) bytes.push_back(static_cast<unsigned char>(c));
    auto text = [](const unsigned char& c) { return std::string_view(reinterpret_cast<const char*>(&c), 1); };
    std::stable_sort(bytes.begin(), bytes.end(), [&](const unsigned char& x, const unsigned char& y) {
      return rtl::AnsiCompareText(text(x), text(y)) < 0;
    });
    int rank = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i == 0 || rtl::AnsiCompareText(text(bytes[i - 1]), text(bytes[i])) != 0) ++rank;
      r[bytes[i]] = static_cast<uint8_t>(rank);
    }
    return r;
  }();
  return ranks;
}

void PutBigEndian(std::string& key, uint64_t v, int bytes) {
  // Most significant byte first, so unsigned values compare as their bytes do; e.g. 0x1234 in 2
  // bytes appends 0x12 then 0x34.
  for (int i = bytes - 1; i >= 0; --i) key += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutText(std::string& key, std::string_view text, bool caseInsensitive) {
  const auto& ranks = FoldRanks();
  for (unsigned char c : text) {
    // The text stops at its first zero byte, and the closing 0 lies below every rank and every
    // other byte, so a text that is a prefix of another sorts first and no encoding is a prefix of
    // another.
    if (c == 0) break;
    key += static_cast<char>(caseInsensitive ? ranks[c] : c);
  }
  key += '\0';
}

// Appends the field's value encoded so that comparing keys byte by byte
// (shorter first on a tie) gives the sort order. Every encoding is
// prefix-free, so whole keys compare field by field.
void AppendSortKey(std::string& key, const TDunorCursor& cursor, const uint8_t* values, const TDunorField& f,
                   bool caseInsensitive) {
  const uint8_t* slot = values + f.Offset;
  switch (f.FieldType) {
    // Flipping the sign bit turns signed order into unsigned order; e.g. -1 (0xFFFF) becomes
    // 0x7FFF and 0 becomes 0x8000.
    case dtSmallInt: PutBigEndian(key, static_cast<uint16_t>(Load<int16_t>(slot)) ^ 0x8000u, 2); break;
    case dtInteger:
    case dtDate:
    case dtTime:
    case dtAutoInc: PutBigEndian(key, static_cast<uint32_t>(Load<int32_t>(slot)) ^ 0x80000000u, 4); break;
    case dtInt64: PutBigEndian(key, static_cast<uint64_t>(Load<int64_t>(slot)) ^ (uint64_t{1} << 63), 8); break;
    case dtDouble:
    case dtCurrency:
    case dtDateTime: {
      double v = Load<double>(slot);
      if (std::isnan(v)) {
        PutBigEndian(key, 0, 8);  // NaNs together, first
        break;
      }
      // Turns -0.0 into +0.0 so both encode alike.
      if (v == 0.0) v = 0.0;  // -0 equals 0
      uint64_t bits;
      std::memcpy(&bits, &v, 8);
      // A negative number has every bit inverted, so a larger magnitude sorts lower; a positive
      // one gets the sign bit set and sorts above every negative. E.g. 1.0 (0x3FF0000000000000)
      // becomes 0xBFF0000000000000, and -1.0 becomes 0x400FFFFFFFFFFFFF.
      bits = (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
      PutBigEndian(key, bits, 8);  // never 0 for a number
      break;
    }
    // True encodes as 0 and false as 1, matching the true-first order of CompareSlots.
    case dtBoolean: key += static_cast<char>(Load<int16_t>(slot) != 0 ? 0 : 1); break;
    case dtSmallStr: {
      auto text = std::string_view(reinterpret_cast<const char*>(slot),
                                   strnlen(reinterpret_cast<const char*>(slot), f.DataSize));
      // The two-byte length in front reproduces the shorter-first rule that CompareSlots applies
      // for Alignment 1.
      if (f.Alignment == 1) PutBigEndian(key, text.size(), 2);
      PutText(key, text, caseInsensitive);
      break;
    }
    case dtString:
      // Tag 0 for a slot whose first word is 0 and tag 1 otherwise keep such slots first, as in
      // CompareSlots.
      if (Load<uint32_t>(slot) == 0) {
        key += '\0';
      } else {
        key += '\1';
        PutText(key, cursor.StringValue(slot), caseInsensitive);
      }
      break;
    case dtMemo:
    case dtFmtMemo:
      if (Load<uint32_t>(slot) == 0) {
        key += '\0';
      } else if (Load<int32_t>(slot + 4) <= 0) {
        key += '\1';
      } else {
        key += '\2';
        PutText(key, cursor.BlobValue(slot), caseInsensitive);
      }
      break;
    default: break;
  }
}

}  // namespace

namespace dunor {

// Splits on ';', trims bytes up to space from both ends and drops empty names; e.g. " A; ;B "
// gives A and B.
std::vector<std::string> SplitFieldNames(std::string_view names) {
  std::vector<std::string> out;
  size_t pos = 0;
  // The <= also examines the text after the last ';', even when it is empty; pos ends at size + 1.
  while (pos <= names.size()) {
    size_t end = names.find(';', pos);
    if (end == std::string_view::npos) end = names.size();
    std::string_view name = names.substr(pos, end - pos);
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ') name.remove_prefix(1);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.remove_suffix(1);
    if (!name.empty()) out.emplace_back(name);
    pos = end + 1;
  }
  return out;
}

void SortEntries(const TDunorCursor& cursor, std::vector<TDunorRecord*>& entries, const TKeyFieldList& list,
                 bool caseInsensitive, bool descending) {
  // With no key fields nothing moves, not even the dead entries.
  if (list.empty()) return;
  // Dead entries go last, in any order.
  auto live = std::stable_partition(entries.begin(), entries.end(), [](const TDunorRecord* e) { return !IsDead(e); });
  const size_t n = static_cast<size_t>(live - entries.begin());

  // Sorting precomputed byte keys touches each record once instead of on
  // every comparison; the first 8 bytes ride along in the sorted element.
  struct Item {
    uint64_t prefix;
    size_t offset;
    uint32_t length;
    TDunorRecord* entry;
  };
  std::string arena, key;
  std::vector<Item> items(n);
  for (size_t i = 0; i < n; ++i) {
    key.clear();
    for (const TDunorField* f : list) AppendSortKey(key, cursor, entries[i]->Values, *f, caseInsensitive);
    uint64_t prefix = 0;
    // Packs the first 8 key bytes big-endian, padding with zeros; e.g. key 01 41 00 gives
    // 0x0141000000000000.
    for (size_t k = 0; k < 8; ++k) prefix = prefix << 8 | (k < key.size() ? static_cast<uint8_t>(key[k]) : 0);
    items[i] = {prefix, arena.size(), static_cast<uint32_t>(key.size()), entries[i]};
    // Only bytes past the first 8 go into the arena; append(key, 8) copies from position 8 on.
    if (key.size() > 8) arena.append(key, 8);
  }
  // The arena is complete before its data pointer is taken, so base stays valid through the sort.
  const char* base = arena.data();
  auto less = [base](const Item& a, const Item& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    // Zero padding can match real zero bytes in a key of 8 bytes or fewer, so length then decides,
    // shorter first.
    if (a.length <= 8 || b.length <= 8) return a.length < b.length;
    const size_t common = std::min(a.length, b.length) - 8;
    // Compares the arena tails for as long as both have bytes, then falls back to length.
    if (int r = std::memcmp(base + a.offset, base + b.offset, common)) return r < 0;
    return a.length < b.length;
  };
  // Descending swaps the operands; std::sort is not stable, so records with equal keys may end up
  // in any order.
  if (descending)
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return less(b, a); });
  else
    std::sort(items.begin(), items.end(), less);
  // Only the live entries at the front are rewritten; the dead ones stay after them.
  for (size_t i = 0; i < n; ++i) entries[i] = items[i].entry;
}

}  // namespace dunor

void TDunorCursor::SortRecords(const std::string& fieldNames, bool caseInsensitive) {
  TKeyFieldList list;
  BuildFieldList(*this, list, fieldNames);
  // Always ascending.
  dunor::SortEntries(*this, records_, list, caseInsensitive, false);
}

bool TDunorCursor::FindDuplicate(const uint8_t* values, const TDunorRecord* except,
                                 const std::string& fieldNames) const {
  TKeyFieldList list;
  BuildFieldList(*this, list, fieldNames);
  // A linear scan over every record; with an empty field list CompareRecords returns 0, so any
  // live record other than except counts as a duplicate.
  for (const TDunorRecord* e : records_) {
    if (e == except || IsDead(e)) continue;
    if (CompareRecords(*this, values, e->Values, list) == 0) return true;
  }
  return false;
}
