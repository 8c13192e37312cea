// The back office on a hall (docs/stations.md): its tables load from the
// server and every save goes there, the folder's files of its own tables
// written as the copy. It works only while the server answers: a start
// without it is refused, and so is a save, each saying why. Qt-free.
//
//   OfficeHall hall(*hall::ReadConf());
//   hall.Open({{&tMenu, "menu.d", true}, ..., {&tOper, "oper.d", false}});
//   hall.Checked(revision);                  // from the poller
//   if (hall.SyncDue() && hall.Sync()) ...   // nothing open: redraw
#pragma once

#include <string>
#include <vector>

#include "hall.h"

namespace office {

class OfficeHall : public hall::Hall {
 public:
  using Hall::Hall;

  struct Table {
    TDunorTable* table;
    const char* file;
    bool copied;  // its file is the folder's copy (the office's own tables)
  };
  // Opens the tables from the server. Throws Refusal when it does not answer.
  void Open(const std::vector<Table>& tables);

  void Checked(uint64_t revision) { seen_ = std::max(seen_, revision); }
  bool SyncDue() const { return seen_ > synced_; }
  // With nothing open: every table brought up to date in place; true when
  // any changed. A server that fails leaves them as they are.
  bool Sync();

 protected:
  void Saved(const std::vector<TDunorDataset*>& tables, const dunor::ChangeSet& set, uint64_t revision) override;

 private:
  std::vector<Table> tables_;
  uint64_t seen_ = 0, synced_ = 0;
};

}  // namespace office
