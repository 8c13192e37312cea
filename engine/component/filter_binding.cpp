#include "component/filter_binding.h"

#include <algorithm>
#include <cstring>

#include "DunorConst.h"
#include "filter/DunorMask.h"
#include "order/DunorOrder.h"
#include "rtl/cp1251.h"

namespace dunor {

namespace {

// Types whose slots hold the same kind of number compare with each other.
bool Compatible(uint8_t a, uint8_t b) {
  auto integers = [](uint8_t t) { return t == dtInteger || t == dtDate || t == dtTime || t == dtAutoInc; };
  auto doubles = [](uint8_t t) { return t == dtDouble || t == dtCurrency || t == dtDateTime; };
  return a == b || (integers(a) && integers(b)) || (doubles(a) && doubles(b));
}

// Values kept in the table's heap: a constant of these types is held as text.
bool HeldAsText(uint8_t t) { return t == dtString || t == dtMemo || t == dtFmtMemo; }

std::string_view UpToZero(std::string_view s) { return s.substr(0, std::min(s.size(), s.find('\0'))); }

// CompareValues for the heap-held kinds, each value given as (null, text).
int CompareHeld(uint8_t type, bool nullA, std::string_view a, bool nullB, std::string_view b, bool caseInsensitive) {
  if (nullA || nullB) return nullA == nullB ? 0 : (nullA ? -1 : 1);
  if (type != dtString) {
    if (a.empty() || b.empty()) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    a = UpToZero(a);
    b = UpToZero(b);
  }
  return CompareStrings(a, b, caseInsensitive);
}

// The display text LIKE matches (ValueToText), without a copy for the text
// kinds: that is most LIKE tests, once per record.
std::string_view DisplayText(const TDunorCursor& cursor, const TDunorField& f, const TDunorRecord& r,
                             std::string& scratch) {
  switch (f.FieldType) {
    case dtSmallStr: return cursor.GetString(r.Values, f);
    case dtString:
    case dtMemo:
    case dtFmtMemo: {
      if (cursor.IsNullRef(r.Values, f)) return {};
      std::string_view s = cursor.GetString(r.Values, f);
      return s.empty() ? std::string_view("Not Found") : s;
    }
    default: scratch = cursor.ValueToText(f, &r); return scratch;
  }
}

// memchr per needle: far quicker over long texts than a walk testing each
// byte. A null text has no data pointer, and memchr must not see it.
bool HoldsAnyOf(std::string_view text, std::string_view needles) {
  if (text.empty()) return false;
  for (char n : needles)
    if (std::memchr(text.data(), n, text.size())) return true;
  return false;
}

}  // namespace

void FilterBinding::Clear() {
  bindings_.clear();
  table_ = nullptr;
}

void FilterBinding::Bind(TDunorCFieldList& conditions, TDunorCursor& table, const TDataSet& owner) {
  Clear();
  auto notFound = [&owner](const std::string& name) {
    owner.DatabaseError(DunorConst::FilterFieldNotFound(rtl::AnsiToUtf8(name)));
  };
  std::vector<Binding> bindings(conditions.size());
  const RecordBuffer scratch = table.AllocRecordBuffer();
  for (size_t i = 0; i < conditions.size(); ++i) {
    TDunorCField& c = conditions[i];
    Binding& b = bindings[i];
    b.Left = table.FieldByName(c.LeftField);
    if (!b.Left) notFound(c.LeftField);
    c.Mask.reset();
    c.Constant.clear();
    switch (c.RightKind) {
      case ttIdentifier:
      case ttString:
        // A quoted operand is a field name first and a text only otherwise.
        if ((b.Right = table.FieldByName(c.RightText)) != nullptr) {
          b.Compatible = Compatible(b.Left->FieldType, b.Right->FieldType);
          if (c.Op == coLike) owner.DatabaseError(DunorConst::FilterLikeField(rtl::AnsiToUtf8(c.RightText)));
        } else if (c.RightKind == ttIdentifier) {
          notFound(c.RightText);
        } else {
          c.Constant = c.RightText;
        }
        break;
      case ttNumber: c.Constant = c.RightText; break;
      case ttTrue:
      case ttFalse:
        if (b.Left->FieldType == dtBoolean) c.Constant = c.RightText;
        [[fallthrough]];
      default:
        // Without a pattern LIKE would have nothing to match against.
        if (c.Op == coLike) owner.DatabaseError(DunorConst::FilterLikeKeyword(c.RightText));
        break;
    }
    // As written it would test nothing and keep every record.
    if (c.Op == coStarEqual) owner.DatabaseError(DunorConst::FilterStarEqual(rtl::AnsiToUtf8(c.LeftField)));
    if (c.Op == coLike) {
      try {
        c.Mask = std::make_unique<TDunorMask>(c.Constant);
      } catch (const EMaskError& e) {
        throw EDatabaseError(e.what());
      }
      // Any match puts the first literal entry on a byte that upper-cases to
      // it, so a text holding none of those bytes is out without the matcher.
      const auto& items = c.Mask->Items();
      for (size_t k = 0; k + 1 < items.size(); ++k) {
        if (items[k].AnyChar) continue;
        for (int byte = 0; byte < 256; ++byte)
          if (rtl::AnsiUpperChar(static_cast<unsigned char>(byte)) == items[k].Ch)
            b.LikeNeedles += static_cast<char>(byte);
        break;
      }
    } else if (!b.Right) {
      // Converted once here rather than once per record.
      const TDunorField& f = *b.Left;
      TextToValue(table, scratch.Data(), c.Constant, f);
      if (HeldAsText(f.FieldType)) {
        b.ConstantNull = table.IsNullRef(scratch.Data(), f);
        b.ConstantText = table.GetString(scratch.Data(), f);
      } else {
        b.ConstantSlot.assign(scratch.Data() + f.Offset, scratch.Data() + f.Offset + f.DataSize);
      }
      table.ClearSlot(scratch.Data(), f);
    }
  }
  bindings_ = std::move(bindings);
  table_ = &table;
}

int FilterBinding::Compare(const Binding& b, const uint8_t* values, bool ci) const {
  const TDunorCursor& t = *table_;
  const TDunorField& l = *b.Left;
  const uint8_t* slot = values + l.Offset;
  if (b.Right) {
    const TDunorField& r = *b.Right;
    if (HeldAsText(l.FieldType))
      return CompareHeld(l.FieldType, t.IsNullRef(values, l), t.GetString(values, l), t.IsNullRef(values, r),
                         t.GetString(values, r), ci);
    if (l.FieldType == dtSmallStr) {
      // Two short strings may differ in slot width; each is read with its own.
      std::string_view a = t.GetString(values, l), z = t.GetString(values, r);
      if (l.Alignment == 1 && a.size() != z.size()) return a.size() < z.size() ? -1 : 1;
      return CompareStrings(a, z, ci);
    }
    return CompareValues(t, slot, values + r.Offset, l, ci);
  }
  if (HeldAsText(l.FieldType))
    return CompareHeld(l.FieldType, t.IsNullRef(values, l), t.GetString(values, l), b.ConstantNull, b.ConstantText, ci);
  return CompareValues(t, slot, b.ConstantSlot.data(), l, ci);
}

bool FilterBinding::Matches(const TDunorCFieldList& conditions, const TDunorRecord& record, bool caseInsensitive,
                            const TDataSet& owner) const {
  if (!record.Values) return false;  // released by a rollback elsewhere
  std::string scratch;
  for (size_t i = 0; i < bindings_.size(); ++i) {
    const TDunorCField& c = conditions[i];
    const Binding& b = bindings_[i];
    bool pass;
    if (c.Op == coLike) {
      const std::string_view text = DisplayText(*table_, *b.Left, record, scratch);
      pass = (b.LikeNeedles.empty() || HoldsAnyOf(text, b.LikeNeedles)) && c.Mask && c.Mask->Matches(text);
    } else {
      if (!b.Compatible) owner.DatabaseError(DunorConst::SFilterTypesNotEqual);
      const int r = Compare(b, record.Values, caseInsensitive);
      switch (c.Op) {
        case coEqual: pass = r == 0; break;
        case coGreater: pass = r > 0; break;
        case coLess: pass = r < 0; break;
        case coGreaterEqual: pass = r >= 0; break;
        case coLessEqual: pass = r <= 0; break;
        case coNotEqual: pass = r != 0; break;
        default: pass = false; break;
      }
    }
    if (!pass) return false;
  }
  return true;
}

}  // namespace dunor
