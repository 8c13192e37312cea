// TDunorDataset: the Filter text and its conditions, binding them to the open
// table, testing records, and the find walk.
#include <algorithm>
#include <cstring>

#include "DunorConst.h"
#include "filter/DunorMask.h"
#include "order/DunorOrder.h"
#include "filter/DunorParser.h"
#include "DunorTbl.h"
#include "rtl/cp1251.h"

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
    case dtSmallStr:
      return cursor.GetString(r.Values, f);
    case dtString: case dtMemo: case dtFmtMemo: {
      if (cursor.IsNullRef(r.Values, f)) return {};
      std::string_view s = cursor.GetString(r.Values, f);
      return s.empty() ? std::string_view("Not Found") : s;
    }
    default:
      scratch = cursor.ValueToText(f, &r);
      return scratch;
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

// --- the text and its conditions -------------------------------------------

void TDunorDataset::SetFilter(const std::string& utf8) {
  // Compiled aside and swapped in only when it succeeds, so a typing error
  // never leaves a filter that reads as set but lets everything through.
  std::unique_ptr<TDunorCFieldList> compiled;
  if (!utf8.empty()) {
    compiled = std::make_unique<TDunorCFieldList>();
    try {
      TDunorParser parser;
      parser.Tokenize(rtl::Utf8ToAnsi(utf8));
      parser.ParseConditions(*compiled, 0);
    } catch (const EParserError& e) {
      throw EDatabaseError(e.what());
    }
  }
  FreeFilterConditions();
  filterConditions_ = std::move(compiled);
  filter_ = utf8;
  if (Active()) {
    CheckBrowseMode();
    Rebuild(true);
  }
}

void TDunorDataset::SetFiltered(bool value) {
  if (!Active()) {
    filtered_ = value;
    return;
  }
  CheckBrowseMode();
  filtered_ = value;
  Rebuild(true);
  First();
}

void TDunorDataset::FreeFilterConditions() {
  filterConditions_.reset();
  filterBindings_.clear();
  filterCursor_ = nullptr;
}

// --- binding ---------------------------------------------------------------

void TDunorDataset::ResolveFilter() {
  filterBindings_.clear();
  filterCursor_ = nullptr;
  if (!filterConditions_ || filterConditions_->empty()) return;
  if (!cursor_) DatabaseError(DBConst::SDataSetClosed);
  auto notFound = [this](const std::string& name) {
    DatabaseError(DunorConst::FilterFieldNotFound(rtl::AnsiToUtf8(name)));
  };
  auto buildMask = [](TDunorCField& c) {
    try {
      c.Mask = std::make_unique<TDunorMask>(c.Constant);
    } catch (const EMaskError& e) {
      throw EDatabaseError(e.what());
    }
  };
  std::vector<TFilterBinding> bindings(filterConditions_->size());
  const RecordBuffer scratch = cursor_->AllocRecordBuffer();
  for (size_t i = 0; i < filterConditions_->size(); ++i) {
    TDunorCField& c = (*filterConditions_)[i];
    TFilterBinding& b = bindings[i];
    b.Left = cursor_->FieldByName(c.LeftField);
    if (!b.Left) notFound(c.LeftField);
    c.Mask.reset();
    c.Constant.clear();
    switch (c.RightKind) {
      case ttIdentifier: case ttString:
        // A quoted operand is a field name first and a text only otherwise.
        if ((b.Right = cursor_->FieldByName(c.RightText)) != nullptr) {
          b.Compatible = Compatible(b.Left->FieldType, b.Right->FieldType);
          if (c.Op == coLike)
            DatabaseError(DunorConst::FilterLikeField(rtl::AnsiToUtf8(c.RightText)));
        } else if (c.RightKind == ttIdentifier) {
          notFound(c.RightText);
        } else {
          c.Constant = c.RightText;
        }
        break;
      case ttNumber:
        c.Constant = c.RightText;
        break;
      case ttTrue: case ttFalse:
        if (b.Left->FieldType == dtBoolean) c.Constant = c.RightText;
        [[fallthrough]];
      default:
        // Without a pattern LIKE would have nothing to match against.
        if (c.Op == coLike) DatabaseError(DunorConst::FilterLikeKeyword(c.RightText));
        break;
    }
    // As written it would test nothing and keep every record.
    if (c.Op == coStarEqual)
      DatabaseError(DunorConst::FilterStarEqual(rtl::AnsiToUtf8(c.LeftField)));
    if (c.Op == coLike) {
      buildMask(c);
      // Any match puts the first literal entry on a byte that upper-cases to
      // it, so a text holding none of those bytes is out without the matcher.
      const auto& items = c.Mask->Items();
      for (size_t k = 0; k + 1 < items.size(); ++k) {
        if (items[k].AnyChar) continue;
        for (int byte = 0; byte < 256; ++byte)
          if (rtl::AnsiUpperChar(static_cast<unsigned char>(byte)) == items[k].Ch) b.LikeNeedles += static_cast<char>(byte);
        break;
      }
    } else if (!b.Right) {
      // Converted once here rather than once per record.
      const TDunorField& f = *b.Left;
      TextToValue(*cursor_, scratch.Data(), c.Constant, f);
      if (HeldAsText(f.FieldType)) {
        b.ConstantNull = cursor_->IsNullRef(scratch.Data(), f);
        b.ConstantText = cursor_->GetString(scratch.Data(), f);
      } else {
        b.ConstantSlot.assign(scratch.Data() + f.Offset, scratch.Data() + f.Offset + f.DataSize);
      }
      cursor_->ClearSlot(scratch.Data(), f);
    }
  }
  filterBindings_ = std::move(bindings);
  filterCursor_ = cursor_;
}

