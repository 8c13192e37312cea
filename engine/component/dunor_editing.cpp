// TDunorDataset: editing hooks, new-record defaults, the unique-key check,
// saving, and committing or rolling back pending changes.
#include <algorithm>
#include <cstring>

#include "DunorConst.h"
#include "DunorTbl.h"
#include "component/dunor_master_link.h"
#include "component/record_view.h"
#include "component/unicod.h"
#include "order/DunorOrder.h"
#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "server/store_table.h"

void TDunorDataset::RaisePending(bool notify) {
  if (pending_++ == 0 && notify && OnNeedToSaveChange) OnNeedToSaveChange(*this);
}

void TDunorDataset::InternalEdit() {
  if (readOnly_) DatabaseError(DunorConst::SRecordReadOnly);
  Fire(BeforeEdit);
  TDunorRecord* e = CurrentRecord();
  if (!e || !cursor_->BeginEdit(e)) throw EAbort();
  RaisePending();
  editEntry_ = e;
  cursor_->CopyValues(e->Values, editBuffer_.Data());
}

void TDunorDataset::InternalInsert() {
  if (readOnly_) DatabaseError(DunorConst::SReadOnlyAdd);
  Fire(BeforeInsert);
  RaisePending();
  if (dunor::StoreTable* server = ServerTable()) server->BeginInsert();
}

void TDunorDataset::InternalInitRecord() {
  cursor_->FreeValues(editBuffer_.Data());
  std::memset(editBuffer_.Data(), 0, static_cast<size_t>(std::max(cursor_->RecordSize(), 1)));
  editEntry_ = nullptr;
  ClearCalcFields();
}

void TDunorDataset::ApplyDefault(TField& field, const std::string& text) {
  const TFieldType t = field.DataType();
  if (text == "TODAY" && t == ftDate) return field.SetAsInteger(rtl::Today());
  if (text == "NOW" && (t == ftDateTime || t == ftDate || t == ftTime)) return field.SetAsDateTime(rtl::Now());
  if (text == "UNICOD" && t == ftString) return field.SetAsString(dunor::NextUnicode());
  field.SetAsString(text);
}

void TDunorDataset::InternalNewRecord() {
  for (const auto& f : Fields()) {
    if (f->FieldNo <= 0) continue;
    std::string text = f->DefaultExpression;
    if (text.empty()) {
      const TDunorField* d = Descriptor(*f);
      if (d) text = rtl::AnsiToUtf8(d->DefaultValue);
    }
    if (!text.empty()) ApplyDefault(*f, text);
  }
  // A detail record starts with its open master's key values; with no open
  // master its range fields stay empty. The link's list is empty while no
  // open master is linked: the property text may name fields a closed master
  // does not have yet.
  if (masterLink_ && masterLink_->Active()) {
    const std::vector<TField*>& masters = masterLink_->MasterFieldList();
    const auto details = dunor::SplitFieldNames(rangeFieldNames_);
    for (size_t i = 0; i < std::min(masters.size(), details.size()); ++i)
      FieldByName(details[i])->SetValue(masters[i]->Value());
  }
  Fire(OnNewRecord);
}

void TDunorDataset::CheckUnique(const uint8_t* values, const TDunorRecord* except, const char* prefix) {
  if (!CheckKeyViolation || UniqueFieldNames.empty()) return;
  if (cursor_->FindDuplicate(values, except, rtl::Utf8ToAnsi(UniqueFieldNames)))
    DatabaseError(std::string(prefix) + DunorConst::SKeyViolation);
}

void TDunorDataset::PostEdit() {
  TDunorRecord* e = editEntry_;
  bool keyChanged = true;
  const KeyBuffer& index = keys_[kIndexKey];
  if (!indexFieldNames_.empty() && e && e->OldValues)
    keyChanged = CompareRecords(*cursor_, editBuffer_.Data(), e->OldValues, index.Fields) != 0;
  CheckUnique(editBuffer_.Data(), e, DunorConst::SErrorSaving);
  std::string error;
  if (!cursor_->PostRecord(editBuffer_.Data(), e, error)) DatabaseError(DunorConst::SErrorSaving + error);
  sorted_ = sorted_ && !keyChanged;
}

