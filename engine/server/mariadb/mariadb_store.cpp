// The store on MariaDB: connections, loading, change sets with their retries,
// what changed since a revision. Creating a hall: hall_schema.cpp; the
// non-blocking revision check: revision_check.cpp.
#include "server/mariadb/mariadb_store.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <chrono>
#include <string>
#include <thread>

#include "DunorConst.h"
#include "rtl/cp1251.h"
#include "server/mariadb/column_codec.h"
#include "server/mariadb/statement.h"
#include "server/row_codec.h"

namespace dunor {

using mariadb::Quoted;
using mariadb::Statement;

namespace {

// Error codes that mean the connection itself is gone rather than a statement failing; callers
// drop the handle on these so the next Connect makes a new session.
bool Lost(unsigned e) {
  return e == CR_SERVER_GONE_ERROR || e == CR_SERVER_LOST || e == CR_SERVER_LOST_EXTENDED || e == CR_CONNECTION_ERROR ||
         e == CR_CONN_HOST_ERROR || e == CR_ERR_NET_READ || e == CR_ERR_NET_WRITE;
}

// The raw bytes of a record id, exactly RecordId::kSize long, as they are bound to and read from
// the `_id` columns.
std::string_view IdBytes(const RecordId& id) { return {reinterpret_cast<const char*>(id.Data()), RecordId::kSize}; }

// Rows bound per multi-row INSERT: fewer round trips, within the server's
// limit of 65 535 parameters a statement.
size_t RowsPerInsert(size_t columns) { return std::max<size_t>(1, std::min<size_t>(200, 60000 / columns)); }

}  // namespace

// Nothing is connected here; the first call that needs the server opens the session.
MariaDbHallStore::MariaDbHallStore(HallConfig config, StoreOptions options)
    : config_(std::move(config)), options_(options) {}

// `poll_` belongs to the revision check and is closed apart from the main session.
MariaDbHallStore::~MariaDbHallStore() {
  Disconnect();
  if (poll_) mysql_close(poll_);
}

// Closing the session also ends any open transaction on the server, and the next Connect opens a
// new one.
void MariaDbHallStore::Disconnect() {
  if (mysql_) mysql_close(mysql_);
  mysql_ = nullptr;
  // The server releases a session's locks when it ends.
  held_.clear();
}

// An empty server setting is shown as the local socket in messages.
std::string MariaDbHallStore::ServerName() const {
  return config_.server.empty() ? std::string("(the local socket)") : config_.server;
}

// With `nonBlocking` the handle comes back unconnected, carrying only the options; the caller
// connects it with the *_start calls. Otherwise it returns a connected session with the strict
// mode and lock wait applied, or null with `error` set.
MYSQL* MariaDbHallStore::Open(bool nonBlocking, bool withoutDatabase, std::string& error) {
  MYSQL* m = mysql_init(nullptr);
  // mysql_init fails only when it cannot allocate the handle.
  if (!m) throw std::bad_alloc();
  mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &options_.connectTimeoutS);
  mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &options_.readTimeoutS);
  mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &options_.writeTimeoutS);
  // Texts travel as the tables hold them: 1251 bytes, unconverted.
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "cp1251");
  if (nonBlocking) {
    mysql_options(m, MYSQL_OPT_NONBLOCK, nullptr);
    return m;
  }
  const char* host = config_.host.empty() ? nullptr : config_.host.c_str();
  const char* socket = config_.socket.empty() ? nullptr : config_.socket.c_str();
  // CLIENT_FOUND_ROWS makes the affected count of an UPDATE the rows matched, not the rows
  // changed; TryApply reads a count other than 1 as a version conflict.
  if (!mysql_real_connect(m, host, config_.user.c_str(), config_.password.c_str(),
                          withoutDatabase ? nullptr : config_.database.c_str(), config_.port, socket,
                          CLIENT_FOUND_ROWS)) {
    error = DunorConst::ServerUnreachable(ServerName(), rtl::AnsiToUtf8(mysql_error(m)));
    mysql_close(m);
    return nullptr;
  }
  // Strict: a value the column cannot take is an error, never cut short.
  const std::string session =
      "SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION', SESSION innodb_lock_wait_timeout = " +
      std::to_string(options_.lockWaitTimeoutS);
  if (mysql_query(m, session.c_str())) {
    error = DunorConst::ServerUnreachable(ServerName(), rtl::AnsiToUtf8(mysql_error(m)));
    mysql_close(m);
    return nullptr;
  }
  return m;
}

