// The view of a dataset: the ordered list of the records it shows. Rows are
// 0-based positions in that order.
//
//   RecordView view;
//   view.Append(record);
//   int row = view.Find(bookmark);   // -1 when not shown
//   view.Erase(row);                 // the rows after it move up by one
//
// A grid over a long journal finds bookmarks and deletes lines all the time,
// so finding the row of a record and erasing a row cost the same on a view
// of a million rows as on one of ten (amortised). Erased rows leave gaps
// that are closed once there are enough of them; the order of the other
// rows never changes. Finding a record compares pointers only, so a
// bookmark of a record long gone is safe to look up.
#pragma once

#include <cstdint>
#include <vector>

#include "table/DunorCursor.h"

namespace dunor {

class RecordView {
 public:
  int Count() const { return static_cast<int>(slots_.size() - gaps_.size()); }
  bool Empty() const { return Count() == 0; }
  // `row` must be below Count().
  TDunorRecord* At(int row) const { return slots_[Slot(row)]; }
  // The row showing `record`, or -1.
  int Find(const void* record) const;

  void Append(TDunorRecord* record);
  void Erase(int row);
  // Moves the last row to `row`; the rows from there on move down by one.
  void MoveLast(int row);
  // Forgets every row and the memory they took.
  void Clear();

  // Every row in order, without gaps: for sorts and searches.
  const std::vector<TDunorRecord*>& Rows() const;
  // The same, to fill or reorder at will.
  std::vector<TDunorRecord*>& Edit();

 private:
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  // The slot of `row`: the row plus the gaps before it.
  size_t Slot(int row) const;
  void Close() const;               // removes the gaps
  void Index() const;               // builds index_ from slots_
  void Enter(uint32_t slot) const;  // adds one slot to index_
  size_t Home(const void* record) const;

  // Rows in order; an erased row leaves nullptr until the gaps close.
  mutable std::vector<TDunorRecord*> slots_;
  // Slots of the erased rows, ascending.
  mutable std::vector<uint32_t> gaps_;
  // Open addressing over slots_, keyed by the record a slot holds; built on
  // the first Find after the slots moved. Entries of erased rows stay and
  // simply never match.
  mutable std::vector<uint32_t> index_;
  mutable bool indexed_ = false;
};

}  // namespace dunor
