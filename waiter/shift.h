// The shift close without windows: the day report's rows and sums, the
// shift's number and takings, and moving the shift's lines to the sales
// journal.
#pragma once

#include "DunorTbl.h"
#include "order_lines.h"
#include "sales_journal.h"

namespace waiter {

// The fields of the in-memory day report, for a table about to open empty.
void DefineDayReport(TDunorTable& rTab);

// Fills `rTab` (name, kol, price, summ, type, menuid) with one row per menu
// item sold in the shift: the portions of every `smena` line whose `bid` is
// the item's `menuid`, valued at the item's current price, ordered by
// category without regard to case. Every menu item counts, whatever the
// menu's search showed: `menu`'s filter is switched off. Returns the sums
// by category and the total of all rows.
CategorySums FillDayReport(TDunorDataset& menu, TDataSet& smena, TDunorTable& rTab);

// The fields of the in-memory report by waiter: name, lines, summ.
void DefineWaiterReport(TDunorTable& rGarc);

// What the day report says of the shift beyond its rows.
struct ShiftFigures {
  std::string first, last;  // the first and last settlement: short date, a blank, the time
  double takings = 0;       // the sum of the lines' summ: the money billed
};
// Fills `rGarc` with one row per waiter of `smena`'s lines, by name: the
// lines they entered and the sum of their summ. Returns the figures.
ShiftFigures FillWaiterReport(TDataSet& smena, TDunorTable& rGarc);

// The number the close of `smena`'s lines gives the shift: the next after
// the journal's last, or the journal's last itself when the journal already
// ends with exactly these lines under it (a close cut short after the
// journal took them: nothing is appended again, and the number is theirs).
// 0 when the journal does not number its shifts. A failed close appends
// nothing, so its retry gets the same number.
int32_t ShiftNumber(TDataSet& smena, SalesJournal& journal);

// Appends every line of `smena` unchanged to the journal, numbered `shift`
// where the journal numbers shifts, then empties `smena` and saves
// "smena.d": an interrupted close can leave a line in both files, never in
// neither. When a save fails, the shift's lines are back in `smena` and the
// journal counts none of them.
void CloseShift(TDunorDataset& smena, SalesJournal& journal, int32_t shift = 0);

}  // namespace waiter