// Reuses the live session; after Disconnect it opens a new one.
bool MariaDbHallStore::Connect(std::string& error) {
  if (mysql_) return true;
  mysql_ = Open(false, false, error);
  return mysql_ != nullptr;
}

// On a lost connection the handle is dropped here, so callers must check `mysql_` before touching
// it again.
bool MariaDbHallStore::Query(const std::string& sql, std::string& error) {
  if (mysql_real_query(mysql_, sql.data(), sql.size()) == 0) return true;
  error = DunorConst::ServerFailed("carry out a request", rtl::AnsiToUtf8(mysql_error(mysql_)));
  if (Lost(mysql_errno(mysql_))) Disconnect();
  return false;
}

// Each table's fields are read once from the head stored in `_tables` and then served from
// `fields_`.
const TDunorCursor* MariaDbHallStore::Fields(std::string_view table, std::string& error) {
  if (auto it = fields_.find(table); it != fields_.end()) return it->second.get();
  Statement s(mysql_);
  s.ResultBytes();
  if (!s.Prepare("SELECT head FROM _tables WHERE name = ?")) {
    error = DunorConst::ServerFailed("read the hall's tables", s.Error());
    return nullptr;
  }
  s.Bytes(table, MYSQL_TYPE_STRING);
  if (!s.Execute()) {
    error = DunorConst::ServerFailed("read the hall's tables", s.Error());
    return nullptr;
  }
  std::string head;
  const Statement::FetchResult f = s.Fetch();
  if (f == Statement::kFailed) {
    error = DunorConst::ServerFailed("read the hall's tables", s.Error());
    return nullptr;
  }
  if (f == Statement::kEnd) {
    error = DunorConst::NoServerTable(table);
    return nullptr;
  }
  head = s.BytesAt(0);
  // The rest of the result is read out so that the connection is free for the next statement.
  while (s.Fetch() == Statement::kRow) {}
  auto fields = std::make_unique<TDunorCursor>();
  if (!ReadHead(*fields, head, error)) return nullptr;
  return fields_.emplace(std::string(table), std::move(fields)).first->second.get();
}

// `where` is empty or a clause with one `?`, which is bound to `since`. Rows come in `_ord` order,
// and each is handed to `sink` in turn; a sink that returns false stops the read with its own
// error.
bool MariaDbHallStore::ReadRows(std::string_view table, const std::string& where, uint64_t since, TableSink& sink,
                                std::string& error) {
  const TDunorCursor* fields = Fields(table, error);
  if (!fields) return false;
  std::string sql = "SELECT _id, _ver";
  for (int i = 0; i < fields->FieldCount(); ++i) sql += ", " + Quoted(fields->Fields(i)->FieldName);
  sql += " FROM " + Quoted(table) + where + " ORDER BY _ord";
  Statement s(mysql_);
  s.ResultBytes();
  s.ResultLong();
  for (int i = 0; i < fields->FieldCount(); ++i) mariadb::BindResult(s, fields->Fields(i)->FieldType);
  if (!s.Prepare(sql)) {
    error = DunorConst::ServerFailed("read table \"" + std::string(table) + "\"", s.Error());
    return false;
  }
  // The placeholder exists only when a WHERE clause was given.
  if (!where.empty()) s.Long(static_cast<int64_t>(since));
  if (!s.Execute()) {
    error = DunorConst::ServerFailed("read table \"" + std::string(table) + "\"", s.Error());
    return false;
  }
  StoredRow row;
  row.values.resize(static_cast<size_t>(fields->FieldCount()));
  for (;;) {
    const Statement::FetchResult f = s.Fetch();
    if (f == Statement::kEnd) return true;
    if (f == Statement::kFailed) {
      error = DunorConst::ServerFailed("read table \"" + std::string(table) + "\"", s.Error());
      if (Lost(s.Errno())) Disconnect();
      return false;
    }
    // Columns 0 and 1 are `_id` and `_ver`; the table's fields start at column 2.
    row.id = RecordId::FromBytes(s.BytesAt(0));
    row.version = static_cast<uint64_t>(s.LongAt(1));
    for (size_t i = 0; i < row.values.size(); ++i)
      mariadb::ReadValue(s, i + 2, fields->Fields(static_cast<int>(i))->FieldType, row.values[i]);
    // One StoredRow is reused; its values are overwritten for each row before the sink sees it.
    if (!sink.Row(row, error)) return false;
  }
}

