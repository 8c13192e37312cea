// A program on a hall: the folder's hall.conf, the hall's database on the
// server that its tables are set on, and every save of those tables as one
// change set to the server, the table files written after it as the
// folder's local copy (docs/stations.md). Qt-free.
//
//   std::optional<dunor::HallConfig> conf = hall::ReadConf();   // none: table files, as ever
//   hall::Hall hall(*conf);
//   hall.Attach(tMenu, "menu.d");
//   tMenu.Open();                                    // from the server
//   ... change tMenu ...
//   SaveTable(tMenu, "menu.d", "...");               // reaches Hall::Save (save_table.h)
//
// The store is the one the program installed (dunor::UseMariaDbHalls) or one
// given (tests). A hall is used from one thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DunorTbl.h"
#include "server/hall_config.h"

namespace hall {

inline constexpr const char* kConfFile = "hall.conf";

// ./hall.conf (or `folder`'s): nothing when there is none. Throws Refusal,
// saying why and what to do, for a file that cannot be read, is not the
// four lines, or may be read by others than its owner (it holds the
// account's password).
std::optional<dunor::HallConfig> ReadConf(const std::string& folder = ".");

// How other stations name this one while it holds a lock: the machine and
// the folder ("bar:/home/cafe").
std::string ThisStationName();

class Hall {
 public:
  // `store` null: the installed factory makes one on first use.
  explicit Hall(const dunor::HallConfig& config, std::shared_ptr<dunor::HallStore> store = nullptr);
  virtual ~Hall();
  Hall(const Hall&) = delete;
  Hall& operator=(const Hall&) = delete;

  // The hall `table` is on, or null for a table of files.
  static Hall* Of(const TDunorDataset& table);

  TDunorDatabase& Database() { return database_; }
  const dunor::HallConfig& Config() const { return config_; }
  // The store; throws EDatabaseError when none can be made.
  dunor::HallStore& Store();
  const std::string& StationName() const { return stationName_; }
  void SetStationName(std::string name) { stationName_ = std::move(name); }

  // Sets `table` on the hall under the bare file name `file` (opens nothing).
  // With `copied`, each save writes the table's file as the local copy.
  void Attach(TDunorTable& table, const std::string& file, bool copied = true);
  // Takes `table` off the hall: it opens its file again.
  void Detach(TDunorTable& table);

  // A folder holding none of `files` is a new terminal: every table and
  // template of the hall is written into it first. True when it fetched.
  // Throws Refusal when the server cannot give them.
  bool FetchIfNew(const std::vector<std::string>& files);

  // Saves the pending changes of `tables` (all on this hall) as one set and,
  // once the server has it, their files as the copy. A conflict throws
  // Refusal (what happened, `consequence`, what to do); any other failure
  // ESaveFailed. After a failure nothing changed on the server, and the
  // tables keep their pending changes for the caller to give up
  // (UndoLog cancels them). While the program holds a lock (LockScope) the
  // set is applied only under it.
  virtual void Save(const std::vector<TDunorDataset*>& tables, const std::string& consequence);

  // Writes the copy of each table attached with `copied` over its file.
  // A failure does not throw: the server has the data. CopyProblem() says
  // what failed, until a later write succeeds.
  void WriteCopies(const std::vector<TDunorDataset*>& tables);
  const std::string& CopyProblem() const { return copyProblem_; }

  // A lock held for a scope (a settlement, a deletion, the shift close):
  // the saves in it are applied only while the lock holds. Throws Refusal
  // `busy(holder)` when another station holds it. When the server cannot be
  // asked nothing is held: Held() is false and Failure() says why.
  class LockScope {
   public:
    LockScope(Hall& hall, const std::string& name, const std::string& holder,
              const std::function<std::string(const std::string& heldBy)>& busy);
    ~LockScope();
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;
    bool Held() const { return failure_.empty(); }
    const std::string& Failure() const { return failure_; }

   private:
    Hall& hall_;
    std::string name_;
    std::string failure_;
  };

 protected:
  // The set could not reach the server (or its answer was lost): the office
  // refuses; the station keeps it to send later (StationHall).
  virtual void Unreachable(const std::vector<TDunorDataset*>& tables, const dunor::ChangeSet& set,
                           const std::string& reason, const std::string& consequence);
  // After a set applied or kept: what else the program keeps.
  virtual void Saved(const std::vector<TDunorDataset*>& tables, const dunor::ChangeSet& set, uint64_t revision) {}
  // The file a table is attached under; empty for one not attached.
  std::string FileOf(const TDunorDataset& table) const;
  const std::string& HeldLock() const { return lock_; }

 private:
  dunor::HallConfig config_;
  TDunorDatabase database_;
  std::string stationName_;
  struct Attached {
    TDunorTable* table;
    std::string file;
    bool copied;
  };
  std::vector<Attached> attached_;
  std::string copyProblem_;
  std::string lock_;  // the lock LockScope holds
};

}  // namespace hall
