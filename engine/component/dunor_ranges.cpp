// TDunorDataset: ranges, master-detail, Locate and Lookup, BLOB streams.
#include <algorithm>
#include <cstring>

#include "DunorConst.h"
#include "DunorTbl.h"
#include "component/dunor_master_link.h"
#include "component/record_view.h"
#include "order/DunorOrder.h"
#include "rtl/cp1251.h"
#include "rtl/numconv.h"

// --- values ----------------------------------------------------------------

std::string TVariant::Text() const {
  // Floats go through rtl::FloatToText and booleans become "True" or "False"; null, arrays and any
  // other kind give an empty string.
  switch (kind) {
    case vInt: return std::to_string(i);
    case vFloat: return rtl::FloatToText(f);
    case vBool: return i ? "True" : "False";
    case vText: return s;
    default: return {};
  }
}

namespace {

// A null field gives the default variant. String and memo fields are turned from the table's code
// page into UTF-8, blob and graphic bytes pass unconverted, and every other type is read as a
// float or an integer.
TVariant ToVariant(const TField& field) {
  TFieldValue v = field.Value();
  if (v.IsNull) return {};
  switch (field.DataType()) {
    case ftString:
    case ftMemo:
    case ftFmtMemo: return TVariant(rtl::AnsiToUtf8(v.Text));
    case ftBlob:
    case ftGraphic: return TVariant(v.Text);
    case ftBoolean: return TVariant(v.Int != 0);
    case ftFloat:
    case ftCurrency:
    case ftDateTime: return TVariant(v.Float);
    default: return TVariant(v.Int);
  }
}

}  // namespace

// --- ranges ----------------------------------------------------------------

void TDunorDataset::SetRangeFieldNames(const std::string& names) {
  // The old names are kept so a list that makes PrepareKey throw can be rolled back.
  const std::string previous = rangeFieldNames_;
  rangeFieldNames_ = names;
  if (Active()) {
    try {
      PrepareKey(kRangeStart, rangeFieldNames_);
      PrepareKey(kRangeEnd, rangeFieldNames_);
    } catch (...) {
      // A list that cannot be a key leaves the range keys that were in force.
      rangeFieldNames_ = previous;
      PrepareKey(kRangeStart, rangeFieldNames_);
      PrepareKey(kRangeEnd, rangeFieldNames_);
      throw;
    }
    // A detail bound to a master recomputes its range at once, so the new key fields take effect.
    if (masterLink_ && masterLink_->Active() && !masterLink_->MasterFieldList().empty()) ReRange();
  }
}

// The state is switched quietly to dsSetKey for PrepareKey and restored even when that throws. The
// text is then cut at tabs, one item per key field. For example, "10\tabc" gives the first field
// 10 and the second abc. An empty item leaves its field unset but still counts in KeyCount. The
// loop stops once pos passes the text, so KeyCount can be lower than the number of fields.
void TDunorDataset::FillKey(int k, const std::string& text) {
  const TDataSetState saved = State();
  SetStateQuiet(dsSetKey);
  try {
    PrepareKey(k, rangeFieldNames_);
  } catch (...) {
    SetStateQuiet(saved);
    throw;
  }
  SetStateQuiet(saved);
  KeyBuffer& key = keys_[static_cast<size_t>(k)];
  const std::string ansi = rtl::Utf8ToAnsi(text);
  int pos = 1;
  int taken = 0;
  for (TDunorField* f : key.Fields) {
    if (pos > static_cast<int>(ansi.size())) break;
    const std::string value = dunor::ExtractTabItem(ansi, pos);
    if (!value.empty()) TextToValue(*cursor_, key.Data(), value, *f);
    ++taken;
  }
  key.KeyCount = taken;
}