// Revision, head and rows are read inside one read-only snapshot, so the revision returned matches
// the rows exactly even while other sessions commit.
bool MariaDbHallStore::LoadTable(std::string_view table, TableSink& sink, uint64_t& revision, std::string& error) {
  if (!Connect(error)) return false;
  // One snapshot: the rows are exactly those of `revision`.
  if (!Query("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY", error)) return false;
  bool ok = Revision(revision, error);
  const TDunorCursor* fields = ok ? Fields(table, error) : nullptr;
  std::string head;
  ok = fields && !(head = HeadImage(*fields, error)).empty() && sink.Head(head, error) &&
       ReadRows(table, "", 0, sink, error);
  std::string ignored;
  // A step may have dropped the connection; then there is no transaction left to end.
  if (mysql_) Query(ok ? "COMMIT" : "ROLLBACK", ignored);
  return ok;
}

// Hands the sink the rows whose `_ver` is above `since`, and fills `deleted` with ids logged in
// `_deleted` after `since`. Both reads are taken from the same snapshot as `revision`.
bool MariaDbHallStore::ChangesSince(std::string_view table, uint64_t since, TableSink& sink,
                                    std::vector<RecordId>& deleted, uint64_t& revision, std::string& error) {
  deleted.clear();
  if (!Connect(error)) return false;
  if (!Query("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY", error)) return false;
  bool ok = Revision(revision, error) && ReadRows(table, " WHERE _ver > ?", since, sink, error);
  if (ok) {
    Statement s(mysql_);
    s.ResultBytes();
    ok = s.Prepare("SELECT _id FROM _deleted WHERE tbl = ? AND revision > ?");
    s.Bytes(table, MYSQL_TYPE_STRING);
    s.Long(static_cast<int64_t>(since));
    ok = ok && s.Execute();
    Statement::FetchResult f = Statement::kFailed;
    while (ok && (f = s.Fetch()) == Statement::kRow) deleted.push_back(RecordId::FromBytes(s.BytesAt(0)));
    // Also covers a Prepare or Execute that failed, since `f` then keeps kFailed.
    if (!ok || f == Statement::kFailed) {
      ok = false;
      error = DunorConst::ServerFailed("read the deletions", s.Error());
    }
  }
  std::string ignored;
  if (mysql_) Query(ok ? "COMMIT" : "ROLLBACK", ignored);
  return ok;
}

// Reads the single `_hall` row. If the row or its value is missing, the error reports the table as
// absent.
bool MariaDbHallStore::Revision(uint64_t& revision, std::string& error) {
  if (!Connect(error)) return false;
  if (!Query("SELECT revision FROM _hall WHERE k = 1", error)) return false;
  MYSQL_RES* res = mysql_store_result(mysql_);
  MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr;
  if (!row || !row[0]) {
    if (res) mysql_free_result(res);
    error = DunorConst::NoServerTable("_hall");
    return false;
  }
  revision = std::stoull(row[0]);
  mysql_free_result(res);
  return true;
}

