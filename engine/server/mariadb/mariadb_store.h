// The hall store on a MariaDB server, through Connector/C (libmariadb): the
// one target that links a client library. Layout, change sets, retries and
// time-outs: engine/server/DESIGN.md. Programs reach it through
// DunorMariaDb.h; the tests and the benchmark use the class directly.
//
//   dunor::MariaDbHallStore store(config);
//   if (!store.CreateHall(content, error)) ...;
//
// A store holds one connection, made on first use and made again after it
// was lost; every call on it ends within the time-outs (times the retries).
// Not thread-safe.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "DunorMariaDb.h"
#include "server/hall_config.h"
#include "server/hall_store.h"
#include "table/DunorCursor.h"

typedef struct st_mysql MYSQL;

namespace dunor {

class MariaDbHallStore : public HallStore {
 public:
  explicit MariaDbHallStore(HallConfig config, StoreOptions options = {});
  ~MariaDbHallStore() override;
  MariaDbHallStore(const MariaDbHallStore&) = delete;
  MariaDbHallStore& operator=(const MariaDbHallStore&) = delete;

  bool CreateHall(const HallContent& content, std::string& error) override;
  bool LoadTable(std::string_view table, TableSink& sink, uint64_t& revision, std::string& error) override;
  ApplyResult Apply(const ChangeSet& set) override;
  bool AppliedRevision(const RecordId& id, uint64_t& revision, std::string& error) override;
  bool ChangesSince(std::string_view table, uint64_t since, TableSink& sink, std::vector<RecordId>& deleted,
                    uint64_t& revision, std::string& error) override;
  bool Revision(uint64_t& revision, std::string& error) override;
  std::unique_ptr<RevisionCheck> StartRevisionCheck() override;
  bool LoadHead(std::string_view table, TableSink& sink, uint64_t& revision, std::string& error) override;
  LockResult TryLock(std::string_view name, std::string_view holder) override;
  void Unlock(std::string_view name) override;
  bool LoadTemplate(std::string_view name, std::string& bytes, std::string& error) override;
  bool TableNames(std::vector<std::string>& names, std::string& error) override;

  // Drops the connection (the next call connects again); the locks it held go.
  void Disconnect();
  const HallConfig& Config() const { return config_; }

 private:
  friend class MariaDbRevisionCheck;
  enum class Step { kDone, kRetry, kLost, kLostAfterCommit };
  // A connection with the time-outs and the 1251 character set, in the
  // hall's database unless `withoutDatabase`.
  MYSQL* Open(bool nonBlocking, bool withoutDatabase, std::string& error);
  bool Connect(std::string& error);
  bool Query(const std::string& sql, std::string& error);
  std::string ServerName() const;
  // Field types of a hall table, from its head; cached.
  const TDunorCursor* Fields(std::string_view table, std::string& error);
  Step TryApply(const ChangeSet& set, ApplyResult& r);
  bool ReadRows(std::string_view table, const std::string& where, uint64_t since, TableSink& sink, std::string& error);
  bool CreateTables(const HallContent& content, std::string& error);
  // The server-wide name of a lock of this hall.
  std::string LockName(std::string_view name) const;

  HallConfig config_;
  StoreOptions options_;
  MYSQL* mysql_ = nullptr;
  MYSQL* poll_ = nullptr;  // the non-blocking revision check's own connection
  bool pollBusy_ = false;
  std::set<std::string, std::less<>> held_;  // locks taken on mysql_
  std::map<std::string, std::unique_ptr<TDunorCursor>, std::less<>> fields_;
};

}  // namespace dunor
