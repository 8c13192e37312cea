// TDunorDataset: opening and closing, the view and its rebuild, fetching,
// bookmarks, and reading and writing field values.
#include <algorithm>
#include <cstring>

#include "DunorConst.h"
#include "DunorTbl.h"
#include "component/dunor_master_link.h"
#include "component/filter_binding.h"
#include "component/record_view.h"
#include "rtl/cp1251.h"
#include "server/store_table.h"
#include "table/slot_access.h"

using dunor::Load;
using dunor::Store;

namespace {

// Upper bound on the per-record buffer size that InternalOpen computes; a larger layout makes the
// open fail.
constexpr int kMaxRecordBuffer = 65535;
// Bookmark, its flag and the record number that trail every record buffer.
constexpr int kTrailerSize = static_cast<int>(sizeof(void*) + 1 + sizeof(int32_t));

TFieldType FrameworkType(uint8_t engineType) {
  // Indexed by engine type code; any code at or past kDunorTypeCount maps to ftUnknown instead of
  // reading past the table.
  static const TFieldType kMap[dunor::kDunorTypeCount] = {
      ftUnknown,  ftSmallint, ftInteger, ftLargeint, ftBoolean, ftFloat, ftCurrency, ftDate,    ftTime,
      ftDateTime, ftAutoInc,  ftString,  ftString,   ftBlob,    ftMemo,  ftFmtMemo,  ftGraphic,
  };
  return engineType < dunor::kDunorTypeCount ? kMap[engineType] : ftUnknown;
}

// Zero is a value, not null, for these types.
bool ZeroIsValue(TFieldType t) {
  // FieldValue uses this to decide whether an all-zero slot is null. A zeroed integer reads as 0,
  // but a zeroed date or date-time reads as null.
  return t == ftSmallint || t == ftInteger || t == ftBoolean || t == ftFloat || t == ftCurrency || t == ftTime ||
         t == ftAutoInc;
}

}  // namespace

// view_ and filterBinding_ are created here, so later view_ calls need no null check.
TDunorDataset::TDunorDataset(std::string name)
    : TDataSet(std::move(name)),
      view_(std::make_unique<dunor::RecordView>()),
      filterBinding_(std::make_unique<dunor::FilterBinding>()) {}

// Counts the rows of the view, not the cursor's records, so deleted, out-of-range and filtered-out
// records are not counted.
int TDunorDataset::RecordCount() const { return view_->Count(); }
int TDunorDataset::ViewCount() const { return view_->Count(); }
TDunorRecord* TDunorDataset::ViewRecord(int row) const { return view_->At(row); }
// Sets the position one past the last row, so the next gmPrior fetch steps onto row Count() - 1.
void TDunorDataset::InternalLast() { current_ = view_->Count(); }

TDunorDataset::~TDunorDataset() {
  if (masterLink_) masterLink_->destroying_ = true;
  ReleaseBuffers();
}

// Runs the action on the clone source (or on this dataset if it is not a clone) and then on each
// clone listed on that source.
void TDunorDataset::ForEachSharer(const std::function<void(TDunorDataset&)>& action) {
  TDunorDataset* source = cloneSource_ ? cloneSource_ : this;
  action(*source);
  for (TDunorDataset* clone : source->clones_) action(*clone);
}

void TDunorDataset::AttachClone(TDunorDataset* clone) {
  if (std::find(clones_.begin(), clones_.end(), clone) == clones_.end()) clones_.push_back(clone);
}

void TDunorDataset::DetachClone(TDunorDataset* clone) {
  clones_.erase(std::remove(clones_.begin(), clones_.end(), clone), clones_.end());
}

// --- properties ------------------------------------------------------------

void TDunorDataset::SetIndexFieldNames(const std::string& names) {
  if (names == indexFieldNames_) return;
  const std::string previous = indexFieldNames_;
  indexFieldNames_ = names;
  if (Active()) {
    try {
      // PrepareKey clears the key before it can fail. That is why the catch restores the old names
      // and prepares them again; without this the index key would be left with no fields.
      PrepareKey(kIndexKey, indexFieldNames_);
    } catch (...) {
      // A list that cannot be a key leaves the order that was in force.
      indexFieldNames_ = previous;
      PrepareKey(kIndexKey, indexFieldNames_);
      throw;
    }
    // Re-sorts under the new order and keeps the current record if it is still in the view.
    Rebuild(true);
  }
}

void TDunorDataset::SetSortOptions(TDunorSortOptions options) {
  sortOptions_ = options;
  if (Active()) Rebuild(true);
}