// `revision` is 0 when no set with this id was recorded; Apply reads 0 as not applied.
bool MariaDbHallStore::AppliedRevision(const RecordId& id, uint64_t& revision, std::string& error) {
  if (!Connect(error)) return false;
  Statement s(mysql_);
  s.ResultLong();
  s.Bytes(IdBytes(id));
  if (!s.Prepare("SELECT revision FROM _sets WHERE id = ?") || !s.Execute()) {
    error = DunorConst::ServerFailed("look the change set up", s.Error());
    if (Lost(s.Errno())) Disconnect();
    return false;
  }
  revision = 0;
  Statement::FetchResult f;
  while ((f = s.Fetch()) == Statement::kRow) revision = static_cast<uint64_t>(s.LongAt(0));
  if (f == Statement::kFailed) {
    error = DunorConst::ServerFailed("look the change set up", s.Error());
    return false;
  }
  return true;
}

// One attempt at the whole set in one transaction. The Step tells Apply whether it is over, can be
// tried again (deadlock or lock wait timeout), lost its connection before COMMIT, or lost it
// during COMMIT.
MariaDbHallStore::Step MariaDbHallStore::TryApply(const ChangeSet& set, ApplyResult& r) {
  // A failed statement: give the transaction up and say what to do next.
  auto fail = [&](const Statement* s, const char* what) {
    // Reads the error number before anything else runs on the connection; `s` is null for plain
    // queries.
    const unsigned e = s ? s->Errno() : mysql_errno(mysql_);
    r.status = ApplyResult::kFailed;
    r.error = DunorConst::ServerFailed(what, s ? s->Error() : rtl::AnsiToUtf8(mysql_error(mysql_)));
    // A lost session has no transaction to roll back, and its handle is dropped.
    if (Lost(e)) {
      Disconnect();
      return Step::kLost;
    }
    std::string ignored;
    Query("ROLLBACK", ignored);
    return e == ER_LOCK_DEADLOCK || e == ER_LOCK_WAIT_TIMEOUT ? Step::kRetry : Step::kDone;
  };
  r = ApplyResult();
  // The plain client call is used rather than Query, so that a lost connection is not dropped
  // before `fail` reads its error number.
  if (mysql_query(mysql_, "START TRANSACTION")) return fail(nullptr, "begin a transaction");
  // Every writer passes the revision row first: writers commit one after
  // another, in revision order, and never deadlock each other.
  if (mysql_query(mysql_, "UPDATE _hall SET revision = LAST_INSERT_ID(revision + 1) WHERE k = 1"))
    return fail(nullptr, "take a revision");
  // LAST_INSERT_ID(expr) makes mysql_insert_id return the new value. Example: a stored revision 41
  // becomes 42 here.
  const uint64_t revision = mysql_insert_id(mysql_);
  {
    Statement s(mysql_);
    s.Bytes(IdBytes(set.id));
    s.Long(static_cast<int64_t>(revision));
    if (!s.Prepare("INSERT INTO _sets (id, revision) VALUES (?, ?)") || !s.Execute()) {
      // A duplicate id means this set was committed before, for example by an attempt whose COMMIT
      // reply was lost; the revision it got is looked up after the rollback.
      if (s.Errno() != ER_DUP_ENTRY) return fail(&s, "record the change set");
      std::string ignored;
      Query("ROLLBACK", ignored);
      r.status = AppliedRevision(set.id, r.revision, r.error) ? ApplyResult::kAlreadyApplied : ApplyResult::kFailed;
      return Step::kDone;
    }
  }
  if (!set.lock.empty()) {
    // Only while this session still holds the lock: one lost with a
    // connection may be another station's now.
    Statement s(mysql_);
    s.ResultLong();
    s.Bytes(LockName(set.lock), MYSQL_TYPE_STRING);
    if (!s.Prepare("SELECT IS_USED_LOCK(?) = CONNECTION_ID()") || !s.Execute()) return fail(&s, "check a lock");
    const Statement::FetchResult f = s.Fetch();
    if (f == Statement::kFailed) return fail(&s, "check a lock");
    // IS_USED_LOCK gives the holder's connection id or NULL, so the comparison is 1 only when this
    // session holds it.
    const bool held = f == Statement::kRow && !s.IsNull(0) && s.LongAt(0) == 1;
    // Drains any remaining rows only when a first row was read.
    while (f == Statement::kRow && s.Fetch() == Statement::kRow) {}
    if (!held) {
      std::string ignored;
      Query("ROLLBACK", ignored);
      r.status = ApplyResult::kConflict;
      r.error = DunorConst::LockLost(set.lock);
      return Step::kDone;
    }
  }
  uint64_t inserted = 0;
  for (const TableChanges& tc : set.tables) {
    // A table with no readable head ends the set with its error and status kFailed, set by the
    // reset at the top.
    const TDunorCursor* fields = Fields(tc.table, r.error);
    if (!fields) {
      std::string ignored;
      Query("ROLLBACK", ignored);
      return Step::kDone;
    }
    const std::string table = Quoted(tc.table);
    const int n = fields->FieldCount();
    auto conflict = [&] {
      std::string ignored;
      Query("ROLLBACK", ignored);
      r.status = ApplyResult::kConflict;
      r.table = tc.table;
      r.error = DunorConst::ChangedByAnotherStation(tc.table);
      return Step::kDone;
    };
    // Inserts go in batches of rows; updates and deletes one by one, each
    // checked against the version the station saw.
    std::vector<const RowChange*> inserts;
    for (const RowChange& c : tc.rows)
      if (c.kind == RowChange::kInsert) inserts.push_back(&c);
    // Three more columns per row, for `_ord`, `_id` and `_ver`. Example: 10 fields give 13
    // columns, and 60000 / 13 = 4615 is capped to 200 rows a statement.
    const size_t batch = RowsPerInsert(static_cast<size_t>(n) + 3);
    std::string columns = "_ord, _id, _ver";
    std::string one = "(?, ?, ?";
    for (int i = 0; i < n; ++i) {
      columns += ", " + Quoted(fields->Fields(i)->FieldName);
      one += ", ?";
    }
    one += ")";
    for (size_t from = 0; from < inserts.size(); from += batch) {
      const size_t count = std::min(batch, inserts.size() - from);
      std::string sql = "INSERT INTO " + table + " (" + columns + ") VALUES " + one;
      for (size_t k = 1; k < count; ++k) sql += ", " + one;
      Statement s(mysql_);
      for (size_t k = 0; k < count; ++k) {
        const RowChange& c = *inserts[from + k];
        // `_ord` puts the revision in the high 32 bits and a running count in the low ones.
        // Example: the third row inserted by revision 7 gets 7·2^32 + 2, which sorts after every
        // row of earlier revisions.
        s.Long(static_cast<int64_t>(revision << 32 | inserted++));
        s.Bytes(IdBytes(c.id));
        s.Long(static_cast<int64_t>(revision));
        for (int i = 0; i < n; ++i) mariadb::BindValue(s, fields->Fields(i)->FieldType, c.values[i]);
      }
      if (!s.Prepare(sql) || !s.Execute()) {
        // An id already in the table means another station inserted it first.
        if (s.Errno() == ER_DUP_ENTRY) return conflict();
        return fail(&s, "insert records");
      }
    }
    std::string sets;
    for (int i = 0; i < n; ++i) sets += Quoted(fields->Fields(i)->FieldName) + " = ?, ";
    // The three statements are prepared only when the table has an update or a delete, and are
    // then reused for each such row.
    Statement update(mysql_), remove(mysql_), log(mysql_);
    bool prepared = false;
    for (const RowChange& c : tc.rows) {
      if (c.kind == RowChange::kInsert) continue;
      if (!prepared) {
        // Placeholders in order: the n field values, the new `_ver`, then `_id` and the version
        // the station saw.
        if (!update.Prepare("UPDATE " + table + " SET " + sets + "_ver = ? WHERE _id = ? AND _ver = ?"))
          return fail(&update, "update records");
        if (!remove.Prepare("DELETE FROM " + table + " WHERE _id = ? AND _ver = ?"))
          return fail(&remove, "delete records");
        if (!log.Prepare("INSERT INTO _deleted (tbl, _id, revision) VALUES (?, ?, ?)"))
          return fail(&log, "delete records");
        prepared = true;
      }
      Statement& s = c.kind == RowChange::kUpdate ? update : remove;
      // Clears the previous row's bindings before the same prepared statement is bound again.
      s.Reset();
      if (c.kind == RowChange::kUpdate) {
        for (int i = 0; i < n; ++i) mariadb::BindValue(s, fields->Fields(i)->FieldType, c.values[i]);
        s.Long(static_cast<int64_t>(revision));
      }
      s.Bytes(IdBytes(c.id));
      s.Long(static_cast<int64_t>(c.version));
      if (!s.Execute()) return fail(&s, c.kind == RowChange::kUpdate ? "update records" : "delete records");
      // No matching row means that the row was deleted, or that its version moved on since the
      // station read it.
      if (s.Affected() != 1) return conflict();
      // Each deletion is logged with the revision, which lets ChangesSince report it to other
      // stations.
      if (c.kind == RowChange::kDelete) {
        log.Reset();
        log.Bytes(tc.table, MYSQL_TYPE_STRING);
        log.Bytes(IdBytes(c.id));
        log.Long(static_cast<int64_t>(revision));
        if (!log.Execute()) return fail(&log, "delete records");
      }
    }
    Statement touched(mysql_);
    touched.Long(static_cast<int64_t>(revision));
    touched.Bytes(tc.table, MYSQL_TYPE_STRING);
    // Stamps the table with the revision of the set that last changed it.
    if (!touched.Prepare("UPDATE _tables SET revision = ? WHERE name = ?") || !touched.Execute())
      return fail(&touched, "record the table's revision");
  }
  if (mysql_query(mysql_, "COMMIT")) {
    // Lost now, the COMMIT may have landed: the set's identity will say.
    const Step step = fail(nullptr, "commit");
    return step == Step::kLost ? Step::kLostAfterCommit : step;
  }
  r.status = ApplyResult::kApplied;
  r.revision = revision;
  return Step::kDone;
}

