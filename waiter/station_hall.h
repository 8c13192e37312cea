// The waiter station on a hall (docs/stations.md): its tables on the
// server, the state file with the local copy of the open lines and the
// shift, selling on while the server is gone (the outbox), catching up with
// the other stations, and the locks of a settlement and of the shift close.
// Qt-free: the main window drives it from its poller, tests directly.
//
//   StationHall hall(*hall::ReadConf());
//   hall.Open({tMenu, tGarc, tZal, tSmena, journal});
//   ... every save of tZal / tSmena goes through hall.Save (save_table.h) ...
//   if (hall.Sync().changed) ... redraw the hall map ...      // nothing open
//   auto lock = hall.BeginTableChange(12, "Анна");             // before a bill
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DunorTbl.h"
#include "hall.h"
#include "sales_journal.h"

namespace waiter {

inline constexpr const char* kStateFile = "hall.state";

// The station's five table files.
const std::vector<std::string>& StationFiles();

class StationHall : public hall::Hall {
 public:
  struct Tables {
    TDunorTable& menu;
    TDunorTable& garc;
    TDunorTable& zal;
    TDunorTable& smena;
    SalesJournal& journal;  // on the table whose name is oper.d
  };

  explicit StationHall(const dunor::HallConfig& config, std::shared_ptr<dunor::HallStore> store = nullptr);
  ~StationHall() override;

  // Opens the station's tables. With the server: the outbox of an earlier
  // run is sent first, then zal, smena, menu and garc load from the server
  // and oper.d catches up. Without it: zal and smena open from hall.state,
  // the others from their files, and the station is offline. Throws Refusal
  // when it can do neither (no copy yet, a damaged state file).
  void Open(const Tables& tables);

  bool Online() const { return online_; }
  const std::string& OfflineReason() const { return offlineReason_; }
  // Change sets waiting in the outbox.
  int Waiting() const { return static_cast<int>(outbox_.size()); }
  // A problem with the station's files (the state, a copy) to show; empty
  // when there is none.
  std::string FileProblem() const;
  // What the start had to say (outbox sets the server no longer took),
  // once; empty when nothing.
  std::string TakeNotice();

  // --- polling
  // The hall's revision as the poller saw it, or the reason it could not.
  void Checked(uint64_t revision);
  void ServerLost(const std::string& reason);
  // Whether a Sync would do anything now.
  bool SyncDue() const;
  struct SyncResult {
    bool changed = false;      // the tables changed: redraw what shows them
    bool reconnected = false;  // was offline, online again
    int sent = 0;              // outbox sets the server took
    std::string notSent;       // what it could not take (hall::msg::NotSent), empty if none
  };
  // At a moment nothing is open over the hall map: online, brings zal,
  // smena, menu, garc and oper.d up to date; offline with the server
  // answering again, sends the outbox and loads the tables anew.
  SyncResult Sync();
  // While the table window is open and idle: zal alone. True when it changed.
  bool RefreshLines();

  // --- the station's rules on a hall
  // Before a change of the lines of table `stol` (a deletion, kitchen
  // marks, the bill). Online: takes the table's lock (Refusal naming who
  // holds it) and brings zal up to date, so the station has every line of
  // the table; the lock goes with the returned object. Offline: refuses a
  // table with lines of another station; null.
  std::unique_ptr<LockScope> BeginTableChange(int stol, const std::string& waiter);
  // Before a line is added to table `stol`: offline, the same refusal.
  void CheckMayAdd(int stol);
  // Before the shift close: refused offline; takes the lock of the shift
  // close and brings zal, smena and oper.d up to date.
  std::unique_ptr<LockScope> BeginShiftClose(const std::string& waiter);
  // The shift close's move: every line of `smena` into the journal as one
  // set (numbered `shift` where the journal numbers shifts), then oper.d
  // caught up. Fails as Save does; never kept for later.
  void CloseShift(TDunorDataset& smena, int32_t shift);

  void Save(const std::vector<TDunorDataset*>& tables, const std::string& consequence) override;

 protected:
  void Unreachable(const std::vector<TDunorDataset*>& tables, const dunor::ChangeSet& set, const std::string& reason,
                   const std::string& consequence) override;
  void Saved(const std::vector<TDunorDataset*>& tables, const dunor::ChangeSet& set, uint64_t revision) override;

 private:
  struct Kept {
    dunor::ChangeSet set;
    // What each row was, for the one who must hear that it was not sent.
    std::map<dunor::RecordId, std::string> rows;
  };

  void GoOffline(const std::string& reason);
  // Takes `set` in as kept and writes the state and the copies.
  void Keep(const std::vector<TDunorDataset*>& tables, dunor::ChangeSet set);
  // The outbox, oldest first. False when the server went again.
  bool SendOutbox(SyncResult& result);
  // A set the server refused, made again from what it holds now; false when
  // nothing of it is left to send. `dropped` learns what was left out.
  bool Rebase(Kept& kept, std::vector<std::string>& dropped);
  // Loads zal, smena, menu and garc from the server again.
  void LoadTables();
  // oper.d up to date with the hall's journal. False when the server failed.
  bool CatchUpJournal();
  // Refreshes `table`; false (and offline) when the server failed.
  bool TryRefresh(TDunorTable& table);
  // Refuses, offline, a table with lines this station did not enter.
  void CheckOwnTable(int stol);
  void NoteOwn(const dunor::ChangeSet& set);
  void PruneOwn();
  std::string Describe(const TDunorDataset& table, const TDunorRecord* record) const;

  void ReadState();
  void WriteState();

  std::unique_ptr<Tables> tables_;
  bool online_ = true;
  std::string offlineReason_;
  uint64_t seen_ = 0;         // the last revision the poller saw
  uint64_t synced_ = 0;       // the revision the tables are up to date with
  uint64_t linesSynced_ = 0;  // the revision zal alone is up to date with
  bool answering_ = false;
  // hall.state
  std::string zalCopy_, smenaCopy_, operHead_;
  std::set<dunor::RecordId> own_;
  std::vector<Kept> outbox_;
  std::string stateProblem_;
  std::string notice_;
  bool closingShift_ = false;
};

}  // namespace waiter
