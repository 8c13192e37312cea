// Our dataset framework: states, navigation, editing flow, events and data
// links around hooks that a concrete dataset implements. It holds one active
// row; grids read the other rows with RowValue, without moving.
//
//   table.Open();
//   for (table.First(); !table.Eof(); table.Next()) use(table.FieldByName("name")->AsString());
//
// Every failure is an EDatabaseError whose text starts with the dataset's
// Name and ": " when it has a name.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DunorConst.h"
#include "db/Field.h"

class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure that shows no message (an edit that stops silently).
class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

enum TDataSetState : uint8_t {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsInternalCalc,
};

enum TGetMode : uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : uint8_t { grOK, grBOF, grEOF, grError };
enum TDataEvent : uint8_t {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
};

// Only foCaseInsensitive is consulted: comparisons (not LIKE) ignore letter case.
enum TFilterOption : uint8_t { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = uint8_t;

using TBookmark = const void*;
class TDataSource;

class TDataSet {
 public:
  using TNotifyEvent = std::function<void(TDataSet&)>;
  using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;

  explicit TDataSet(std::string name = {});
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  std::string Name;

  // --- opening
  void Open();
  void Close();
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool value) { value ? Open() : Close(); }
  TDataSetState State() const { return state_; }

  // --- navigation
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return Active() && RecordCount() == 0; }
  virtual int RecordCount() const = 0;
  // The value of `field` in row `row` of the view (0-based: the record with
  // RecNo row + 1) as stored, without moving the current record: an
  // unposted edit shows only through the field itself. Null outside the
  // view and for calculated fields.
  virtual TFieldValue RowValue(int row, const TField& field) const = 0;
  int RecNo() const;
  void SetRecNo(int value);
  TBookmark GetBookmark() const;
  void GotoBookmark(TBookmark bookmark);
  virtual bool BookmarkValid(TBookmark bookmark) const = 0;
  virtual int CompareBookmarks(TBookmark a, TBookmark b) const = 0;

  // --- fields
  const std::vector<std::unique_ptr<TField>>& Fields() const { return fields_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField* FindField(const std::string& name) const;  // UTF-8, letter case ignored
  TField* FieldByName(const std::string& name) const;
  // A calculated field, added before the dataset opens.
  TField* AddCalcField(const std::string& name, TFieldType type, int size = 0);
  TFieldDefs FieldDefs;

  // --- editing
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // One-call insert or append of a whole record, values in field order
  // (fewer values leave the rest empty).
  void InsertRecord(const std::vector<TFieldValue>& values) { AddRecord(values, false); }
  void AppendRecord(const std::vector<TFieldValue>& values) { AddRecord(values, true); }
  void Refresh();
  // Posts a modified edit, cancels an unmodified one.
  void CheckBrowseMode();
  bool Modified() const { return modified_; }
  bool CanModify() const { return GetCanModify(); }

  // --- data controls
  void DisableControls() { ++disableCount_; }
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  bool AutoCalcFields = true;

  // --- events
  TNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, BeforeEdit, AfterEdit,
      BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeRefresh, AfterRefresh,
      BeforeScroll, AfterScroll, OnCalcFields, OnNewRecord;
  TFilterRecordEvent OnFilterRecord;

  // --- used by fields, data sources and concrete datasets
  [[noreturn]] void DatabaseError(const std::string& message) const;
  virtual bool GetFieldData(const TField& field, TFieldValue& value) const = 0;
  virtual void SetFieldData(TField& field, const TFieldValue& value) = 0;
  // A text field's value as UTF-8, when the dataset can give it without
  // GetFieldData (true), or false to take the general way.
  virtual bool GetFieldText(const TField& field, std::string& utf8) const { return false; }
  // A number field's value (0 for null) into *whole or *real, when the
  // dataset can give it without GetFieldData (true).
  virtual bool GetFieldNumber(const TField& field, int64_t* whole, double* real) const { return false; }
  void DataEvent(TDataEvent event, TField* field = nullptr);
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);
  const std::vector<TDataSource*>& DataSources() const { return dataSources_; }
  // Errors that cannot be raised where they happen (a stream freed in a
  // destructor) go to the application's handler; the default drops them.
  static inline std::function<void(const std::exception&)> OnHandleException;
  static void HandleException(const std::exception& e) {
    if (OnHandleException) OnHandleException(e);
  }
  // Raises `event` if set.
  void Fire(const TNotifyEvent& event) {
    if (event) event(*this);
  }

 protected:
  // --- hooks
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual TGetResult GetRecord(TGetMode mode, bool check) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual TBookmark CurrentBookmark() const = 0;
  virtual int CurrentRecNo() const = 0;
  virtual void InternalGotoBookmark(TBookmark bookmark) = 0;
  virtual void InternalSetRecNo(int value) = 0;
  virtual bool GetCanModify() const { return true; }
  // The hooks raise their Before events themselves where that is their order.
  virtual void InternalEdit() = 0;
  virtual void InternalInsert() = 0;
  virtual void InternalInitRecord() = 0;
  virtual void InternalNewRecord() {}
  virtual void InternalPost() = 0;
  virtual void InternalCancel() = 0;
  virtual void InternalBeforeDelete() { Fire(BeforeDelete); }
  virtual void InternalDelete() = 0;
  virtual void InternalAddRecord(const std::vector<TFieldValue>& values, bool append) = 0;
  virtual void InternalRefresh() = 0;
  virtual void ClearCalcFields() {}

  // Creates the field objects from FieldDefs (once, unless fields exist).
  void CreateFields();
  void DestroyDataFields();
  void SetState(TDataSetState state);
  // A temporary state (filter, calc) that tells no one.
  void SetStateQuiet(TDataSetState state) { state_ = state; }
  // Re-reads the current row after the view changed under it.
  void Resync();
  // Calculated fields of the active row.
  void CalculateFields();
  void SetModified(bool value) { modified_ = value; }
  // Places the framework at the first row (after open, a rebuild from -1).
  void ReadFirst();
  std::vector<TFieldValue> calcValues_;

 private:
  void AddRecord(const std::vector<TFieldValue>& values, bool append);
  void CheckActive() const;
  void CheckCanModifyOrFail() const;

  TDataSetState state_ = dsInactive;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;
  int disableCount_ = 0;
  bool changedWhileDisabled_ = false;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<TDataSource*> dataSources_;
};