// Checks every value first, then runs TryApply up to `attempts` times, making a new connection as
// needed. A COMMIT lost on the way is settled by looking the set's id up before anything is sent
// again.
ApplyResult MariaDbHallStore::Apply(const ChangeSet& set) {
  ApplyResult r;
  // Values the columns cannot hold are refused before anything is sent.
  for (const TableChanges& tc : set.tables) {
    if (!Connect(r.error)) {
      r.unreachable = true;
      return r;
    }
    const TDunorCursor* fields = Fields(tc.table, r.error);
    if (!fields) return r;
    for (const RowChange& c : tc.rows) {
      // Deletes carry no values to check.
      if (c.kind == RowChange::kDelete) continue;
      if (c.values.size() != static_cast<size_t>(fields->FieldCount())) {
        r.error = DunorConst::ServerFieldsDiffer(tc.table);
        return r;
      }
      std::string why;
      for (size_t i = 0; i < c.values.size(); ++i) {
        const TDunorField& f = *fields->Fields(static_cast<int>(i));
        if (!mariadb::Storable(f.FieldType, c.values[i], why)) {
          r.error = DunorConst::ServerValueRefused(tc.table, rtl::AnsiToUtf8(f.FieldName),
                                                   static_cast<int>(&c - tc.rows.data()) + 1, why);
          return r;
        }
      }
    }
  }
  bool commitSent = false;
  bool lost = false;
  for (int attempt = 0; attempt < options_.attempts; ++attempt) {
    // Waits longer before each new attempt: with 4 attempts, 20, 40 and 60 ms.
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
    // Set while connecting and looking up, so that a failure there reports the server unreachable;
    // cleared before TryApply.
    lost = true;
    if (!Connect(r.error)) break;
    if (commitSent) {
      // The last COMMIT may have landed: the set's identity says.
      uint64_t revision = 0;
      // When the lookup fails, `commitSent` stays true and the outcome is reported as unknown.
      if (!AppliedRevision(set.id, revision, r.error)) break;
      if (revision > 0) {
        r.status = ApplyResult::kApplied;
        r.revision = revision;
        r.error.clear();
        return r;
      }
      // The earlier COMMIT did not land, so the set is sent again.
      commitSent = false;
    }
    lost = false;
    switch (TryApply(set, r)) {
      case Step::kDone: return r;
      case Step::kRetry: break;
      case Step::kLost: lost = true; break;
      case Step::kLostAfterCommit:
        commitSent = true;
        lost = true;
        break;
    }
  }
  // Only a lost COMMIT leaves the outcome open; any other attempt that ran out is a failure.
  r.status = commitSent ? ApplyResult::kUnknown : ApplyResult::kFailed;
  r.unreachable = lost || commitSent;
  if (commitSent) r.error = DunorConst::SSaveOutcomeUnknown;
  return r;
}

