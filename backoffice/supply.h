// Supplies without windows: the figures of a supply line (the accounting
// quantity and the sum) and storing a line with the stock change of its
// ingredient, so that `ost` of every ingredient stays the sum of `kolf`
// over its supply lines.
#pragma once

#include <optional>
#include <string>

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
  int32_t day = 0;  // day number
  int32_t catid = 0;
  std::string name, ed, bazed;
  double kol = 0, kolf = 0, koled = 0, price = 0;
};

// Stores `line` as a new supply line or into `post`'s current line, and
// moves stock: the line's old quantity off the ingredient it was stored for,
// the new quantity onto its (perhaps other) ingredient, found among all of
// `cat`'s ingredients whatever the catalogue's search shows. Checks
// everything first and throws std::runtime_error with the user's message
// (no ingredient chosen, an ingredient no longer in the catalogue, a sum
// that is not a finite number) before anything changes. Saves "post.d",
// then "cat.d": an interrupted store never leaves a stock change without
// its line. A failed save puts both tables back and throws ESaveFailed.
void StoreSupply(TDunorDataset& cat, TDunorDataset& post, const SupplyLine& line, bool isNew);

}  // namespace office