// A record is in range when it compares at or above the start key and at or below the end key.
// Each comparison covers only that key's KeyCount fields.
bool TDunorDataset::InRange(const TDunorRecord* e) const {
  const KeyBuffer& start = keys_[kRangeStart];
  const KeyBuffer& end = keys_[kRangeEnd];
  return CompareRecords(*cursor_, e->Values, start.Data(), start.Fields, start.KeyCount) >= 0 &&
         CompareRecords(*cursor_, e->Values, end.Data(), end.Fields, end.KeyCount) <= 0;
}

void TDunorDataset::SetRange(const std::string& startText, const std::string& endText) {
  // Without a cursor SetRange returns silently, whereas ApplyRange and CancelRange raise
  // SRangeClosed.
  if (!cursor_) return;
  FillKey(kRangeStart, startText);
  FillKey(kRangeEnd, endText);
  ApplyRange();
}

void TDunorDataset::ApplyRange() {
  if (!cursor_ || cursor_->FieldCount() == 0) DatabaseError(DunorConst::SRangeClosed);
  // A modified record is posted first rather than dropped without a word.
  if (Active()) CheckBrowseMode();
  // On a closed dataset only the flag changes; the view is rebuilt and the cursor moved to First
  // only while active.
  rangeActive_ = true;
  if (Active()) {
    Rebuild(false);
    First();
  }
}

void TDunorDataset::CancelRange() {
  if (!cursor_ || cursor_->FieldCount() == 0) DatabaseError(DunorConst::SRangeClosed);
  if (Active()) CheckBrowseMode();
  rangeActive_ = false;
  if (Active()) Rebuild(true);
}

// --- master-detail ---------------------------------------------------------

TDataSource* TDunorDataset::MasterSource() const { return masterLink_ ? masterLink_->DataSource() : nullptr; }

void TDunorDataset::SetMasterSource(TDataSource* source) {
  if (source) {
    // Walks up the chain of masters, following each TDunorDataset's own MasterSource. If this
    // dataset turns up, the link would be a loop. For example, when A is already B's master,
    // making B A's master reaches A and raises. The walk ends at a dataset that is not a
    // TDunorDataset or has no master.
    for (TDataSet* ds = source->DataSet(); ds;) {
      if (ds == this) DatabaseError(DBConst::SCircularDataLink);
      auto* dunor = dynamic_cast<TDunorDataset*>(ds);
      ds = dunor && dunor->MasterSource() ? dunor->MasterSource()->DataSet() : nullptr;
    }
    if (source->DataSet() && !dynamic_cast<TDunorDataset*>(source->DataSet()))
      DatabaseError(DunorConst::SMasterNotDunor);
  }
  // The link is created on first use here or in SetMasterFields, so either setter may come first.
  if (!masterLink_) masterLink_ = std::make_unique<TDunorMasterLink>(this);
  masterLink_->SetDataSource(source);
}

void TDunorDataset::SetMasterFields(const std::string& names) {
  // Unchanged names return early, so no needless re-range happens.
  if (names == masterFields_) return;
  masterFields_ = names;
  if (!masterLink_) masterLink_ = std::make_unique<TDunorMasterLink>(this);
  masterLink_->ActiveChanged();
}

// Joins the master's current values with a trailing tab each, such as 7 and "X" giving "7\tX\t".
// The same text goes into both range keys, so the range holds only records equal to the master's
// key. Returns false when the link is inactive or names no fields.
bool TDunorDataset::MasterRangeKeys() {
  if (!masterLink_ || !masterLink_->Active()) return false;
  const auto& fields = masterLink_->MasterFieldList();
  if (fields.empty()) return false;
  std::string text;
  for (TField* f : fields) text += f->AsString() + "\t";
  FillKey(kRangeStart, text);
  FillKey(kRangeEnd, text);
  // A master naming more fields than the detail's range keys compares only
  // as many as the detail has.
  return true;
}

void TDunorDataset::ReRange() {
  if (Active()) CheckBrowseMode();
  // Without usable master keys the range in force stays as it is.
  if (!MasterRangeKeys()) return;
  ApplyRange();
}