// Gives the sink the table's head and the current revision, without its rows.
bool MariaDbHallStore::LoadHead(std::string_view table, TableSink& sink, uint64_t& revision, std::string& error) {
  if (!Connect(error) || !Revision(revision, error)) return false;
  const TDunorCursor* fields = Fields(table, error);
  if (!fields) return false;
  const std::string head = HeadImage(*fields, error);
  return !head.empty() && sink.Head(head, error);
}

// The hall's database name keeps names of different halls apart. Example: database "d1" and lock
// "zal" give "d1/zal".
std::string MariaDbHallStore::LockName(std::string_view name) const {
  // Lock names are the server's, not the database's, and at most 64 bytes.
  std::string full = config_.database + "/" + std::string(name);
  if (full.size() > 64)
    full = "hall-" + std::to_string(std::hash<std::string>()(config_.database)) + "/" + std::string(name);
  return full.substr(0, 64);
}

// First tries GET_LOCK without waiting. When the lock is busy, its holder is looked up; a lock
// held by the same `holder` on another session has that session killed, and then waits up to 2 s.
// A lock taken is recorded in `_locks`.
LockResult MariaDbHallStore::TryLock(std::string_view name, std::string_view holder) {
  LockResult r;
  if (!Connect(r.error)) return r;
  // Taken again on the same session the server would count it twice.
  if (held_.count(name)) {
    r.status = LockResult::kTaken;
    return r;
  }
  const std::string full = LockName(name);
  auto failed = [&](const Statement& s, const char* what) {
    r.status = LockResult::kFailed;
    r.error = DunorConst::ServerFailed(what, s.Error());
    if (Lost(s.Errno())) Disconnect();
    return r;
  };
  // GET_LOCK with a wait of `seconds`: 1 taken, 0 held elsewhere, -1 failed.
  auto take = [&](int seconds) {
    Statement s(mysql_);
    s.ResultLong();
    s.Bytes(full, MYSQL_TYPE_STRING);
    if (!s.Prepare("SELECT GET_LOCK(?, " + std::to_string(seconds) + ")") || !s.Execute() ||
        s.Fetch() != Statement::kRow || s.IsNull(0)) {
      failed(s, "take a lock");
      return -1;
    }
    const int got = s.LongAt(0) == 1 ? 1 : 0;
    while (s.Fetch() == Statement::kRow) {}
    return got;
  };
  // Who holds it now, and on which session.
  auto heldBy = [&](std::string& who, long long& conn) {
    Statement s(mysql_);
    s.ResultBytes();
    s.ResultLong();
    s.Bytes(name, MYSQL_TYPE_STRING);
    s.Bytes(full, MYSQL_TYPE_STRING);
    // The row may be a holder's from before: only the session holding the lock now counts.
    if (s.Prepare("SELECT holder, conn FROM _locks WHERE name = ? AND conn = IS_USED_LOCK(?)") && s.Execute())
      while (s.Fetch() == Statement::kRow) {
        who = std::string(s.BytesAt(0));
        conn = s.LongAt(1);
      }
  };
  // `failed` has already filled `r` when `take` returns -1.
  int got = take(0);
  if (got < 0) return r;
  if (got == 0) {
    std::string who;
    long long conn = 0;
    // If the lookup fails, `who` stays empty and `conn` stays 0, so the result is kBusy with no
    // holder named.
    heldBy(who, conn);
    // Held under this very name: a former session of this holder that the
    // server has not seen go yet (its connection cut). It is ended, on
    // the account's own right, and the lock taken over.
    if (conn > 0 && who == holder) {
      // The outcome of KILL is not checked; the wait of `take(2)` gives the server time to release
      // the old session's lock.
      mysql_query(mysql_, ("KILL CONNECTION " + std::to_string(conn)).c_str());
      got = take(2);
      if (got < 0) return r;
    }
    if (got == 0) {
      r.status = LockResult::kBusy;
      r.holder = who;
      return r;
    }
  }
  {
    // Entered before the holder is recorded, so that Unlock finds the lock and releases it on the
    // server if recording fails.
    held_.emplace(name);
    Statement who(mysql_);
    who.Bytes(name, MYSQL_TYPE_STRING);
    who.Bytes(holder, MYSQL_TYPE_STRING);
    if (!who.Prepare("INSERT INTO _locks (name, holder, conn) VALUES (?, ?, CONNECTION_ID())"
                     " ON DUPLICATE KEY UPDATE holder = VALUES(holder), conn = VALUES(conn)") ||
        !who.Execute()) {
      const LockResult failure = failed(who, "record a lock's holder");
      Unlock(name);
      return failure;
    }
    r.status = LockResult::kTaken;
    return r;
  }
}

