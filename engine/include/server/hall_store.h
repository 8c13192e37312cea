// The interface between the dataset layer and a hall server
// (engine/server/DESIGN.md): load a table, apply a change set over one or
// several tables as one transaction, read what changed since a revision, and
// the cheap "did anything change" check. A database on a server hands its
// store out (TDunorDatabase::Store) and takes one in (SetStore). The engine's
// tests use an in-memory one; dunor_mariadb (DunorMariaDb.h) makes the one on
// a MariaDB server.
//
//   std::shared_ptr<dunor::HallStore> store = ...;
//   dunor::ChangeSet set;
//   set.id = dunor::RecordId::New();
//   set.tables.push_back({"zal", {{dunor::RowChange::kDelete, lineId, seenVersion, {}}}});
//   dunor::ApplyResult r = store->Apply(set);
//   if (r.status == dunor::ApplyResult::kConflict) ... r.table names the table
//
// Every call answers with a result or false and an English message; none
// throws except on memory exhaustion. A store is used from one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/record_id.h"

class TDunorCursor;

namespace dunor {

// One field's value; the field's type says which member counts: `i` for the
// integer types, Boolean, Date, Time and AutoInc; `d` for Double, Currency and
// DateTime; `bytes` for the texts (code page 1251) and the BLOB kinds. The
// empty value is 0, 0.0 or no bytes, as in the engine.
struct StoredValue {
  int64_t i = 0;
  double d = 0;
  std::string bytes;
  bool operator==(const StoredValue&) const = default;
};

struct StoredRow {
  RecordId id;
  uint64_t version = 0;             // the revision that last wrote the row
  std::vector<StoredValue> values;  // one per field, in field order
};

struct RowChange {
  enum Kind : uint8_t { kInsert, kUpdate, kDelete };
  Kind kind = kInsert;
  RecordId id;
  uint64_t version = 0;             // update, delete: the version the station last saw
  std::vector<StoredValue> values;  // insert, update
};

struct TableChanges {
  std::string table;  // the server table: the file name without ".d"
  std::vector<RowChange> rows;
};

struct ChangeSet {
  RecordId id;  // a replay of a set with this identity changes nothing
  std::vector<TableChanges> tables;
  // When not empty: the set is applied only while this store holds the lock
  // of that name (TryLock); otherwise it is refused as a conflict.
  std::string lock;
  bool Empty() const {
    for (const TableChanges& t : tables)
      if (!t.rows.empty()) return false;
    return true;
  }
};

struct ApplyResult {
  enum Status : uint8_t {
    kApplied,         // committed now, at `revision`
    kAlreadyApplied,  // the set had been committed before, at `revision`; nothing changed now
    kConflict,        // a row of `table` was changed or deleted by another station; nothing written
    kFailed,          // not committed; `error` says why (a value refused, the server unreachable)
    kUnknown,         // the connection was lost after COMMIT and could not be re-made: ask AppliedRevision later
  };
  Status status = kFailed;
  uint64_t revision = 0;
  std::string table;
  std::string error;
  // kFailed or kUnknown because the server could not be reached or the
  // connection broke: the same set may be sent again later.
  bool unreachable = false;
  bool Ok() const { return status == kApplied || status == kAlreadyApplied; }
};

// Receives a loaded table: first its head, then its rows in table order. A
// false answer stops the load with the sink's message.
class TableSink {
 public:
  virtual ~TableSink() = default;
  // The table image without records (field descriptions and notes, as a
  // table file holds them before its first record).
  virtual bool Head(std::string_view image, std::string& error) = 0;
  // `row` may be reused by the caller after the call.
  virtual bool Row(StoredRow& row, std::string& error) = 0;
};

// A revision check that does not block: Continue is called when Socket()
// shows one of WaitEvents(), or after TimeoutMs(), until it answers true.
class RevisionCheck {
 public:
  enum Event : int { kRead = 1, kWrite = 2, kTimeout = 8 };
  virtual ~RevisionCheck() = default;
  virtual int Socket() const = 0;      // -1 once done
  virtual int WaitEvents() const = 0;  // kRead | kWrite
  virtual int TimeoutMs() const = 0;   // how long to wait before calling Continue(kTimeout)
  // `events`: what happened (kRead, kWrite, kTimeout). True when done.
  virtual bool Continue(int events) = 0;
  // Once done: the revision, or false and the reason.
  virtual bool Result(uint64_t& revision, std::string& error) const = 0;
};

// The answer to a lock asked for.
struct LockResult {
  enum Status : uint8_t {
    kTaken,   // this store holds it now
    kBusy,    // another session holds it; `holder` names it when known
    kFailed,  // `error` says why; the server may be unreachable
  };
  Status status = kFailed;
  std::string holder;
  std::string error;
};

// What a new hall holds: its tables (records in table order, those in state
// rsDeleted and rsRemoved left out) and templates.
struct HallContent {
  struct Table {
    std::string name;  // the server table: the file name without ".d"
    const TDunorCursor* table = nullptr;
  };
  std::vector<Table> tables;
  std::vector<std::pair<std::string, std::string>> templates;  // file name, bytes
};

class HallStore {
 public:
  virtual ~HallStore() = default;