void TDunorDataset::SetReadOnly(bool value) {
  if (Active()) CheckBrowseMode();
  readOnly_ = value;
}

void TDunorDataset::SetDatabase(TDunorDatabase* database) {
  if (database == database_) return;
  // Closing before switching means the unregister in InternalClose reaches the database this
  // dataset was registered with.
  Close();
  database_ = database;
}

// --- open and close --------------------------------------------------------

void TDunorDataset::BuildFieldDefs() {
  FieldDefs.Clear();
  for (int i = 0; i < cursor_->FieldCount(); ++i) {
    const TDunorField& d = *cursor_->Fields(i);
    // Only the two string types pass a size to the field definitions; every other type passes 0.
    const bool sized = d.FieldType == dtSmallStr || d.FieldType == dtString;
    FieldDefs.Add(rtl::AnsiToUtf8(d.FieldName), FrameworkType(d.FieldType), sized ? d.Size : 0);
  }
}

void TDunorDataset::InternalOpen() {
  current_ = -1;
  activeEntry_ = nullptr;
  openComplete_ = false;
  LoadData();
  BuildFieldDefs();
  CreateFields();
  // The buffer holds the record, 9 bytes for each calculated value and the trailer. For example,
  // with RecordSize 1000, 3 calculated values and 8-byte pointers: 1000 + 27 + 13 = 1040.
  const int bufferSize = cursor_->RecordSize() + static_cast<int>(calcValues_.size()) * 9 + kTrailerSize;
  if (bufferSize > kMaxRecordBuffer) {
    // The data fields are destroyed before raising, so a later open creates them again.
    DestroyDataFields();
    DatabaseError(DunorConst::BufferTooLarge(bufferSize));
  }
  try {
    AcquireBuffers();
  } catch (...) {
    ReleaseBuffers();
    DestroyDataFields();
    throw;
  }
  view_->Clear();
  rangeActive_ = MasterRangeKeys();
  try {
    // openComplete_ is still false, so this rebuild keeps no position and fires no scroll events.
    // An empty table skips it, and the view stays cleared.
    if (cursor_->RecordCount() > 0) Rebuild(false);
  } catch (...) {
    // A filter that fails leaves the dataset closed and ready to open again.
    ReleaseBuffers();
    DestroyDataFields();
    throw;
  }
  current_ = -1;
  openComplete_ = true;
  // The dataset is registered only after every step has succeeded, so a failed open is never in
  // the database's list.
  if (database_) database_->RegisterOpen(this);
}

void TDunorDataset::AcquireBuffers() {
  descriptors_.clear();
  for (const auto& f : Fields())
    if (f->FieldKind() == fkData) descriptors_.push_back(cursor_->Fields(f->FieldNo - 1));
  // Each key slot gets its own record-sized buffer from the cursor.
  for (KeyBuffer& k : keys_) k.Buffer = cursor_->AllocRecordBuffer();
  editBuffer_ = cursor_->AllocRecordBuffer();
  PrepareKey(kIndexKey, indexFieldNames_);
  PrepareKey(kRangeStart, rangeFieldNames_);
  PrepareKey(kRangeEnd, rangeFieldNames_);
  // The search key starts with no fields; InternalRefresh prepares it when it needs one.
  PrepareKey(kSearchKey, {});
}

void TDunorDataset::ReleaseBuffers() {
  ReleaseKeys();
  editBuffer_.Reset();
  editEntry_ = nullptr;
  descriptors_.clear();
}

void TDunorDataset::InternalClose() {
  // Raises before anything is released, so a source with open clones stays open.
  if (!clones_.empty()) DatabaseError(DunorConst::SClonesOpen);
  ReleaseBuffers();
  DestroyDataFields();
  current_ = -1;
  activeEntry_ = nullptr;
  view_->Clear();
  openComplete_ = false;
  if (database_) database_->UnregisterOpen(this);
}

void TDunorDataset::ReleaseKeys() {
  for (KeyBuffer& k : keys_) {
    k = KeyBuffer();
  }
}

