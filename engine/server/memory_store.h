// A HallStore held in memory: the same contract as the server's, for fast
// tests of the dataset layer and for two "stations" (two databases sharing
// one store) in one process. Not thread-safe.
//
//   auto store = std::make_shared<dunor::MemoryHallStore>();
//   db1.SetStore(store);
//   db2.SetStore(store);
//
// Faults for tests: `Unreachable` makes every call fail as a lost server
// would (the locks held go, as with a lost connection); `LoseNextCommitReply` applies the next set but answers
// kUnknown, as a connection cut right after COMMIT whose reconnection failed.
#pragma once

#include <map>
#include <unordered_map>

#include "server/hall_store.h"

namespace dunor {

class MemoryHallStore : public HallStore {
 public:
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

  bool Unreachable = false;
  bool LoseNextCommitReply = false;
  // How many sets were committed (replays and refusals not counted).
  int Commits() const { return commits_; }
  // The rows of a table as stored, in table order (tests look inside).
  std::vector<StoredRow> Rows(std::string_view table) const;

 private:
  struct Table {
    std::string head;
    std::map<uint64_t, StoredRow> rows;  // by place in table order
    std::unordered_map<RecordId, uint64_t, RecordIdHash> places;
    std::vector<std::pair<uint64_t, RecordId>> deleted;  // revision, identity
  };
  bool Reachable(std::string& error) const;
  Table* Find(std::string_view name, std::string& error);

  std::map<std::string, Table, std::less<>> tables_;
  std::map<std::string, std::string, std::less<>> templates_;
  std::map<RecordId, uint64_t> sets_;
  // Held locks and their holders. Stations sharing this store share its
  // locks too: a test tells them apart by holder.
  std::map<std::string, std::string, std::less<>> locks_;
  uint64_t revision_ = 0;
  int commits_ = 0;
  bool created_ = false;
};

}  // namespace dunor