void TDunorDataset::PostInsert(bool inOrder) {
  CheckUnique(editBuffer_.Data(), nullptr, DunorConst::SErrorSavingNew);
  std::string error;
  TDunorRecord* posted = nullptr;
  if (!cursor_->PostRecord(editBuffer_.Data(), nullptr, error, &posted))
    DatabaseError(DunorConst::SErrorSavingNew + error);
  if (dunor::StoreTable* server = ServerTable()) server->Attach(posted);
  view_->Append(posted);
  current_ = view_->Count() - 1;
  if (inOrder && !indexFieldNames_.empty() && sorted_ && (sortOptions_ & vsoInsertInOrder)) {
    int at = FindInsertPosition(*cursor_, view_->Rows(), keys_[kIndexKey].Fields, sortOptions_ & vsoDescendSort);
    if (at >= 0) {
      view_->MoveLast(at);
      current_ = at;
    }
  } else if (sorted_ && !indexFieldNames_.empty() && view_->Count() > 1) {
    // A record that stays last out of key order ends the view's key order,
    // so a binary search can never miss it.
    int r = CompareRecords(*cursor_, view_->At(current_ - 1)->Values, posted->Values, keys_[kIndexKey].Fields);
    if ((sortOptions_ & vsoDescendSort) ? r < 0 : r > 0) sorted_ = false;
  }
}

void TDunorDataset::InternalPost() {
  if (State() == dsEdit)
    PostEdit();
  else
    PostInsert(true);
  editEntry_ = nullptr;
}

void TDunorDataset::InternalCancel() {
  // Only the unposted changes go: what was posted stays, with its state and
  // its old values, so a later save cannot write older values over it.
  editEntry_ = nullptr;
  if (cursor_) cursor_->FreeValues(editBuffer_.Data());
  if (pending_ > 0 && --pending_ == 0 && OnNeedToSaveChange) OnNeedToSaveChange(*this);
}

void TDunorDataset::InternalBeforeDelete() {
  if (readOnly_) DatabaseError(DunorConst::SRecordReadOnlyDelete);
  Fire(BeforeDelete);
}

void TDunorDataset::InternalDelete() {
  TDunorRecord* e = CurrentRecord();
  std::string error;
  if (!e) DatabaseError(std::string(DunorConst::SErrorDeleting) + DunorConst::SRecordNotFound);
  if (!cursor_->DeleteRecord(e, error)) DatabaseError(DunorConst::SErrorDeleting + error);
  view_->Erase(current_);
  RaisePending();
}

void TDunorDataset::InternalAddRecord(const std::vector<TFieldValue>& values, bool append) {
  if (append) current_ = view_->Count();
  InternalInitRecord();
  SetStateQuiet(dsInsert);
  try {
    size_t i = 0;
    for (const auto& f : Fields()) {
      if (f->FieldKind() != fkData) continue;
      if (i >= values.size()) break;
      f->SetValue(values[i++]);
    }
    PostInsert(false);
  } catch (...) {
    cursor_->FreeValues(editBuffer_.Data());
    SetStateQuiet(dsBrowse);
    throw;
  }
  cursor_->FreeValues(editBuffer_.Data());
  SetStateQuiet(dsBrowse);
  RaisePending();
}

// --- saving and pending changes -------------------------------------------

void TDunorDataset::SaveToFile(const std::string& fileName) {
  if (!cursor_) return;
  std::string error;
  bool replaced = false;
  if (cursor_->SaveToFile(fileName, SaveOptions, sortOptions_ & vsoCaseInsensitive, rtl::Utf8ToAnsi(indexFieldNames_),
                          error, &replaced))
    return;
  if (replaced) throw dunor::EFileReplaced(Name.empty() ? error : Name + ": " + error);
  DatabaseError(error);
}

