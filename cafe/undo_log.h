// Putting memory back after a failed handler. Each step that changes a table
// in memory registers, before it starts, how to take back what it has done so
// far; when the handler ends by an exception the steps are taken back in
// reverse order, and when it succeeds Commit() forgets them.
//
//   std::vector<TBookmark> added;
//   UndoLog undo;
//   undo.Add([&] { waiter::DeleteRecords(smena, added); });
//   ... append lines, remembering each in `added` ...
//   SaveTable(smena, "smena.d", "Строки не перенесены.");   // throws: the lines go again
//   undo.Commit();
//
// Declare the log after everything its steps refer to: it takes them back as
// it is destroyed, and locals declared after it are gone by then.
//
// Tables of files are never rolled back with CancelChanges: a save commits
// nothing there, so that would also undo the day's earlier, already saved
// work. On a hall server a save commits, so what a table holds beyond its
// last save is exactly what the handler did: a step registered for such a
// table (Add(table, step)) is CancelChanges of the table instead.
#pragma once

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "DunorTbl.h"

class UndoLog {
 public:
  UndoLog() = default;
  UndoLog(const UndoLog&) = delete;
  UndoLog& operator=(const UndoLog&) = delete;
  // Not committed: everything registered is taken back.
  ~UndoLog() { Rollback(); }

  void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
  // A step that takes back changes of `table` (CancelChanges, once, on a
  // table of a hall server).
  void Add(TDunorDataset& table, std::function<void()> step) {
    if (!table.ServerTable()) return Add(std::move(step));
    if (std::find(cancelling_.begin(), cancelling_.end(), &table) != cancelling_.end()) return;
    cancelling_.push_back(&table);
    Add([&table] { table.CancelChanges(); });
  }
  void Commit() {
    steps_.clear();
    cancelling_.clear();
  }

  // Takes back every step, last first. A step that fails does not stop the
  // others: the error that ended the handler is the one the user must see.
  void Rollback() noexcept {
    cancelling_.clear();
    while (!steps_.empty()) {
      std::function<void()> step = std::move(steps_.back());
      steps_.pop_back();
      try {
        step();
      } catch (...) {}
    }
  }

 private:
  std::vector<std::function<void()>> steps_;
  std::vector<TDunorDataset*> cancelling_;
};
