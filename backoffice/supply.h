// Supplies without windows: the figures of a supply line (the accounting
// quantity and the sum), and storing or deleting a line with the stock of
// its ingredient. The stock (`ost`) of every ingredient is kept exactly the
// sum of `kolf` over its supply lines: it is counted anew from the journal
// each time a line changes, never moved by differences, so no sequence of
// edits can leave it off by a rounding or cancellation error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DunorTbl.h"

namespace office {

// A line entered in purchase units (kol not 0) gets kol × kolEd accounting
// units; one entered in accounting units keeps its kolf. Nothing when the
// quantity field is empty.
std::optional<double> AccountingQuantity(double kol, double kolEd);

// kol not 0: price × kol; else kolf × (price ÷ kolEd), which is not finite
// when kolEd is 0.
double SupplySum(double kol, double kolEd, double kolf, double price);

// The sum as stored: the number its text in the window shows (general
// format, up to 15 significant digits), read back.
double ShownSum(double sum);

struct SupplyLine {
  int32_t num = 0;
  int32_t day = 0;       // day number; 0 when the date field held no date
  std::string dateText;  // what the date field showed, for a refusal
  int32_t catid = 0;
  std::string name, ed, bazed;
  double kol = 0, kolf = 0, koled = 0, price = 0;
};

// The stock `catid` must have: the sum of `kolf` over its lines in `post`,
// added in table order.
double SuppliedQuantity(const TDunorDataset& post, int32_t catid);

// Stores `line` as a new supply line or into `post`'s current line, then
// sets the stock of its ingredient (and of the one the line was stored for
// before, when that differs) to its supplies, found among all of `cat`'s
// ingredients whatever the catalogue's search shows. Refuses (Refusal)
// before anything changes: no ingredient chosen, an ingredient no longer in
// the catalogue, a date that is none, quantities or a price out of their
// ranges (form_rules.h), a sum that is not a finite number. Saves "post.d",
// then "cat.d". A failed save puts both tables back and throws ESaveFailed.
void StoreSupply(TDunorDataset& cat, TDunorDataset& post, const SupplyLine& line, bool isNew);

// Deletes `post`'s current line and takes its quantity off the stock (the
// stock is set to the remaining supplies). Saves "post.d", then "cat.d";
// a failed save puts both back. On an empty journal the framework's own
// error is raised and nothing changes.
void DeleteSupply(TDunorDataset& cat, TDunorDataset& post);

// An ingredient whose stock is not the sum of its supplies.
struct StockMismatch {
  int32_t catid;
  std::string name;
  double stock;
  double supplied;
};
// Every such ingredient of `cat` (its search switched off for the look).
// A stock that differs from its supplies by no more than rounding (one part
// in 10^9) counts as agreeing: files written before the stock was counted
// anew each time may hold such sums.
std::vector<StockMismatch> FindStockMismatches(TDunorDataset& cat, const TDunorDataset& post);

// Sets the stock of every ingredient in `mismatches` to its supplies and
// saves "cat.d"; a failed save puts the stocks back and throws ESaveFailed.
void MendStock(TDunorDataset& cat, const TDunorDataset& post, const std::vector<StockMismatch>& mismatches);

}  // namespace office