void TDunorDataset::FlushChanges() {
  if (State() == dsEdit || State() == dsInsert) Post();
  SaveChanges();
}

void TDunorDataset::CancelChanges() {
  if (!Active() || !HasChanges()) return;
  Cancel();
  if (dunor::StoreTable* server = ServerTable()) server->CancelInserted();
  cursor_->CancelAll();
  // Records released by the rollback may sit in other views sharing the table.
  ForEachSharer([this](TDunorDataset& d) {
    if (&d != this && d.Active()) d.Rebuild(true);
  });
  Rebuild(true);
  pending_ = 0;
  if (OnNeedToSaveChange) OnNeedToSaveChange(*this);
}

void TDunorDataset::CommitChanges() {
  if (!Active() || !HasChanges()) return;
  CheckBrowseMode();
  cursor_->CommitAll();
  ForEachSharer([this](TDunorDataset& d) {
    if (&d != this && d.Active()) d.Rebuild(true);
  });
  Rebuild(true);
  pending_ = 0;
  if (OnNeedToSaveChange) OnNeedToSaveChange(*this);
}

void TDunorDataset::EmptyTable() {
  if (!Active()) DatabaseError(DBConst::SDataSetClosed);
  // An unposted edit would refer to records about to go.
  Cancel();
  ForEachSharer([](TDunorDataset& d) {
    if (!d.Active()) return;
    d.Cancel();
    d.DisableControls();
    d.view_->Clear();
    d.current_ = -1;
    d.activeEntry_ = nullptr;
  });
  // On a server the records go as pending deletes, which a save sends.
  dunor::StoreTable* server = ServerTable();
  if (!server)
    cursor_->Clear(false);
  else if (server->DeleteAll())
    RaisePending();
  ForEachSharer([](TDunorDataset& d) {
    if (!d.Active()) return;
    d.First();
    d.EnableControls();
  });
}

// --- refresh ---------------------------------------------------------------

void TDunorDataset::InternalRefresh() {
  // Another view over these records would be left pointing at released ones.
  if (cloneSource_) DatabaseError(DunorConst::SRefreshClone);
  if (!clones_.empty()) DatabaseError(DunorConst::SRefreshWithClones);
  if (serverTable_) return RefreshFromServer();
  std::string remembered;
  if (!UniqueFieldNames.empty() && CurrentRecord()) {
    for (const std::string& name : dunor::SplitFieldNames(UniqueFieldNames))
      remembered += FieldByName(name)->AsString() + "\t";
  }
  {
    // While loading, rebuilds keep no position and raise no scroll events.
    // The flag comes back on every path: a failed save or load leaves the
    // open table, its view and the current record as they were.
    struct Loading {
      bool& complete;
      ~Loading() { complete = true; }
    } loading{openComplete_};
    openComplete_ = false;
    Fire(BeforeScroll);
    if (HasChanges()) FlushChanges();
    LoadData();
    AcquireBuffers();
    if (MasterRangeKeys()) rangeActive_ = true;
    if (cursor_->RecordCount() > 0) Rebuild(false);
  }
  if (!remembered.empty()) {
    // Find the record with the remembered unique-key values.
    KeyBuffer& key = keys_[kSearchKey];
    PrepareKey(kSearchKey, UniqueFieldNames);
    int pos = 1;
    for (size_t i = 0; i < key.Fields.size(); ++i)
      TextToValue(*cursor_, key.Data(), rtl::Utf8ToAnsi(dunor::ExtractTabItem(remembered, pos)), *key.Fields[i]);
    current_ = FindKey(*cursor_, view_->Rows(), key.Data(), key.Fields, key.KeyCount, 0, false);
  }
  Fire(AfterScroll);
}
