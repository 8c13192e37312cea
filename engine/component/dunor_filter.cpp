// TDunorDataset: the Filter text and its conditions, which a FilterBinding
// binds to the open table, testing records, and the find walk.
#include "DunorConst.h"
#include "DunorTbl.h"
#include "component/filter_binding.h"
#include "component/record_view.h"
#include "filter/DunorParser.h"
#include "rtl/cp1251.h"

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
  filterBinding_->Clear();
}

// --- binding ---------------------------------------------------------------

void TDunorDataset::ResolveFilter() {
  filterBinding_->Clear();
  if (!filterConditions_ || filterConditions_->empty()) return;
  if (!cursor_) DatabaseError(DBConst::SDataSetClosed);
  filterBinding_->Bind(*filterConditions_, *cursor_, *this);
}

// --- testing a record ------------------------------------------------------

bool TDunorDataset::MatchFilterConditions(const TDunorRecord* record) {
  if (!filterConditions_ || filterConditions_->empty()) return true;
  if (!filterBinding_->BoundTo(*filterConditions_, cursor_)) ResolveFilter();
  return record && filterBinding_->Matches(*filterConditions_, *record, FilterOptions & foCaseInsensitive, *this);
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
      return !view_->Empty();
    }
    forward ? Next() : Prior();
    return !view_->Empty() && (forward ? !Eof() : !Bof());
  }
  Fire(BeforeScroll);
  if (!filter_.empty()) ResolveFilter();
  const std::vector<TDunorRecord*>& rows = view_->Rows();
  const int count = static_cast<int>(rows.size());
  const int step = forward ? 1 : -1;
  int i = restart ? (forward ? 0 : count - 1) : current_ + step;
  int found = -1;
  {
    FilterStateGuard filtering(*this);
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
