// The engine's public face: TDunorDataset presents an in-memory table as a
// dataset of our framework (fields, a view ordered by IndexFieldNames,
// navigation, editing, saving), and TDunorTable is the component that gets
// the in-memory table from a file, field definitions, a clone source or a
// stream.
//
//   TDunorTable zal("tZal");
//   zal.SetTableName("zal.d");           // LoadMode becomes lmFile
//   zal.Open();
//   zal.Append();
//   zal.FieldByName("kol")->SetAsInteger(2);
//   zal.Post();
//   zal.SaveToFile("zal.d");
//
// Errors are EDatabaseError with the component's name as prefix.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DunorConst.h"
#include "component/DunorDatabase.h"
#include "component/DunorSession.h"
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "filter/DunorParser.h"
#include "rtl/memory_stream.h"
#include "server/hall_store.h"
#include "server/record_id.h"
#include "table/DunorCursor.h"
#include "table/record_order.h"

enum TDunorSortOption : uint8_t { vsoCaseInsensitive = 1, vsoDescendSort = 2, vsoInsertInOrder = 4 };
using TDunorSortOptions = uint8_t;

enum TDunorLoadMode : uint8_t { lmClear, lmFile, lmClone, lmStream };

class TDunorDatabase;
class TDunorDataset;
class TDunorMasterLink;

namespace dunor {

// SaveToFile refused because another program replaced the file since this
// table read it or last saved it (TDunorCursor::OriginFile). Nothing was
// written and the pending changes stay; the message names the file.
class EFileReplaced : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// A save to a hall server refused because another station changed or deleted
// a row since this one read it. Nothing was written and the pending changes
// stay; the message names the table.
class EChangedElsewhere : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// The dataset's insides (component/, server/).
class RecordView;
class FilterBinding;
class StoreTable;

}  // namespace dunor

// A search value: null, a number, a Boolean, a text (UTF-8), or an array of
// values, one per key field.
struct TVariant {
  enum Kind : uint8_t { vNull, vInt, vFloat, vBool, vText, vArray };
  Kind kind = vNull;
  int64_t i = 0;
  double f = 0;
  std::string s;
  std::vector<TVariant> items;

  TVariant() = default;
  TVariant(int v) : kind(vInt), i(v) {}
  TVariant(int64_t v) : kind(vInt), i(v) {}
  TVariant(double v) : kind(vFloat), f(v) {}
  TVariant(bool v) : kind(vBool), i(v) {}
  TVariant(const char* v) : kind(vText), s(v) {}
  TVariant(std::string v) : kind(vText), s(std::move(v)) {}
  TVariant(std::initializer_list<TVariant> v) : kind(vArray), items(v) {}
  static TVariant Array(std::vector<TVariant> v) {
    TVariant x;
    x.kind = vArray;
    x.items = std::move(v);
    return x;
  }
  bool IsNull() const { return kind == vNull; }
  // The value as a text (UTF-8): numbers in the regional format.
  std::string Text() const;
  bool operator==(const TVariant&) const = default;
};

enum TLocateOption : uint8_t { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = uint8_t;
enum TBlobStreamMode : uint8_t { bmRead, bmWrite, bmReadWrite };

// The content of a BLOB-kind field as a stream. Freeing a stream that was
// written through any of its members (also through a TMemoryStream
// reference, and also when freed through one) stores the whole content in
// the record being edited; the record reaches the table when it is posted.
class TDunorBlobStream : public rtl::TMemoryStream {
 public:
  TDunorBlobStream(TField* field, TBlobStreamMode mode);
  ~TDunorBlobStream() override;
  bool Modified() const { return modified_; }

 protected:
  void Changed() override { modified_ = true; }

 private:
  TField* field_;
  TDunorDataset* dataSet_;
  bool modified_ = false;
};

class TDunorDataset : public TDataSet {
 public:
  explicit TDunorDataset(std::string name = {});
  ~TDunorDataset() override;

