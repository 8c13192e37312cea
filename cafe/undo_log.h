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
// Tables are never rolled back with CancelChanges: a save commits nothing, so
// that would also undo the day's earlier, already saved work.
#pragma once

#include <exception>
#include <functional>
#include <utility>
#include <vector>

class UndoLog {
 public:
  UndoLog() = default;
  UndoLog(const UndoLog&) = delete;
  UndoLog& operator=(const UndoLog&) = delete;
  // Not committed: everything registered is taken back.
  ~UndoLog() { Rollback(); }

  void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
  void Commit() { steps_.clear(); }

  // Takes back every step, last first. A step that fails does not stop the
  // others: the error that ended the handler is the one the user must see.
  void Rollback() noexcept {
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
};