  // Creates the hall: every table with its field descriptions and records
  // (each record gets a new identity; revision 1) and the templates. Refuses,
  // naming what it found and changing nothing, a database that already holds
  // a hall or a table of that name. A creation that fails half-way leaves
  // nothing behind.
  virtual bool CreateHall(const HallContent& content, std::string& error) = 0;

  // The table's head, then every row in table order; `revision` is the hall
  // revision the rows are as of.
  virtual bool LoadTable(std::string_view table, TableSink& sink, uint64_t& revision, std::string& error) = 0;

  // All of the set or nothing, as one transaction (engine/server/DESIGN.md, Change sets).
  virtual ApplyResult Apply(const ChangeSet& set) = 0;

  // The revision at which the set `id` was applied, or 0 when it never was.
  virtual bool AppliedRevision(const RecordId& id, uint64_t& revision, std::string& error) = 0;

  // The rows of `table` written after revision `since` (through sink.Row, in
  // table order; Head is not called) and the identities deleted after it;
  // `revision` is the hall revision the answer is as of.
  virtual bool ChangesSince(std::string_view table, uint64_t since, TableSink& sink, std::vector<RecordId>& deleted,
                            uint64_t& revision, std::string& error) = 0;

  // The hall's revision: one indexed read. It grows with every applied set.
  virtual bool Revision(uint64_t& revision, std::string& error) = 0;
  virtual std::unique_ptr<RevisionCheck> StartRevisionCheck() = 0;

  // The table's head only (Head is called, Row never): a table a program
  // only appends to. `revision` as LoadTable's.
  virtual bool LoadHead(std::string_view table, TableSink& sink, uint64_t& revision, std::string& error) = 0;

  // --- locks between stations: held by this store's session until Unlock,
  // or until the session ends (the connection lost, the program gone).
  // Taking a lock this store holds already is kTaken. `holder` is what
  // another station is told while it waits (a station's and a waiter's name).
  virtual LockResult TryLock(std::string_view name, std::string_view holder) = 0;
  virtual void Unlock(std::string_view name) = 0;

  // A template kept with the hall; false with a message when there is none.
  virtual bool LoadTemplate(std::string_view name, std::string& bytes, std::string& error) = 0;
  // The names of the hall's tables, sorted.
  virtual bool TableNames(std::vector<std::string>& names, std::string& error) = 0;
};

// A change set as bytes and back, for a program that keeps sets to send
// later (its outbox). Decode reads one set from the front of `bytes` and
// says how many bytes it took; false for bytes that are not one.
std::string EncodeChangeSet(const ChangeSet& set);
bool DecodeChangeSet(std::string_view bytes, ChangeSet& set, size_t& used);

// Fills a cleared `into` with `table` as `store` holds it now: its fields,
// notes and records in table order, as reading its table file would. For a
// look at a hall's table without a dataset (dunor dump); a dataset loads
// through its database (TDunorTable on a server).
bool ReadHallTable(HallStore& store, std::string_view table, TDunorCursor& into, std::string& error);

}  // namespace dunor