  // --- properties
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(const std::string& names);
  TDunorSortOptions SortOptions() const { return sortOptions_; }
  void SetSortOptions(TDunorSortOptions options);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  std::string UniqueFieldNames;
  std::string Notes;
  bool PartialOpen = false;
  TDunorSaveOptions SaveOptions = 0;
  bool CheckKeyViolation = false;
  std::string Version() const { return DunorConst::SEngineVersion; }
  void SetVersion(const std::string&) {}
  TDunorDatabase* Database() const { return database_; }
  virtual void SetDatabase(TDunorDatabase* database);

  // --- ranges, master-detail, Locate and Lookup, BLOB streams
  const std::string& RangeFieldNames() const { return rangeFieldNames_; }
  void SetRangeFieldNames(const std::string& names);
  // Key texts: each value followed by a tab; an empty value leaves its field
  // zero, and a text that runs out leaves the remaining fields unbounded.
  void SetRange(const std::string& startText, const std::string& endText);
  void ApplyRange();
  void CancelRange();
  bool RangeActive() const { return rangeActive_; }
  TDataSource* MasterSource() const;
  void SetMasterSource(TDataSource* source);
  const std::string& MasterFields() const { return masterFields_; }
  void SetMasterFields(const std::string& names);
  bool Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options);
  // A single value for one result field, an array for several; null when
  // nothing matches. The current record does not move.
  TVariant Lookup(const std::string& keyFields, const TVariant& keyValues, const std::string& resultFields);
  std::unique_ptr<TDunorBlobStream> CreateBlobStream(TField* field, TBlobStreamMode mode);

  std::function<void(TDunorDataset&)> OnNeedToSaveChange;
  std::function<void(TDunorDataset&, int percent)> OnCallback;
  std::function<void(TDunorDataset&, void** data)> OnDestroyRecordData;
  // Shown to the user when a partial open read less than the file held; the
  // programs route it to their message box.
  std::function<void(const std::string& utf8)> OnPartialOpenMessage;

  // --- data
  int RecordCount() const override;
  TDunorCursor* Cursor() const { return cursor_; }
  // The records of the view without moving the current record.
  int ViewCount() const;
  TDunorRecord* ViewRecord(int row) const;
  TFieldValue RowValue(int row, const TField& field) const override;
  // A field's value in any record of the table (RecordList, also one the
  // view does not show), without moving; null for a calculated field.
  TFieldValue RecordValue(const TDunorRecord* record, const TField& field) const;
  // The record of the current row, or null.
  TDunorRecord* CurrentRecord() const;

  // Throws dunor::EFileReplaced for a file another program replaced, else
  // EDatabaseError.
  void SaveToFile(const std::string& fileName);
  void EmptyTable();
  bool HasChanges() const { return pending_ > 0; }
  int PendingChanges() const { return pending_; }
  void FlushChanges();
  void CancelChanges();
  void CommitChanges();
  void LoadFromStream(rtl::TMemoryStream& stream, bool callerOwnsStream);
  // Rebuilds the view (filter, range, order), keeping the current record.
  void Rebuild(bool keepCurrent = true);

