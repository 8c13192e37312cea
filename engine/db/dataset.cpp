/*
 * Drives a dataset through its states (inactive, browse, edit, insert and calc-fields) and tracks
 * bof_ and eof_. Actual record access is left to the Internal* and GetRecord hooks. Every
 * navigation or edit first calls CheckBrowseMode, which posts or cancels a pending edit. The
 * operation then fires its Before event, calls its hooks, resyncs and fires its After event.
 * DataEvent updates modified_ and forwards notices to the attached data sources, holding them back
 * while controls are disabled.
 */
#include "db/DataSet.h"

#include <algorithm>

#include "DunorConst.h"
#include "db/DataSource.h"
#include "rtl/cp1251.h"

TDataSet::TDataSet(std::string name) : Name(std::move(name)) {}

TDataSet::~TDataSet() {
  // The loop walks a copy, so it is unaffected if a call changes dataSources_.
  for (TDataSource* s : std::vector<TDataSource*>(dataSources_)) s->SetDataSet(nullptr);
}

void TDataSet::DatabaseError(const std::string& message) const {
  // A named dataset prefixes its errors; with Name "Orders", the message becomes "Orders:
  // message".
  throw EDatabaseError(Name.empty() ? message : Name + ": " + message);
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(DBConst::SDataSetClosed);
}

void TDataSet::CheckCanModifyOrFail() const {
  if (!GetCanModify()) DatabaseError(DBConst::SDataSetReadOnly);
}

void TDataSet::AddDataSource(TDataSource* source) {
  if (std::find(dataSources_.begin(), dataSources_.end(), source) == dataSources_.end()) dataSources_.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source), dataSources_.end());
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
  if (event == deFieldChange && field) {
    // modified_ is set only while editing or inserting, but the field's OnChange fires in any
    // state.
    if (state_ == dsEdit || state_ == dsInsert) modified_ = true;
    if (field->OnChange) field->OnChange(*field);
  }
  if (dataSources_.empty()) return;
  // Controls hear nothing while disabled; they get one change notice when
  // enabled again. The browse-mode check must still reach them, and so must
  // an open or a close.
  if (disableCount_ > 0 && event != deCheckBrowseMode && event != deUpdateRecord) {
    changedWhileDisabled_ = true;
    if (event == deUpdateState)
      for (TDataSource* s : std::vector<TDataSource*>(dataSources_)) s->ActiveCheck();
    return;
  }
  for (TDataSource* s : std::vector<TDataSource*>(dataSources_)) s->DataEvent(event, field);
}

void TDataSet::EnableControls() {
  // Extra enables past zero do nothing. The deferred change notice goes out once, on the last
  // enable.
  if (disableCount_ > 0 && --disableCount_ == 0 && changedWhileDisabled_) {
    changedWhileDisabled_ = false;
    DataEvent(deDataSetChange);
  }
}

void TDataSet::SetState(TDataSetState state) {
  if (state == state_) return;
  state_ = state;
  // Every state change starts out unmodified, so a fresh Edit posts only after a field changes.
  modified_ = false;
  DataEvent(deUpdateState);
}

// --- fields -----------------------------------------------------------------

TField* TDataSet::FindField(const std::string& name) const {
  const std::string ansi = rtl::Utf8ToAnsi(name);
  for (const auto& f : fields_)
    if (rtl::AnsiSameText(rtl::Utf8ToAnsi(f->FieldName()), ansi)) return f.get();
  return nullptr;
}

TField* TDataSet::FieldByName(const std::string& name) const {
  TField* f = FindField(name);
  // Because DatabaseError throws, this method never returns null.
  if (!f) DatabaseError(DBConst::FieldNotFound(name));
  return f;
}

TField* TDataSet::AddCalcField(const std::string& name, TFieldType type, int size) {
  auto f = std::make_unique<TField>(this, name, type, size, fkCalculated);
  f->FieldNo = 0;
  f->Index = FieldCount();
  // CalcIndex counts the non-data fields already present, so calculated fields are numbered 0, 1,
  // 2 in the order they were added.
  f->CalcIndex = static_cast<int>(
      std::count_if(fields_.begin(), fields_.end(), [](const auto& x) { return x->FieldKind() != fkData; }));
  fields_.push_back(std::move(f));
  return fields_.back().get();
}