void TDunorDataset::PrepareKey(int index, const std::string& names) {
  KeyBuffer& k = keys_[static_cast<size_t>(index)];
  // Values the old key buffer holds are freed before it is zeroed. std::max makes sure at least
  // one byte is cleared even when RecordSize is 0.
  if (cursor_ && k.Data()) {
    cursor_->FreeValues(k.Data());
    std::memset(k.Data(), 0, static_cast<size_t>(std::max(cursor_->RecordSize(), 1)));
  }
  k.Fields.clear();
  k.FieldObjects.clear();
  k.KeyCount = 0;
  // Empty names leave the key with no fields. For the index key that means Rebuild does no sort.
  if (names.empty() || !cursor_) return;
  const std::string ansi = rtl::Utf8ToAnsi(names);
  for (const std::string& name : dunor::SplitFieldNames(ansi))
    k.FieldObjects.push_back(FieldByName(rtl::AnsiToUtf8(name)));
  BuildFieldList(*cursor_, k.Fields, ansi);
  bool calc =
      std::any_of(k.FieldObjects.begin(), k.FieldObjects.end(), [](TField* f) { return f->FieldKind() != fkData; });
  // The key is refused if any named field is calculated, or if BuildFieldList produced a different
  // count from the names given. Both lists are cleared first, so a refused key has no fields.
  if (calc || k.Fields.size() != k.FieldObjects.size()) {
    k.Fields.clear();
    k.FieldObjects.clear();
    DatabaseError(DunorConst::SCalcOrBlobKey);
  }
  for (size_t i = 0; i < k.Fields.size(); ++i)
    k.Fields[i]->Alignment = static_cast<uint8_t>(k.FieldObjects[i]->Alignment);
  k.KeyCount = static_cast<int>(k.FieldObjects.size());
}

// --- the view --------------------------------------------------------------

void TDunorDataset::Rebuild(bool keepCurrent) {
  // Binding can fail; it does so before anything is touched.
  if (filtered_ && !filter_.empty()) ResolveFilter();
  TDunorRecord* remembered = nullptr;
  // Only an opened dataset remembers its record, disables controls and fires BeforeScroll;
  // rebuilds during an open or load skip all of this.
  if (openComplete_) {
    CheckBrowseMode();
    if (current_ >= 0 && current_ < view_->Count()) remembered = view_->At(current_);
    DisableControls();
    Fire(BeforeScroll);
  }
  // The filter state holds for the whole pass and is given back however it
  // ends, so a failing handler leaves a consistent (empty) view behind.
  const TDataSetState saved = State();
  std::vector<TDunorRecord*>& rows = view_->Edit();
  rows.clear();
  rows.reserve(static_cast<size_t>(cursor_->RecordCount()));
  // In dsFilter, field reads go to FilterRecord (see ReadBuffer), so filter handlers see the
  // record being tested.
  SetStateQuiet(dsFilter);
  try {
    const bool filtered = filtered_;
    for (TDunorRecord* e : cursor_->RecordList()) {
      // Deleted and removed records never enter the view; range is checked before the filter.
      if (e->State == rsDeleted || e->State == rsRemoved) continue;
      if (rangeActive_ && !InRange(e)) continue;
      if (!filtered || AcceptRecord(e)) rows.push_back(e);
    }
  } catch (...) {
    // On failure the view is left empty and unpositioned, the saved state comes back, and controls
    // are re-enabled before the exception goes on.
    SetStateQuiet(saved);
    FilterRecord = nullptr;
    rows.clear();
    current_ = -1;
    activeEntry_ = nullptr;
    if (openComplete_) {
      Resync();
      EnableControls();
    }
    throw;
  }
  SetStateQuiet(saved);
  FilterRecord = nullptr;
  const KeyBuffer& index = keys_[kIndexKey];
  sorted_ = false;
  if (!index.Fields.empty()) {
    // sorted_ is true only when an index key exists; PostInsert relies on it to decide whether an
    // insert can keep the key order.
    dunor::SortEntries(*cursor_, rows, index.Fields, sortOptions_ & vsoCaseInsensitive, sortOptions_ & vsoDescendSort);
    sorted_ = true;
  }
  current_ = -1;
  if (openComplete_) {
    // The remembered record is found by pointer. If it is no longer in the view, the position
    // becomes -1.
    if (remembered && keepCurrent) {
      // The pass above was linear already; so is this.
      auto it = std::find(rows.begin(), rows.end(), remembered);
      current_ = it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
    }
    Resync();
    Fire(AfterScroll);
    EnableControls();
  }
}

// --- fetching --------------------------------------------------------------