// Does nothing for a name this session does not hold. It also does nothing without a connection,
// because a lost session's locks have already gone with it.
void MariaDbHallStore::Unlock(std::string_view name) {
  auto it = held_.find(name);
  if (it == held_.end() || !mysql_) return;
  held_.erase(it);
  Statement s(mysql_);
  s.ResultLong();
  s.Bytes(LockName(name), MYSQL_TYPE_STRING);
  // The result of RELEASE_LOCK is only read out, not checked.
  if (s.Prepare("SELECT RELEASE_LOCK(?)") && s.Execute())
    while (s.Fetch() == Statement::kRow) {}
  else if (Lost(s.Errno()))
    Disconnect();
}

// If several rows match, the last one read wins. No row at all reports a missing template.
bool MariaDbHallStore::LoadTemplate(std::string_view name, std::string& bytes, std::string& error) {
  if (!Connect(error)) return false;
  Statement s(mysql_);
  s.ResultBytes();
  s.Bytes(name, MYSQL_TYPE_STRING);
  if (!s.Prepare("SELECT content FROM _templates WHERE name = ?") || !s.Execute()) {
    error = DunorConst::ServerFailed("read a template", s.Error());
    return false;
  }
  bool found = false;
  Statement::FetchResult f;
  while ((f = s.Fetch()) == Statement::kRow) {
    bytes = s.BytesAt(0);
    found = true;
  }
  if (f == Statement::kFailed) {
    error = DunorConst::ServerFailed("read a template", s.Error());
    return false;
  }
  if (!found) error = DunorConst::NoServerTemplate(name);
  return found;
}

bool MariaDbHallStore::TableNames(std::vector<std::string>& names, std::string& error) {
  if (!Connect(error) || !Query("SELECT name FROM _tables ORDER BY name", error)) return false;
  names.clear();
  MYSQL_RES* res = mysql_store_result(mysql_);
  if (!res) return false;
  while (MYSQL_ROW row = mysql_fetch_row(res)) names.emplace_back(row[0] ? row[0] : "");
  mysql_free_result(res);
  return true;
}

// A new store for each call; two calls with the same config share no connection.
std::shared_ptr<HallStore> MakeMariaDbHallStore(const HallConfig& config, StoreOptions options) {
  return std::make_shared<MariaDbHallStore>(config, options);
}

// The factory never fails, so the error it is passed stays untouched; each store it makes gets the
// same options.
void UseMariaDbHalls(StoreOptions options) {
  SetHallStoreFactory(
      [options](const HallConfig& config, std::string&) { return MakeMariaDbHallStore(config, options); });
}

}  // namespace dunor