  // --- tables on a hall server (engine/server/DESIGN.md)
  // The table's link to its server table; null for a table of files. A clone
  // answers its source's.
  dunor::StoreTable* ServerTable() const;
  // The identity of the current record, or of the record being inserted;
  // empty off a server.
  dunor::RecordId RecordIdentity() const;
  // Gives the record being inserted a chosen identity: a line copied into a
  // later table keeps its own. Throws EDatabaseError off dsInsert, off a
  // server, or when a record of the table already has it.
  void SetRecordIdentity(const dunor::RecordId& id);
  // Saves the changes of several server tables of one hall as one
  // transaction (a move of lines: inserted in one, deleted from the other),
  // posting open edits first. All or nothing: throws dunor::EChangedElsewhere or
  // EDatabaseError and keeps every table's pending changes; on success each
  // table's changes are committed in memory.
  static void SaveTogether(const std::vector<TDunorDataset*>& tables);
  // SaveTogether in two steps, for a program that decides itself where a
  // set goes (to the store now, or kept to be sent later):
  // PendingChangeSet posts open edits and gives the tables' pending changes
  // as one set with a new identity, sending nothing (throws as SaveTogether
  // for a closed table, one off a server or of another hall).
  // ChangeSetSaved takes in that set, unchanged since, as applied by the
  // store at `revision`, or with revision 0 as kept to be sent later (new
  // rows count as on the server from then on, changed ones keep the version
  // they had): each table's changes are committed in memory.
  static dunor::ChangeSet PendingChangeSet(const std::vector<TDunorDataset*>& tables);
  static void ChangeSetSaved(const std::vector<TDunorDataset*>& tables, const dunor::ChangeSet& set, uint64_t revision);
  // The open server table as a local copy: its head, its live records with
  // identity and version, and the revision it is as of (opened again with
  // TDunorTable::OpenFromCopy). Throws off a server.
  // Without `withRecords` only the head and the revision: what a program
  // that only appends to the table keeps to ask later for what came since.
  std::string ServerCopy(bool withRecords = true) const;
  // The identity of `record` (one of this table's records), empty off a
  // server.
  dunor::RecordId IdentityOf(const TDunorRecord* record) const;
  // The record with identity `id`: a live one, or one deleted and not yet
  // saved; null when the table has none.
  TDunorRecord* RecordOfIdentity(const dunor::RecordId& id) const;
  // How many rows the last refresh from the server brought in, changed or
  // took away; 0 off a server.
  int LastRefreshChanges() const;

  // The datasets sharing this one's in-memory table (TDunorTable's clones).
  void AttachClone(TDunorDataset* clone);
  void DetachClone(TDunorDataset* clone);
  bool HasOpenClones() const { return !clones_.empty(); }

  bool BookmarkValid(TBookmark bookmark) const override;
  int CompareBookmarks(TBookmark a, TBookmark b) const override;
  bool GetFieldData(const TField& field, TFieldValue& value) const override;
  void SetFieldData(TField& field, const TFieldValue& value) override;
  bool GetFieldText(const TField& field, std::string& utf8) const override;
  bool GetFieldNumber(const TField& field, int64_t* whole, double* real) const override;

  // The record under test while the filter state is active.
  TDunorRecord* FilterRecord = nullptr;

 protected:
  // Where the in-memory table comes from (TDunorTable).
  virtual void LoadData() = 0;
  // Reads a fresh table with `read` and takes it in place of the open one;
  // when `read` fails (or throws), the open table stays as it was and
  // "Error opening table: " with `read`'s message is raised.
  void LoadCursor(const std::function<bool(TDunorCursor& fresh, std::string& error)>& read);
  virtual void SaveChanges() {}
  virtual void FreeData() {}
  // Records released by a clone still sit in other views: a view only ever
  // holds live entries or removed ones, which read as empty.
  void ForEachSharer(const std::function<void(TDunorDataset&)>& action);
  // The key and edit buffers hold values in the table's heap: they go
  // before the table does.
  void ReleaseBuffers();
  // A new in-memory table with this dataset's hooks, and taking one in place
  // of the table held now (with its server link: null for a table of files).
  std::unique_ptr<TDunorCursor> FreshTable();
  void TakeTable(std::unique_ptr<TDunorCursor> fresh, std::unique_ptr<dunor::StoreTable> serverTable);
  // Loads the in-memory table from `serverTable` (dunor_server.cpp); a failed
  // load leaves the open table as it was.
  void LoadFromServer(std::unique_ptr<dunor::StoreTable> serverTable, bool headOnly = false,
                      const std::string& copy = {});
  void RefreshFromServer();
  // Commits in memory what a server accepted (SaveTogether).
  void ChangesSaved();
  std::unique_ptr<dunor::StoreTable> serverTable_;