void TDataSet::CreateFields() {
  // If any data field already exists the fields are kept, so repeated calls create no duplicates.
  if (std::any_of(fields_.begin(), fields_.end(), [](const auto& f) { return f->FieldKind() == fkData; })) return;
  // Data fields come first, in definition order; calculated ones follow.
  std::vector<std::unique_ptr<TField>> made;
  int no = 0;
  for (const TFieldDef& d : FieldDefs.Items()) {
    auto f = std::make_unique<TField>(this, d.Name, d.DataType, d.Size, fkData);
    f->FieldNo = ++no;
    made.push_back(std::move(f));
  }
  for (auto& f : fields_) made.push_back(std::move(f));
  fields_ = std::move(made);
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->Index = static_cast<int>(i);
  // Index is renumbered over the merged list, and there is one calcValues_ slot per non-data
  // field.
  calcValues_.assign(static_cast<size_t>(std::count_if(fields_.begin(), fields_.end(),
                                                       [](const auto& f) { return f->FieldKind() != fkData; })),
                     TFieldValue());
}

void TDataSet::DestroyDataFields() {
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [](const auto& f) { return f->FieldKind() == fkData; }),
                fields_.end());
  // Calculated fields survive and are renumbered from 0; calcValues_ keeps its size.
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->Index = static_cast<int>(i);
}

void TDataSet::CalculateFields() {
  if (calcValues_.empty()) return;
  // Values are cleared even when no handler runs. The dsCalcFields state holds only for the
  // handler's call and is restored if it throws.
  ClearCalcFields();
  if (!AutoCalcFields || !OnCalcFields) return;
  TDataSetState saved = state_;
  state_ = dsCalcFields;
  try {
    OnCalcFields(*this);
  } catch (...) {
    state_ = saved;
    throw;
  }
  state_ = saved;
}

// --- open and close --------------------------------------------------------

void TDataSet::Open() {
  if (Active()) return;
  Fire(BeforeOpen);
  InternalOpen();
  // The state is set directly rather than through SetState, so deUpdateState goes out only once,
  // after the first record has been read.
  state_ = dsBrowse;
  modified_ = false;
  ReadFirst();
  DataEvent(deUpdateState);
  Fire(AfterOpen);
}

void TDataSet::Close() {
  if (!Active()) return;
  Fire(BeforeClose);
  // An unposted edit goes with the rows, without the cancel hook: the table
  // keeps its records and the pending count stays as it was.
  InternalClose();
  state_ = dsInactive;
  modified_ = false;
  bof_ = eof_ = true;
  DataEvent(deUpdateState);
  Fire(AfterClose);
}

// --- navigation ------------------------------------------------------------

void TDataSet::ReadFirst() {
  InternalFirst();
  // bof_ is always true here. eof_ is true when there is no first record, so an empty dataset ends
  // with both true.
  eof_ = GetRecord(gmNext, false) != grOK;
  bof_ = true;
}

void TDataSet::Resync() {
  // Current row first; from "before the first" or past the end, the
  // neighbour the view has.
  if (GetRecord(gmCurrent, false) == grOK) {
    bof_ = eof_ = false;
  } else if (GetRecord(gmNext, false) == grOK) {
    bof_ = eof_ = false;
  } else if (GetRecord(gmPrior, false) == grOK) {
    bof_ = false;
    eof_ = true;
  } else {
    bof_ = eof_ = true;
  }
  // An empty dataset forces both flags true, whatever the reads reported.
  if (RecordCount() == 0) bof_ = eof_ = true;
  DataEvent(deDataSetChange);
}

void TDataSet::First() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  ReadFirst();
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  InternalLast();
  // bof_ is true only when there is no last record to read.
  bof_ = GetRecord(gmPrior, false) != grOK;
  eof_ = true;
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

void TDataSet::Next() {
  CheckBrowseMode();
  if (eof_) return;
  Fire(BeforeScroll);
  if (GetRecord(gmNext, false) == grOK)
    bof_ = false;
  else
    eof_ = true;
  DataEvent(deDataSetScroll);
  Fire(AfterScroll);
}

