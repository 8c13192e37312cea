// The shift close without windows: the day report's rows and sums, and
// moving the shift's lines to the sales journal.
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

// Appends every line of `smena` unchanged to the journal, then empties
// `smena` and saves "smena.d": an interrupted close can leave a line in both
// files, never in neither. When a save fails, the shift's lines are back in
// `smena` and the journal counts none of them.
void CloseShift(TDunorDataset& smena, SalesJournal& journal);

}  // namespace waiter