// --- Locate and Lookup -----------------------------------------------------

int TDunorDataset::Search(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) {
  // Returns a row index into the view, or -1. An empty view, an empty field list, a null value or
  // an empty array gives -1 without searching.
  CheckBrowseMode();
  if (view_->Empty() || keyFields.empty() || keyValues.IsNull() ||
      (keyValues.kind == TVariant::vArray && keyValues.items.empty()))
    return -1;
  PrepareKey(kSearchKey, keyFields);
  KeyBuffer& key = keys_[kSearchKey];
  const bool isArray = keyValues.kind == TVariant::vArray;
  // A single value serves every key field. With an array, a key field past the array's end raises.
  auto valueFor = [&](size_t i) -> const TVariant& {
    if (!isArray) return keyValues;
    if (i >= keyValues.items.size()) DatabaseError("Variant array index out of bounds");
    return keyValues.items[i];
  };

  // Any option switches to a linear scan. Each row is made the FilterRecord under
  // FilterStateGuard, so field reads return that row's values.
  if (options != 0) {
    // Search texts in the table's code page, once; string fields are then
    // compared on their stored bytes without converting every record.
    const bool ci = options & loCaseInsensitive;
    std::vector<std::string> texts;
    for (size_t i = 0; i < key.FieldObjects.size(); ++i) {
      std::string text = rtl::Utf8ToAnsi(valueFor(i).Text());
      texts.push_back(ci ? rtl::AnsiUpperCase(text) : text);
    }
    FilterStateGuard filtering(*this);
    const std::vector<TDunorRecord*>& rows = view_->Rows();
    for (size_t row = 0; row < rows.size(); ++row) {
      FilterRecord = rows[row];
      bool match = true;
      for (size_t i = 0; i < key.FieldObjects.size() && match; ++i) {
        const TField& f = *key.FieldObjects[i];
        const TVariant& want = valueFor(i);
        // A null search value never matches, not even a null field.
        if (want.IsNull()) {
          match = false;
          continue;
        }
        TFieldValue have = f.Value();
        if (have.IsNull) {
          match = false;
        } else if (f.DataType() == ftString) {
          if (ci) have.Text = rtl::AnsiUpperCase(have.Text);
          const std::string& text = texts[i];
          // A partial key matches by prefix, so "Sm" matches "Smith". An empty search text matches
          // nothing.
          match = (options & loPartialKey) ? !text.empty() && have.Text.compare(0, text.size(), text) == 0
                                           : have.Text == text;
        } else {
          // Non-string fields are compared by the search value's kind; any other kind is compared
          // as text.
          switch (want.kind) {
            case TVariant::vInt: match = f.AsLargeInt() == want.i; break;
            case TVariant::vFloat: match = f.AsFloat() == want.f; break;
            case TVariant::vBool: match = f.AsBoolean() == (want.i != 0); break;
            default: match = f.AsString() == want.Text(); break;
          }
        }
      }
      if (match) return static_cast<int>(row);
    }
    return -1;
  }

  // Key search: the values go into the search key as texts.
  const size_t count =
      isArray ? std::min(key.Fields.size(), keyValues.items.size()) : std::min<size_t>(key.Fields.size(), 1);
  for (size_t i = 0; i < count; ++i) {
    const TVariant& v = valueFor(i);
    const std::string text = rtl::Utf8ToAnsi(v.Text());
    if (!v.IsNull() && !text.empty()) TextToValue(*cursor_, key.Data(), text, *key.Fields[i]);
  }
  std::string wanted = rtl::AnsiUpperCase(rtl::Utf8ToAnsi(keyFields));
  std::string index = rtl::AnsiUpperCase(rtl::Utf8ToAnsi(indexFieldNames_));
  // Binary search needs keyFields to lead the index field names up to a name boundary,
  // case-insensitively. "NAME" leads "NAME;CITY" but not "NAMES". The view must also be sorted
  // case-sensitively.
  const bool prefix =
      index.compare(0, wanted.size(), wanted) == 0 && (index.size() == wanted.size() || index[wanted.size()] == ';');
  const bool binary = prefix && sorted_ && !(sortOptions_ & vsoCaseInsensitive);
  return FindKey(*cursor_, view_->Rows(), key.Data(), key.Fields, key.KeyCount, 0, binary,
                 sortOptions_ & vsoDescendSort);
}