// --- testing a record ------------------------------------------------------

int TDunorDataset::CompareCondition(const TFilterBinding& b, const uint8_t* values) const {
  const TDunorField& l = *b.Left;
  const bool ci = FilterOptions & foCaseInsensitive;
  const uint8_t* slot = values + l.Offset;
  if (b.Right) {
    const TDunorField& r = *b.Right;
    if (HeldAsText(l.FieldType))
      return CompareHeld(l.FieldType, cursor_->IsNullRef(values, l), cursor_->GetString(values, l),
                         cursor_->IsNullRef(values, r), cursor_->GetString(values, r), ci);
    if (l.FieldType == dtSmallStr) {
      // Two short strings may differ in slot width; each is read with its own.
      std::string_view a = cursor_->GetString(values, l), z = cursor_->GetString(values, r);
      if (l.Alignment == 1 && a.size() != z.size()) return a.size() < z.size() ? -1 : 1;
      return CompareStrings(a, z, ci);
    }
    return CompareValues(*cursor_, slot, values + r.Offset, l, ci);
  }
  if (HeldAsText(l.FieldType))
    return CompareHeld(l.FieldType, cursor_->IsNullRef(values, l), cursor_->GetString(values, l), b.ConstantNull,
                       b.ConstantText, ci);
  return CompareValues(*cursor_, slot, b.ConstantSlot.data(), l, ci);
}

bool TDunorDataset::MatchFilterConditions(const TDunorRecord* record) {
  if (!filterConditions_ || filterConditions_->empty()) return true;
  if (filterCursor_ != cursor_ || filterBindings_.size() != filterConditions_->size()) ResolveFilter();
  if (!record || !record->Values) return false;  // released by a rollback elsewhere
  std::string scratch;
  for (size_t i = 0; i < filterBindings_.size(); ++i) {
    const TDunorCField& c = (*filterConditions_)[i];
    const TFilterBinding& b = filterBindings_[i];
    bool pass;
    if (c.Op == coLike) {
      const std::string_view text = DisplayText(*cursor_, *b.Left, *record, scratch);
      pass = (b.LikeNeedles.empty() || HoldsAnyOf(text, b.LikeNeedles)) && c.Mask && c.Mask->Matches(text);
    } else {
      if (!b.Compatible) DatabaseError(DunorConst::SFilterTypesNotEqual);
      const int r = CompareCondition(b, record->Values);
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

bool TDunorDataset::AcceptRecord(TDunorRecord* record) {
  bool accept = filter_.empty() || MatchFilterConditions(record);
  if (accept && OnFilterRecord) {
    FilterRecord = record;
    OnFilterRecord(*this, accept);
  }
  return accept;
}

// --- finding ---------------------------------------------------------------

bool TDunorDataset::FindRecord(bool restart, bool forward) {
  CheckBrowseMode();
  if (filtered_) {
    // The view is already filtered: the ordinary moves, with their own
    // scroll events.
    if (restart) {
      forward ? First() : Last();
      return !view_.Empty();
    }
    forward ? Next() : Prior();
    return !view_.Empty() && (forward ? !Eof() : !Bof());
  }
  Fire(BeforeScroll);
  if (!filter_.empty()) ResolveFilter();
  const std::vector<TDunorRecord*>& rows = view_.Rows();
  const int count = static_cast<int>(rows.size());
  const int step = forward ? 1 : -1;
  int i = restart ? (forward ? 0 : count - 1) : current_ + step;
  int found = -1;
  {
    TFilterStateGuard filtering(*this);
    for (; i >= 0 && i < count; i += step) {
      if (AcceptRecord(rows[static_cast<size_t>(i)])) {
        found = i;
        break;
      }
    }
  }
  if (found < 0) return false;
  current_ = found;
  Resync();
  Fire(AfterScroll);
  return true;
}
