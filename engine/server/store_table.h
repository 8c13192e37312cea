// One open table on a hall store: which record is which row (identity and
// the version last seen), building the change set of a save from the records'
// states, taking a confirmed set in, and bringing in what other stations
// committed. The dataset (DunorTbl.h) owns one per table on a server; see
// DESIGN.md beside this file.
//
//   dunor::StoreTable zal(store, "zal");
//   TDunorCursor table;
//   if (!zal.Load(table, error)) ...;
//   ... records posted and deleted in `table` ...
//   dunor::ApplyResult r = dunor::StoreTable::Save({&zal}, error);
//   if (r.Ok()) table.CommitAll();
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/hall_store.h"

class TDunorCursor;
struct TDunorRecord;

namespace dunor {

class StoreTable {
 public:
  StoreTable(std::shared_ptr<HallStore> store, std::string table);
  StoreTable(const StoreTable&) = delete;
  StoreTable& operator=(const StoreTable&) = delete;

  const std::string& Table() const { return table_; }
  HallStore& Store() const { return *store_; }
  // The hall revision the open table is as of (its load or last refresh).
  uint64_t Revision() const { return revision_; }

  // Fills a cleared `into` from the store and works on it from now on; with
  // `headOnly` the table gets its fields and none of its rows (a table a
  // program only appends to).
  bool Load(TDunorCursor& into, std::string& error, bool headOnly = false);

  // --- the local copy (copy_codec.h): the live records with identity and
  // version, and the revision, without asking the store. LoadCopy fills a
  // cleared `into` from such bytes and works on it as after a load.
  std::string WriteCopy(std::string& error, bool withRecords = true) const;
  bool LoadCopy(TDunorCursor& into, std::string_view bytes, std::string& error);

  // --- identities
  // A record being inserted gets a new identity, or the one given to it.
  void BeginInsert() { pending_ = RecordId::New(); }
  const RecordId& PendingId() const { return pending_; }
  // False when a record of the table (live, or deleted and not yet saved)
  // already has `id`.
  bool SetPendingId(const RecordId& id);
  // The record just posted as new takes the pending identity.
  void Attach(TDunorRecord* entry);
  // The identity of a record; empty for one the table does not know.
  RecordId IdOf(const TDunorRecord* entry) const;
  // The live record with `id`, or null.
  TDunorRecord* Find(const RecordId& id) const;
  // Also one deleted and not yet saved.
  TDunorRecord* FindAny(const RecordId& id) const;

  // Before the records inserted since the last save are given up
  // (CancelChanges): their identities are free again, so that the same
  // lines may be inserted once more (a settlement tried again).
  void CancelInserted();

  // Deletes every live record (EmptyTable on a server table): pending
  // deletes that a save sends and CancelChanges takes back. False when there
  // was none.
  bool DeleteAll();

  // --- saving
  // The changes of every table as one set, applied by their (one) store.
  // Applied (or found applied before): each table has taken the set in and
  // its caller commits the records in memory. Otherwise nothing changed
  // here; for kUnknown each table keeps the set, and its next save first
  // asks the store whether it was applied. `error` carries the message of a
  // result that is not Ok, also of a set still unknown from before.
  static ApplyResult Save(const std::vector<StoreTable*>& tables);
  // This table's part of the next change set (for tests and Save).
  void BuildChanges(TableChanges& out);
  // Takes in this table's part of a set the store applied at `revision`
  // (the rows sent get that version), or, with revision 0, of a set kept to
  // be sent later: new rows count as on the server from now on (version 0,
  // so that a later change of them is an update or a delete), changed ones
  // keep the version they had.
  void Confirm(const TableChanges& sent, uint64_t revision);

  // --- refresh
  // Brings in what was committed since Revision(); the table must have no
  // pending changes. Records keep their place; new ones are appended.
  bool Refresh(std::string& error);
  // Rows the last Refresh added, changed or removed.
  int LastRefreshChanges() const { return lastRefreshChanges_; }

 private:
  struct Meta {
    RecordId id;
    uint64_t version = 0;
    bool onServer = false;
  };
  // Asks the store about a set kept from an unknown outcome.
  bool ResolveUnknown(std::string& error);
  void Forget(TDunorRecord* entry);
  // Forgets every record's identity: `into` is about to be filled anew.
  void StartLoad(TDunorCursor& into);

  std::shared_ptr<HallStore> store_;
  std::string table_;
  TDunorCursor* cursor_ = nullptr;
  uint64_t revision_ = 0;
  RecordId pending_;
  int lastRefreshChanges_ = 0;
  std::unordered_map<const TDunorRecord*, Meta> meta_;
  std::unordered_map<RecordId, TDunorRecord*, RecordIdHash> byId_;
  // Posted here, not yet confirmed by the store.
  std::unordered_set<const TDunorRecord*> localOnly_;
  // A set whose outcome is unknown: its identity and this table's part.
  RecordId unknownSet_;
  TableChanges unknownPart_;
  // Found applied later: what it wrote, so that records unchanged since are
  // not sent again. Emptied by the next save.
  std::unordered_map<const TDunorRecord*, std::vector<StoredValue>> landed_;
};

}  // namespace dunor