bool TDunorDataset::Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) {
  if (!Active()) DatabaseError(DBConst::SDataSetClosed);
  // BeforeScroll fires even when nothing is found; AfterScroll fires only on a hit.
  Fire(BeforeScroll);
  const int found = Search(keyFields, keyValues, options);
  if (found < 0) return false;
  current_ = found;
  Resync();
  Fire(AfterScroll);
  return true;
}

TVariant TDunorDataset::Lookup(const std::string& keyFields, const TVariant& keyValues,
                               const std::string& resultFields) {
  if (!Active()) DatabaseError(DBConst::SDataSetClosed);
  // Lookup never moves the dataset: current_ is put back whatever Search did, and options 0 force
  // the key search.
  const int remembered = current_;
  const int at = Search(keyFields, keyValues, 0);
  current_ = remembered;
  if (at < 0) return {};
  TDunorRecord* found = view_->At(at);
  std::vector<TField*> results;
  for (const std::string& name : dunor::SplitFieldNames(resultFields)) results.push_back(FieldByName(name));
  std::vector<TVariant> values;
  {
    // The result fields are read from the found row by pointing FilterRecord at it under the
    // guard.
    FilterStateGuard filtering(*this);
    FilterRecord = found;
    for (TField* f : results) values.push_back(ToVariant(*f));
  }
  // One result field gives a plain value; none or several give an array.
  if (values.size() == 1) return values[0];
  return TVariant::Array(std::move(values));
}

// --- BLOB streams ----------------------------------------------------------

std::unique_ptr<TDunorBlobStream> TDunorDataset::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  return std::make_unique<TDunorBlobStream>(field, mode);
}

// A write-mode stream starts empty and marked modified, so destruction stores its content even if
// nothing was written. Other modes load the field's bytes and rewind to the start.
TDunorBlobStream::TDunorBlobStream(TField* field, TBlobStreamMode mode)
    : field_(field), dataSet_(dynamic_cast<TDunorDataset*>(field->DataSet())) {
  if (!dataSet_ || !dataSet_->Active()) field->DataSet()->DatabaseError(DBConst::SDataSetClosed);
  // An empty dataset that is not inserting gets an empty stream with no mode checks.
  if (dataSet_->RecordCount() == 0 && dataSet_->State() != dsInsert) return;
  if (mode != bmRead) {
    if (field->ReadOnly) dataSet_->DatabaseError(DunorConst::FieldReadOnly(field->DisplayName()));
    if (dataSet_->State() != dsEdit && dataSet_->State() != dsInsert) dataSet_->DatabaseError(DunorConst::SNotEditMode);
  }
  if (mode == bmWrite) {
    modified_ = true;
    return;
  }
  TFieldValue v = field->Value();
  if (!v.IsNull && !v.Text.empty()) {
    Write(v.Text.data(), static_cast<int64_t>(v.Text.size()));
    SetPosition(0);
  }
  modified_ = false;  // loading the content is no change of it
}

// Only a modified stream is written back, with empty content stored as Null. Exceptions are passed
// to HandleException and never leave the destructor.
TDunorBlobStream::~TDunorBlobStream() {
  if (!modified_) return;
  try {
    const std::string bytes(reinterpret_cast<const char*>(Memory()), static_cast<size_t>(Size()));
    field_->SetValue(bytes.empty() ? TFieldValue::Null() : TFieldValue::OfText(bytes));
  } catch (const std::exception& e) {
    TDataSet::HandleException(e);
  }
}