  void InternalOpen() override;
  void InternalClose() override;
  TGetResult GetRecord(TGetMode mode, bool check) override;
  void InternalFirst() override { current_ = -1; }
  void InternalLast() override;
  TBookmark CurrentBookmark() const override { return activeEntry_; }
  int CurrentRecNo() const override;
  void InternalGotoBookmark(TBookmark bookmark) override;
  void InternalSetRecNo(int value) override { current_ = value - 1; }
  bool GetCanModify() const override { return !readOnly_; }
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalInitRecord() override;
  void InternalNewRecord() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalBeforeDelete() override;
  void InternalDelete() override;
  void InternalAddRecord(const std::vector<TFieldValue>& values, bool append) override;
  void InternalRefresh() override;
  void ClearCalcFields() override;

  void RaisePending(bool notify = true);
  // Holds the filter state for a walk over records and gives the previous
  // state back however the walk ends.
  class FilterStateGuard {
   public:
    explicit FilterStateGuard(TDunorDataset& d) : d_(d), saved_(d.State()) { d_.SetStateQuiet(dsFilter); }
    ~FilterStateGuard() {
      d_.SetStateQuiet(saved_);
      d_.FilterRecord = nullptr;
    }
    FilterStateGuard(const FilterStateGuard&) = delete;
    FilterStateGuard& operator=(const FilterStateGuard&) = delete;

   private:
    TDunorDataset& d_;
    TDataSetState saved_;
  };
  // The cursor this dataset works on, owned or shared.
  TDunorCursor* cursor_ = nullptr;
  std::unique_ptr<TDunorCursor> ownedCursor_;
  std::vector<TDunorDataset*> clones_;
  TDunorDataset* cloneSource_ = nullptr;

 private:
  struct KeyBuffer {
    dunor::RecordBuffer Buffer;
    uint8_t* Data() const { return Buffer.Data(); }
    TKeyFieldList Fields;
    std::vector<TField*> FieldObjects;
    int KeyCount = 0;
  };
  enum { kIndexKey, kSearchKey, kRangeStart, kRangeEnd };

  void PrepareKey(int k, const std::string& names);
  void ReleaseKeys();
  void AcquireBuffers();
  void BuildFieldDefs();
  const uint8_t* ReadBuffer(const TField& field) const;
  // ReadBuffer for a data field, or null when there is no record to read.
  const uint8_t* DataValues(const TField& field) const;
  uint8_t* WriteBuffer();
  void Decode(const uint8_t* values, const TDunorField& d, const TField& field, TFieldValue& out) const;
  bool FieldValue(const uint8_t* values, const TField& field, TFieldValue& out) const;
  void Store(uint8_t* values, const TDunorField& d, const TField& field, const TFieldValue& v);
  TDunorField* Descriptor(const TField& field) const;
  void Fetched();
  void PostEdit();
  void PostInsert(bool inOrder);
  void CheckUnique(const uint8_t* values, const TDunorRecord* except, const char* prefix);
  void ApplyDefault(TField& field, const std::string& text);

  friend class TDunorMasterLink;
  void FillKey(int k, const std::string& text);
  bool InRange(const TDunorRecord* record) const;
  // Fills both range keys from the master's current record; false without a master.
  bool MasterRangeKeys();
  void ReRange();
  // The view position of the first match, or -1.
  int Search(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options);

  std::string indexFieldNames_;
  std::string rangeFieldNames_;
  std::string masterFields_;
  bool rangeActive_ = false;
  std::unique_ptr<TDunorMasterLink> masterLink_;
  TDunorSortOptions sortOptions_ = 0;
  bool readOnly_ = false;
  bool filtered_ = false;
  TDunorDatabase* database_ = nullptr;

  std::unique_ptr<dunor::RecordView> view_;
  int current_ = -1;
  TDunorRecord* activeEntry_ = nullptr;
  int activeRecNo_ = -1;
  bool sorted_ = false;
  bool openComplete_ = false;
  int pending_ = 0;
  std::array<KeyBuffer, 4> keys_;
  dunor::RecordBuffer editBuffer_;
  TDunorRecord* editEntry_ = nullptr;
  std::vector<TDunorField*> descriptors_;  // by field number - 1