TGetResult TDunorDataset::GetRecord(TGetMode mode, bool check) {
  // With 3 rows, last is 2: gmNext from -1 lands on row 0, while gmNext from row 2 returns grEOF.
  const int last = view_->Count() - 1;
  if (view_->Empty()) return grEOF;
  switch (mode) {
    case gmNext:
      if (current_ >= last) return grEOF;
      ++current_;
      break;
    case gmPrior:
      if (current_ <= 0) return grBOF;
      --current_;
      break;
    case gmCurrent:
      // An out-of-range position is an error, but it raises only when check is set.
      if (current_ < 0 || current_ > last) {
        if (check) DatabaseError(DunorConst::SNoRecords);
        return grError;
      }
      break;
  }
  Fetched();
  return grOK;
}

void TDunorDataset::Fetched() {
  // Browsing reads the record's own values; a copy is made only for an edit.
  activeEntry_ = view_->At(current_);
  // The record number is 1-based: row 0 is record 1.
  activeRecNo_ = current_ + 1;
  CalculateFields();
}

TDunorRecord* TDunorDataset::CurrentRecord() const {
  // Returns null while the position is outside the view, for example at -1 or at Count() after
  // InternalLast.
  return current_ >= 0 && current_ < view_->Count() ? activeEntry_ : nullptr;
}

int TDunorDataset::CurrentRecNo() const {
  // Records being calculated or inserted have no number; an empty view reports 0.
  if (State() == dsInternalCalc) return -1;
  if (State() == dsInsert) return -1;
  return view_->Empty() ? 0 : activeRecNo_;
}

void TDunorDataset::InternalGotoBookmark(TBookmark bookmark) {
  const int row = view_->Find(bookmark);
  // An unknown bookmark leaves the position where it was.
  if (row >= 0) current_ = row;
}

bool TDunorDataset::BookmarkValid(TBookmark bookmark) const { return view_->Find(bookmark) >= 0; }

