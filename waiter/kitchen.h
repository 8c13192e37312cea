// The kitchen's side of a table's lines, without windows: which kitchen
// lines have been on a ticket. A zal.d with the field `kuh` remembers it
// for every line (1: sent), so that a ticket lists only what the kitchen has
// not seen yet; on a zal.d without it every ticket lists every kitchen line.
//
//   const KitchenLines k = CountKitchenLines(tZal);   // the view: the table's lines
//   if (k.kitchen > 0 && k.unsent == 0) ... ask whether to print them again ...
//   ... print the unsent ones (the view narrowed to them) ...
//   MarkSent(tZal);                                  // saves zal.d
#pragma once

#include "DunorTbl.h"

namespace waiter {

// True when `zal` remembers which lines were on a kitchen ticket.
bool TracksSentLines(const TDataSet& zal);

struct KitchenLines {
  int kitchen = 0;  // kitchen lines of the view
  int unsent = 0;   // of them, not yet on a ticket (all, when not tracked)
};
// Counts over the rows of the view, without moving it.
KitchenLines CountKitchenLines(const TDunorDataset& zal);

// True when the current line was on a kitchen ticket (never when not tracked).
bool LineWasSent(const TDataSet& zal);

// Marks every line of the view as sent and saves "zal.d". When the save
// fails the marks are taken back and ESaveFailed says that the ticket was
// printed but the lines will be on the next one again. Does nothing when
// the lines are not tracked.
void MarkSent(TDunorDataset& zal);

}  // namespace waiter