  // --- record filters (dunor_filter.cpp) ------------------------------------
 public:
  // The filter text (UTF-8) as last assigned successfully: conditions joined
  // by AND, e.g. "name LIKE 'A*' AND price > 10". Assigning compiles it and,
  // on an open dataset, posts or cancels an edit and rebuilds the view keeping
  // the current record. A text that does not compile throws EDatabaseError
  // with the lexer's or parser's message (no name prefix) and changes nothing.
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& utf8);
  // foCaseInsensitive makes =, <>, <, >, <=, >= ignore letter case (LIKE
  // always does); read at each rebuild and find.
  TFilterOptions FilterOptions = 0;
  // While set, the view holds only the records that Filter and then
  // OnFilterRecord accept. Every assignment (the current value too) rebuilds
  // an open view and moves to its first record.
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool value);
  // The compiled Filter; null when there is none.
  const TDunorCFieldList* FilterConditions() const { return filterConditions_.get(); }
  void FreeFilterConditions();
  // Binds the conditions to the open table's fields, setting each one's
  // Constant and, for LIKE, its Mask. Throws EDatabaseError: "Field %s is not
  // found" and the refusals of *= and of a LIKE pattern that is not a constant
  // (name prefix); a mask's compile error (no prefix).
  void ResolveFilter();
  // True when `record` passes every condition (or there are none); binds the
  // conditions first when they are not bound to the open table. Throws
  // "Types of compared fields are not equal" (name prefix).
  bool MatchFilterConditions(const TDunorRecord* record);
  // Make the first, next, prior or last accepted record current and answer
  // true; false leaves the current record. Filtered: moves within the view.
  // Otherwise walks the view testing Filter and OnFilterRecord.
  bool FindFirst() { return FindRecord(true, true); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool FindLast() { return FindRecord(true, false); }

 protected:
  // Filter's conditions, then OnFilterRecord with Accept preset to true and
  // FilterRecord set. The caller holds the filter state.
  virtual bool AcceptRecord(TDunorRecord* record);
  bool FindRecord(bool restart, bool forward);

 private:
  std::string filter_;
  std::unique_ptr<TDunorCFieldList> filterConditions_;
  std::unique_ptr<dunor::FilterBinding> filterBinding_;  // the conditions bound to the open table
};

class TDunorTable : public TDunorDataset {
 public:
  explicit TDunorTable(std::string name = {});
  ~TDunorTable() override;

  const std::string& TableName() const { return tableName_; }
  void SetTableName(const std::string& name);
  TDunorLoadMode LoadMode() const { return loadMode_; }
  void SetLoadMode(TDunorLoadMode mode);
  TDunorDataset* CloneDS() const { return cloneDS_; }
  void SetCloneDS(TDunorDataset* source);
  std::string FullTableName() const;
  // The table on a hall server: the file-name part of TableName without ".d".
  std::string ServerTableName() const;
  // Also cuts TableName to its file-name part when the new database has a path.
  void SetDatabase(TDunorDatabase* database) override;
  std::string Password() const;
  void SetPassword(const std::string& utf8);
  bool StoreDefs = false;
  // Read by lmStream from its current position; the caller keeps owning it.
  rtl::TMemoryStream* LoadingStream = nullptr;
  // On a server: open with the table's fields and none of its records, for
  // a table the program only appends to (a refresh then brings only what
  // changes after the open).
  bool HeadOnly = false;
  // On a server, when not empty: open from this local copy (ServerCopy of
  // an earlier run) instead of loading from the store, e.g. while the server
  // cannot be reached. Saves still go to the store.
  std::string OpenFromCopy;

 protected:
  void LoadData() override;
  void SaveChanges() override;
  void FreeData() override;
  void InternalClose() override;

 private:
  void BuildEmptyTable();

  std::string tableName_;
  TDunorLoadMode loadMode_ = lmClear;
  TDunorDataset* cloneDS_ = nullptr;
  mutable std::string password_;  // code page 1251
};
