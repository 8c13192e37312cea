// Creating a hall on MariaDB: the tables of our own and one table per table
// file, then every record and template in one transaction. A database that
// holds a hall, or a table of the same name, is refused untouched.
#include <mysql.h>

#include "DunorConst.h"
#include "rtl/cp1251.h"
#include "server/mariadb/column_codec.h"
#include "server/mariadb/mariadb_store.h"
#include "server/mariadb/statement.h"
#include "server/row_codec.h"

namespace dunor {

using mariadb::Quoted;
using mariadb::Statement;

namespace {

// Layout of the hall's own tables; kept in _hall.layout for later changes.
constexpr int kLayout = 2;
// kOwnTables and kOwnDefinitions are parallel: CreateTables pairs them by index, so a new own
// table needs an entry at the same position in both.
const char* const kOwnTables[] = {"_hall", "_tables", "_deleted", "_sets", "_templates", "_locks"};
const char* const kOwnDefinitions[] = {
    "(k TINYINT NOT NULL PRIMARY KEY, revision BIGINT UNSIGNED NOT NULL, layout INT NOT NULL)",
    "(name VARBINARY(64) NOT NULL PRIMARY KEY, head LONGBLOB NOT NULL, revision BIGINT UNSIGNED NOT NULL)",
    "(tbl VARBINARY(64) NOT NULL, _id BINARY(16) NOT NULL, revision BIGINT UNSIGNED NOT NULL,"
    " PRIMARY KEY (tbl, revision, _id))",
    "(id BINARY(16) NOT NULL PRIMARY KEY, revision BIGINT UNSIGNED NOT NULL,"
    " made TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP)",
    "(name VARBINARY(255) NOT NULL PRIMARY KEY, content LONGBLOB NOT NULL)",
    "(name VARBINARY(64) NOT NULL PRIMARY KEY, holder VARBINARY(255) NOT NULL, conn BIGINT UNSIGNED NOT NULL)",
};

// A field whose name matches a hidden column (_ord, _id, _ver) by AnsiSameText would clash with it
// in CREATE TABLE, so CreateHall refuses such fields.
bool IsOurs(std::string_view name) {
  for (const char* c : {"_ord", "_id", "_ver"})
    if (rtl::AnsiSameText(std::string(name), c)) return true;
  return false;
}

}  // namespace

// Creates the own tables first, then one table per content table, and stops at the first failure.
// Tables already made stay until the caller's dropAll. In MariaDB, CREATE TABLE commits
// implicitly, which is why the transaction starts only after this returns.
bool MariaDbHallStore::CreateTables(const HallContent& content, std::string& error) {
  for (size_t i = 0; i < std::size(kOwnTables); ++i) {
    if (!Query(std::string("CREATE TABLE ") + kOwnTables[i] + " " + kOwnDefinitions[i] + " ENGINE=InnoDB", error))
      return false;
  }
  for (const HallContent::Table& t : content.tables) {
    // The hidden columns come first and are INVISIBLE: SELECT * shows the
    // fields alone. The primary key is the table order, so a load reads the
    // rows in place.
    std::string sql = "CREATE TABLE " + Quoted(t.name) +
                      " (_ord BIGINT UNSIGNED NOT NULL DEFAULT 0 INVISIBLE,"
                      " _id BINARY(16) NOT NULL DEFAULT '' INVISIBLE,"
                      " _ver BIGINT UNSIGNED NOT NULL DEFAULT 0 INVISIBLE";
    for (int i = 0; i < t.table->FieldCount(); ++i) {
      const TDunorField& f = *t.table->Fields(i);
      sql += ", " + Quoted(f.FieldName) + " " + mariadb::ColumnType(f);
    }
    sql += ", PRIMARY KEY (_ord), UNIQUE KEY _id (_id), KEY _ver (_ver)) ENGINE=InnoDB DEFAULT CHARSET=cp1251";
    if (!Query(sql, error)) return false;
  }
  return true;
}

bool MariaDbHallStore::CreateHall(const HallContent& content, std::string& error) {
  // Everything the writer or the columns would refuse, before the server is touched.
  std::vector<std::string> heads;
  std::vector<StoredValue> row;
  for (const HallContent::Table& t : content.tables) {
    // HeadImage returns an empty string on failure and sets error itself.
    heads.push_back(HeadImage(*t.table, error));
    if (heads.back().empty()) return false;
    for (int i = 0; i < t.table->FieldCount(); ++i) {
      if (IsOurs(t.table->Fields(i)->FieldName)) {
        error = DunorConst::ReservedFieldName(t.name, rtl::AnsiToUtf8(t.table->Fields(i)->FieldName));
        return false;
      }
    }
    // Counts only live records from 1, so the number in a refusal message matches the record's
    // place among those inserted below.
    int number = 0;
    // Only reads the records; the const_cast exists because RecordList is called on a non-const
    // cursor.
    for (const TDunorRecord* e : const_cast<TDunorCursor*>(t.table)->RecordList()) {
      if (e->State == rsDeleted || e->State == rsRemoved) continue;
      ++number;
      EncodeRow(*t.table, e->Values, row);
      std::string why;
      for (int i = 0; i < t.table->FieldCount(); ++i) {
        const TDunorField& f = *t.table->Fields(i);
        if (!mariadb::Storable(f.FieldType, row[static_cast<size_t>(i)], why)) {
          error = DunorConst::ServerValueRefused(t.name, rtl::AnsiToUtf8(f.FieldName), number, why);
          return false;
        }
      }
    }
  }
  Disconnect();
  mysql_ = Open(false, true, error);
  if (!mysql_) return false;
  fields_.clear();
  const std::string database = Quoted(config_.database);
  // An existing database is accepted, but only if none of its tables share a name with the hall's
  // tables; the loop below checks this with an exact string match.
  if (!Query("CREATE DATABASE IF NOT EXISTS " + database + " CHARACTER SET cp1251", error) ||
      !Query("USE " + database, error) || !Query("SHOW TABLES", error))
    return false;
  std::string found;
  if (MYSQL_RES* res = mysql_store_result(mysql_)) {
    while (MYSQL_ROW r = mysql_fetch_row(res)) {
      const std::string name = r[0] ? r[0] : "";
      bool clash = name == "_hall";
      for (const char* own : kOwnTables) clash |= name == own;
      for (const HallContent::Table& t : content.tables) clash |= name == t.name;
      // The hall's own table names it best.
      if (clash && (found.empty() || name == "_hall")) found = name;
    }
    mysql_free_result(res);
  }
  if (!found.empty()) {
    error = DunorConst::HallExists(config_.database, rtl::AnsiToUtf8(found));
    Disconnect();
    return false;
  }
  // A creation cut short leaves nothing behind: the tables made go again.
  auto dropAll = [&] {
    if (!mysql_) return;
    std::string ignored;
    // Rolls back before dropping. Errors go to a scratch string so the first failure stays in
    // error.
    Query("ROLLBACK", ignored);
    for (const char* own : kOwnTables) Query(std::string("DROP TABLE IF EXISTS ") + own, ignored);
    for (const HallContent::Table& t : content.tables) Query("DROP TABLE IF EXISTS " + Quoted(t.name), ignored);
    Disconnect();
  };
  // If table creation fails, dropAll also removes the tables made before the failure.
  if (!CreateTables(content, error) || !Query("START TRANSACTION", error)) {
    dropAll();
    return false;
  }
  const uint64_t revision = 1;
  // Each following step runs only while ok holds, so the first failure stops all further inserts.
  bool ok = Query("INSERT INTO _hall (k, revision, layout) VALUES (1, 1, " + std::to_string(kLayout) + ")", error);
  for (size_t ti = 0; ok && ti < content.tables.size(); ++ti) {
    const HallContent::Table& t = content.tables[ti];
    Statement head(mysql_);
    head.Bytes(t.name, MYSQL_TYPE_STRING);
    head.Bytes(heads[ti]);
    head.Long(static_cast<int64_t>(revision));
    if (!head.Prepare("INSERT INTO _tables (name, head, revision) VALUES (?, ?, ?)") || !head.Execute()) {
      error = DunorConst::ServerFailed("create the hall", head.Error());
      ok = false;
      break;
    }
    const int n = t.table->FieldCount();
    // Hidden columns come first in both the column list and the placeholders, matching the bind
    // order below.
    std::string columns = "_ord, _id, _ver", one = "(?, ?, ?";
    for (int i = 0; i < n; ++i) {
      columns += ", " + Quoted(t.table->Fields(i)->FieldName);
      one += ", ?";
    }
    one += ")";
    // Caps a statement at 200 rows and about 60000 placeholders. With 10 fields a row has 13
    // parameters, 60000 / 13 = 4615, so the batch is 200. With 997 fields it is 60000 / 1000 = 60.
    // With 60000 fields it would be 0, which max raises to 1.
    const size_t batch = std::max<size_t>(1, std::min<size_t>(200, 60000 / (static_cast<size_t>(n) + 3)));
    std::vector<const TDunorRecord*> records;
    for (const TDunorRecord* e : const_cast<TDunorCursor*>(t.table)->RecordList())
      if (e->State != rsDeleted && e->State != rsRemoved) records.push_back(e);
    // The full-size statement is prepared once and reused for every full batch. Only a shorter
    // last batch prepares its own statement.
    std::unique_ptr<Statement> full;
    for (size_t from = 0; ok && from < records.size(); from += batch) {
      const size_t count = std::min(batch, records.size() - from);
      std::unique_ptr<Statement> partial;
      Statement* s = nullptr;
      if (count == batch && full) {
        s = full.get();
      } else {
        std::string sql = "INSERT INTO " + Quoted(t.name) + " (" + columns + ") VALUES " + one;
        for (size_t k = 1; k < count; ++k) sql += ", " + one;
        auto made = std::make_unique<Statement>(mysql_);
        if (!made->Prepare(sql)) {
          error = DunorConst::ServerFailed("create the hall", made->Error());
          ok = false;
          break;
        }
        s = made.get();
        (count == batch ? full : partial) = std::move(made);
      }
      // Reset runs before each batch's binds, which matters when the full statement is reused.
      s->Reset();
      for (size_t k = 0; k < count; ++k) {
        const RecordId id = RecordId::New();
        // _ord is the record's position among live records, counting from 0, so the primary key
        // keeps table order.
        s->Long(static_cast<int64_t>(from + k));
        s->Bytes({reinterpret_cast<const char*>(id.Data()), RecordId::kSize});
        s->Long(static_cast<int64_t>(revision));
        EncodeRow(*t.table, records[from + k]->Values, row);
        // Every value here passed Storable above, so none is bound as NULL because it was out of
        // range.
        for (int i = 0; i < n; ++i) mariadb::BindValue(*s, t.table->Fields(i)->FieldType, row[static_cast<size_t>(i)]);
      }
      if (!s->Execute()) {
        error = DunorConst::ServerFailed("create the hall", s->Error());
        ok = false;
      }
    }
  }
  // Templates go in within the same transaction as the rows.
  for (size_t i = 0; ok && i < content.templates.size(); ++i) {
    Statement s(mysql_);
    s.Bytes(content.templates[i].first, MYSQL_TYPE_STRING);
    s.Bytes(content.templates[i].second);
    if (!s.Prepare("INSERT INTO _templates (name, content) VALUES (?, ?)") || !s.Execute()) {
      error = DunorConst::ServerFailed("create the hall", s.Error());
      ok = false;
    }
  }
  // On success the connection stays open. On any failure every table made is dropped and the
  // connection closed.
  if (!ok || !Query("COMMIT", error)) {
    dropAll();
    return false;
  }
  return true;
}

}  // namespace dunor