// A null bookmark sorts before any other. Two non-null ones compare by address, which gives a
// stable order that has nothing to do with the rows' order in the view.
int TDunorDataset::CompareBookmarks(TBookmark a, TBookmark b) const {
  if (!a && !b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  // By identity, not by position.
  auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// --- field values ----------------------------------------------------------

TDunorField* TDunorDataset::Descriptor(const TField& field) const {
  // Calculated fields (FieldNo <= 0) and numbers past the list get no descriptor.
  return field.FieldNo >= 1 && field.FieldNo <= static_cast<int>(descriptors_.size())
             ? descriptors_[static_cast<size_t>(field.FieldNo - 1)]
             : nullptr;
}

const uint8_t* TDunorDataset::ReadBuffer(const TField& field) const {
  // The buffer depends on the state. Browse reads the record's own values, editing reads the
  // private edit copy, dsSetKey reads the search key, and dsFilter reads the record under test.
  switch (State()) {
    case dsBrowse:
    case dsCalcFields: return CurrentRecord() ? CurrentRecord()->Values : nullptr;
    case dsEdit:
    case dsInsert:
    case dsNewValue: return editBuffer_.Data();
    case dsSetKey: return keys_[kSearchKey].Data();
    case dsFilter: return FilterRecord ? FilterRecord->Values : nullptr;
    case dsOldValue: {
      const TDunorRecord* e = editEntry_ ? editEntry_ : CurrentRecord();
      // Old values come from the record's OldValues when it has them.
      if (e && e->OldValues) return e->OldValues;
      return editEntry_ ? editBuffer_.Data() : (e ? e->Values : nullptr);
    }
    default: return nullptr;
  }
}

void TDunorDataset::Decode(const uint8_t* values, const TDunorField& d, const TField& field, TFieldValue& v) const {
  // Values are read at the field's offset by engine type.
  const uint8_t* slot = values + d.Offset;
  v.IsNull = false;
  switch (d.FieldType) {
    case dtSmallInt: v.Int = Load<int16_t>(slot); break;
    case dtInteger:
    case dtAutoInc:
    case dtDate:
    case dtTime: v.Int = Load<int32_t>(slot); break;
    case dtInt64: v.Int = Load<int64_t>(slot); break;
    // A boolean is read as 1 for any non-zero stored value.
    case dtBoolean: v.Int = Load<int16_t>(slot) != 0; break;
    case dtDouble:
    case dtCurrency:
    case dtDateTime: v.Float = Load<double>(slot); break;
    case dtSmallStr:
    case dtString: {
      std::string_view text = cursor_->GetString(values, d);
      // Text is cut to the field's size; for example, with Size 10 a 14-character string reads as
      // its first 10.
      if (field.Size() > 0 && text.size() > static_cast<size_t>(field.Size()))
        text = text.substr(0, static_cast<size_t>(field.Size()));
      v.Text.assign(text);
      break;
    }
    case dtBLOB:
    case dtMemo:
    case dtFmtMemo:
    case dtGraphic: v.Text.assign(cursor_->GetBlob(values, d)); break;
    default: break;
  }
}

bool TDunorDataset::FieldValue(const uint8_t* values, const TField& field, TFieldValue& out) const {
  const TDunorField* d = Descriptor(field);
  if (!d || !values) return false;
  const uint8_t* slot = values + d->Offset;
  switch (d->FieldType) {
    case dtBLOB:
    case dtMemo:
    case dtFmtMemo:
    case dtGraphic:
      // A blob is null when its reference is null or when the 32-bit value four bytes into the
      // slot is zero or negative.
      if (cursor_->IsNullRef(values, *d) || Load<int32_t>(slot + 4) <= 0) return false;
      break;
    case dtString:
      if (cursor_->IsNullRef(values, *d)) return false;
      break;
    default: {
      // For types outside ZeroIsValue, a slot whose bytes are all zero reads as null.
      if (!ZeroIsValue(field.DataType())) {
        bool allZero = true;
        for (int i = 0; i < d->DataSize && allZero; ++i) allZero = slot[i] == 0;
        if (allZero) return false;
      }
    }
  }
  Decode(values, *d, field, out);
  return true;
}

bool TDunorDataset::GetFieldData(const TField& field, TFieldValue& value) const {
  if (!cursor_) return false;
  if (field.FieldKind() != fkData) {
    // Calculated fields are read from calcValues_ by CalcIndex; an index outside the list reads as
    // null.
    const size_t i = static_cast<size_t>(field.CalcIndex);
    if (i >= calcValues_.size() || calcValues_[i].IsNull) return false;
    value = calcValues_[i];
    return true;
  }
  return FieldValue(DataValues(field), field, value);
}

const uint8_t* TDunorDataset::DataValues(const TField& field) const {
  // An empty view has no record to read, except in the states that read a
  // buffer of their own.
  const TDataSetState s = State();
  // An empty view has no record, so reads return null except in dsInsert, dsFilter and dsSetKey,
  // which have their own buffers.
  if (view_->Empty() && s != dsInsert && s != dsFilter && s != dsSetKey) return nullptr;
  return ReadBuffer(field);
}

bool TDunorDataset::GetFieldText(const TField& field, std::string& utf8) const {
  if (!cursor_ || field.FieldKind() != fkData) return false;
  const TDunorField* d = Descriptor(field);
  if (!d || (d->FieldType != dtString && d->FieldType != dtSmallStr)) return false;
  const uint8_t* values = DataValues(field);
  // No values means an empty text and success, not a null.
  if (!values) {
    utf8.clear();
    return true;
  }
  // The null rules of GetFieldData: null and empty texts read as empty.
  std::string_view text = cursor_->GetString(values, *d);
  if (field.Size() > 0 && text.size() > static_cast<size_t>(field.Size()))
    text = text.substr(0, static_cast<size_t>(field.Size()));
  utf8 = rtl::AnsiToUtf8(text);
  return true;
}

bool TDunorDataset::GetFieldNumber(const TField& field, int64_t* whole, double* real) const {
  if (!cursor_ || field.FieldKind() != fkData) return false;
  const TDunorField* d = Descriptor(field);
  if (!d) return false;
  const uint8_t* values = DataValues(field);
  // Without a record the number reads as 0, and zero bytes are not treated as null here. Booleans
  // and other types return false, as does a null output pointer for the field's kind.
  const uint8_t* slot = values ? values + d->Offset : nullptr;
  switch (d->FieldType) {
    case dtSmallInt:
      if (!whole) return false;
      *whole = slot ? Load<int16_t>(slot) : 0;
      return true;
    case dtInteger:
    case dtAutoInc:
    case dtDate:
    case dtTime:
      if (!whole) return false;
      *whole = slot ? Load<int32_t>(slot) : 0;
      return true;
    case dtInt64:
      if (!whole) return false;
      *whole = slot ? Load<int64_t>(slot) : 0;
      return true;
    case dtDouble:
    case dtCurrency:
      if (!real) return false;
      *real = slot ? Load<double>(slot) : 0.0;
      return true;
    default: return false;
  }
}

TFieldValue TDunorDataset::RowValue(int row, const TField& field) const {
  TFieldValue v;
  // Reads any view row directly, without moving the current position.
  if (row < 0 || row >= ViewCount() || field.FieldKind() != fkData) return TFieldValue::Null();
  if (!FieldValue(view_->At(row)->Values, field, v)) return TFieldValue::Null();
  return v;
}

TFieldValue TDunorDataset::RecordValue(const TDunorRecord* record, const TField& field) const {
  TFieldValue v;
  if (!record || field.FieldKind() != fkData || !FieldValue(record->Values, field, v)) return TFieldValue::Null();
  return v;
}

// Every calculated value goes back to a default-constructed TFieldValue.
void TDunorDataset::ClearCalcFields() { std::fill(calcValues_.begin(), calcValues_.end(), TFieldValue()); }

uint8_t* TDunorDataset::WriteBuffer() {
  switch (State()) {
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    // dsInternalCalc writes to the edit buffer, as editing does.
    case dsInternalCalc: return editBuffer_.Data();
    case dsSetKey: return keys_[kSearchKey].Data();
    case dsFilter: return FilterRecord ? FilterRecord->Values : nullptr;
    default: return nullptr;
  }
}

void TDunorDataset::Store(uint8_t* values, const TDunorField& d, const TField& field, const TFieldValue& v) {
  uint8_t* slot = values + d.Offset;
  // Strings and blobs are written through the cursor, with null stored as empty text. Only
  // dtString is cut to the field size.
  if (d.FieldType == dtString || dunor::IsBlobType(d.FieldType)) {
    std::string_view text = v.IsNull ? std::string_view() : std::string_view(v.Text);
    if (d.FieldType == dtString && field.Size() > 0 && text.size() > static_cast<size_t>(field.Size()))
      text = text.substr(0, static_cast<size_t>(field.Size()));
    if (d.FieldType == dtString)
      cursor_->SetString(values, d, text);
    else
      cursor_->SetBlob(values, d, text);
    return;
  }
  // The slot is zeroed first, so a null is stored as all zero bytes, which FieldValue reads back
  // as null for types outside ZeroIsValue.
  std::memset(slot, 0, d.DataSize);
  if (v.IsNull) return;
  switch (d.FieldType) {
    case dtSmallInt: ::Store<int16_t>(slot, static_cast<int16_t>(v.Int)); break;
    case dtInteger:
    case dtAutoInc:
    case dtDate:
    case dtTime: ::Store<int32_t>(slot, static_cast<int32_t>(v.Int)); break;
    case dtInt64: ::Store<int64_t>(slot, v.Int); break;
    // True is stored as -1.
    case dtBoolean: ::Store<int16_t>(slot, v.Int ? int16_t{-1} : int16_t{0}); break;
    case dtDouble:
    case dtCurrency:
    case dtDateTime: ::Store<double>(slot, v.Float); break;
    case dtSmallStr: cursor_->SetString(values, d, v.Text); break;
    default: break;
  }
}

void TDunorDataset::SetFieldData(TField& field, const TFieldValue& value) {
  const TDataSetState s = State();
  if (s != dsEdit && s != dsInsert && s != dsSetKey && s != dsCalcFields && s != dsFilter && s != dsNewValue &&
      s != dsInternalCalc)
    DatabaseError(DunorConst::SNotEditMode);
  if (field.FieldKind() != fkData) {
    const size_t i = static_cast<size_t>(field.CalcIndex);
    if (i < calcValues_.size()) calcValues_[i] = value;
    // Calculated fields send a change event only in editing states, not in dsSetKey, dsCalcFields
    // or dsFilter.
    if (s != dsSetKey && s != dsCalcFields && s != dsFilter) DataEvent(deFieldChange, &field);
    return;
  }
  if (s == dsCalcFields) DatabaseError(DunorConst::SCannotEditCalc);
  const bool keyOrFilter = s == dsSetKey || s == dsFilter;
  if (field.ReadOnly && !keyOrFilter) DatabaseError(DunorConst::FieldReadOnly(field.DisplayName()));
  // Outside key and filter states, writes to an autoinc field are dropped without an error.
  if (field.DataType() == ftAutoInc && !keyOrFilter) return;
  // The validator runs before the store, so if it throws the buffer keeps its old value.
  if (field.OnValidate) field.OnValidate(field);
  const TDunorField* d = Descriptor(field);
  uint8_t* buffer = WriteBuffer();
  // A field with no descriptor, or a state with no buffer, ends the call silently.
  if (!d || !buffer) return;
  Store(buffer, *d, field, value);
  if (!keyOrFilter) DataEvent(deFieldChange, &field);
}