void TDataSet::Prior() {
  CheckBrowseMode();
  if (bof_) return;
  Fire(BeforeScroll);
  if (GetRecord(gmPrior, false) == grOK)
    eof_ = false;
  else
    bof_ = true;
  DataEvent(deDataSetScroll);
  Fire(AfterScroll);
}

int TDataSet::MoveBy(int distance) {
  int moved = 0;
  // Only steps that land on a record are counted. With 3 rows and the cursor at row 1, MoveBy(5)
  // reaches row 3, fails the next step and returns 2.
  for (; distance > 0 && !eof_; --distance) {
    Next();
    if (!eof_) ++moved;
  }
  for (; distance < 0 && !bof_; ++distance) {
    Prior();
    if (!bof_) --moved;
  }
  return moved;
}

int TDataSet::RecNo() const { return Active() ? CurrentRecNo() : -1; }

void TDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  // The check against the current row comes before clamping. With 4 records, 0 goes to 1 and 10
  // goes to 4.
  if (value == RecNo()) return;
  const int count = RecordCount();
  if (count == 0) return;
  value = std::clamp(value, 1, count);
  Fire(BeforeScroll);
  InternalSetRecNo(value);
  Resync();
  Fire(AfterScroll);
}

TBookmark TDataSet::GetBookmark() const { return Active() && !IsEmpty() ? CurrentBookmark() : nullptr; }

void TDataSet::GotoBookmark(TBookmark bookmark) {
  CheckBrowseMode();
  Fire(BeforeScroll);
  InternalGotoBookmark(bookmark);
  Resync();
  Fire(AfterScroll);
}

// --- editing ---------------------------------------------------------------

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  // A pending edit is posted if any field changed, and cancelled otherwise.
  if (state_ == dsEdit || state_ == dsInsert) {
    DataEvent(deUpdateRecord);
    if (modified_)
      Post();
    else
      Cancel();
  }
}

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckActive();
  // Editing an empty dataset starts an insert instead.
  if (RecordCount() == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModifyOrFail();
  InternalEdit();
  SetState(dsEdit);
  DataEvent(deRecordChange);
  Fire(AfterEdit);
}

void TDataSet::Insert() {
  CheckBrowseMode();
  CheckCanModifyOrFail();
  InternalInsert();
  InternalInitRecord();
  SetState(dsInsert);
  try {
    InternalNewRecord();
  } catch (...) {
    InternalCancel();
    SetState(dsBrowse);
    Resync();
    throw;
  }
  DataEvent(deDataSetChange);
  Fire(AfterInsert);
}

void TDataSet::Append() { Insert(); }

void TDataSet::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  // deUpdateRecord lets controls write their pending values before BeforePost fires.
  DataEvent(deUpdateRecord);
  Fire(BeforePost);
  InternalPost();
  SetState(dsBrowse);
  Resync();
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  Fire(BeforeCancel);
  InternalCancel();
  SetState(dsBrowse);
  Resync();
  Fire(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting while inserting or setting a key only cancels that state.
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  if (RecordCount() == 0) DatabaseError(DBConst::SDataSetEmpty);
  // Unlike CheckBrowseMode, this neither posts nor cancels a pending edit. The record is deleted
  // and the state returns to browse.
  DataEvent(deCheckBrowseMode);
  InternalBeforeDelete();
  Fire(BeforeScroll);
  InternalDelete();
  SetState(dsBrowse);
  Resync();
  Fire(AfterDelete);
  Fire(AfterScroll);
}

void TDataSet::AddRecord(const std::vector<TFieldValue>& values, bool append) {
  CheckBrowseMode();
  CheckCanModifyOrFail();
  Fire(BeforeInsert);
  // The values go in through the hook without passing through the insert state.
  InternalAddRecord(values, append);
  Resync();
  Fire(AfterInsert);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  Fire(BeforeRefresh);
  try {
    InternalRefresh();
  } catch (...) {
    // Whatever the hook got to change, the rows shown follow it.
    Resync();
    throw;
  }
  Resync();
  Fire(AfterRefresh);
}
