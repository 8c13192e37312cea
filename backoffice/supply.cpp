/*
 * Stores and deletes supply lines and keeps each ingredient's stock equal to its supplies. Changes
 * are first checked, then written to the journal; afterwards the stock of each affected ingredient
 * is recounted, and both tables are saved together. Every change is added to an UndoLog; for a
 * stock, that entry is a closure restoring the earlier value. FilterSuspended lifts the
 * catalogue's search while the work runs. FindStockMismatches and MendStock find and repair stocks
 * that disagree with their supplies.
 */
#include "supply.h"

#include <cmath>

#include "dataset_scopes.h"
#include "form_rules.h"
#include "office_messages.h"
#include "record_store.h"
#include "refusal.h"
#include "rtl/datetime.h"
#include "rtl/numconv.h"
#include "save_table.h"
#include "schema.h"
#include "undo_log.h"

namespace office {

namespace f = schema::field;

std::optional<double> AccountingQuantity(double kol, double kolEd) {
  // kol 0 marks a line entered in accounting units. Otherwise, for example, kol 2 with kolEd 12
  // gives 24.
  if (kol == 0) return std::nullopt;
  return kol * kolEd;
}

double SupplySum(double kol, double kolEd, double kolf, double price) {
  // Example: kol 0, kolf 6, price 120, kolEd 12 gives 6 × 10 = 60; kol 2 at price 120 gives 240.
  return kol != 0 ? price * kol : kolf * (price / kolEd);
}

double ShownSum(double sum) {
  double shown = 0;
  // Falls back to the raw sum when its text does not read back as a number.
  return rtl::TextToFloat(rtl::FloatToText(sum), shown) ? shown : sum;
}

double SuppliedQuantity(const TDunorDataset& post, int32_t catid) {
  const TField& catField = *post.FieldByName(f::kCatId);
  const TField& kolf = *post.FieldByName(f::kKolf);
  double sum = 0;
  // Only rows in the dataset's view are summed.
  for (int row = 0; row < post.ViewCount(); ++row)
    if (post.RowValue(row, catField).Int == catid) sum += post.RowValue(row, kolf).Float;
  return sum;
}

namespace {

// Sets the stock of `cat`'s ingredient `catid` (when it is in the catalogue)
// to its supplies; returns how to take that back.
std::function<void()> CountStock(TDunorDataset& cat, const TDunorDataset& post, int32_t catid) {
  // An ingredient missing from the catalogue has no stock to set, so the undo does nothing.
  if (!cat.Locate(f::kCatId, catid, 0)) return [] {};
  TField* ost = cat.FieldByName(f::kOst);
  // Taken before the edit so the undo restores the exact earlier value, not a recomputed one.
  const TFieldValue before = ost->Value();
  {
    RecordEdit edit = RecordEdit::Edit(cat);
    ost->SetAsFloat(SuppliedQuantity(post, catid));
    edit.Post();
  }
  // Holds `cat` by reference, so the catalogue must outlive the undo log; it locates the
  // ingredient again because the cursor may have moved.
  return [&cat, catid, ost, before] {
    if (!cat.Locate(f::kCatId, catid, 0)) return;
    RecordEdit edit = RecordEdit::Edit(cat);
    ost->SetValue(before);
    edit.Post();
  };
}

// The number as text, for the range checks to show.
std::string Typed(double value) { return rtl::FloatToText(value); }

// Everything a line must be before anything is stored.
void CheckLine(TDunorDataset& cat, const SupplyLine& line) {
  // A catid of 0 means no ingredient was chosen.
  if (line.catid == 0) throw Refusal(msg::NoIngredientChosen());
  CheckDate("Дата", line.dateText, line.day);
  CheckNumber("Количество", Typed(line.kol), line.kol, kSupplyPacksRange);
  CheckNumber("Цена закупочная", Typed(line.price), line.price, kPriceRange);
  const double sum = SupplySum(line.kol, line.koled, line.kolf, line.price);
  // SupplySum is checked before kolf's range, so a line in accounting units with kolEd 0 is
  // refused by name for its non-finite sum.
  if (!std::isfinite(sum) || !std::isfinite(line.kolf)) throw Refusal(msg::SumNotFinite(line.name));
  CheckNumber("Количество уч.", Typed(line.kolf), line.kolf, kSupplyUnitsRange);
  // The catalogue check comes last but still precedes any write; the suspended search keeps a
  // hidden ingredient findable.
  if (!cat.Locate(f::kCatId, line.catid, 0)) throw Refusal(msg::IngredientGone(line.catid, line.name));
}

// The stocks counted again, then post.d and cat.d saved, post.d first.
void SaveWithStocks(TDunorDataset& cat, TDunorDataset& post, UndoLog& undo, std::vector<int32_t> ingredients) {
  // A catid of 0 stands for "no ingredient" and is skipped.
  for (int32_t catid : ingredients)
    if (catid != 0) undo.Add(cat, CountStock(cat, post, catid));
  SaveBoth(undo, post, schema::file::kPost, cat, schema::file::kCat, msg::SupplyNotStored());
}

}  // namespace

void StoreSupply(TDunorDataset& cat, TDunorDataset& post, const SupplyLine& line, bool isNew) {
  // The catalogue's last search must not hide the ingredient; it applies
  // again afterwards, however the store ends.
  FilterSuspended allIngredients(cat);
  CheckLine(cat, line);
  // The old ingredient must be read from the current record before WriteRecord overwrites it; a
  // new line has none.
  const int32_t oldCat = isNew ? 0 : post.FieldByName(f::kCatId)->AsInteger();
  const double sum = SupplySum(line.kol, line.koled, line.kolf, line.price);
  UndoLog undo;
  undo.Add(post, WriteRecord(post, isNew,
                             {{f::kNum, line.num},
                              {f::kDate, static_cast<double>(line.day) * rtl::kMsPerDay},
                              {f::kCatId, line.catid},
                              {f::kName, line.name},
                              {f::kKol, line.kol},
                              {f::kEd, line.ed},
                              {f::kKolf, line.kolf},
                              {f::kKoled, line.koled},
                              {f::kBazed, line.bazed},
                              {f::kPrice, line.price},
                              {f::kSumm, ShownSum(sum)}}));
  // When a line moves from ingredient 5 to 7, both are recounted; when it stays on 5, the second
  // entry is 0 and is skipped.
  SaveWithStocks(cat, post, undo, {line.catid, oldCat != line.catid ? oldCat : 0});
}

void DeleteSupply(TDunorDataset& cat, TDunorDataset& post) {
  FilterSuspended allIngredients(cat);
  // The ingredient is read before deletion so its stock can be recounted without the line.
  const int32_t catid = post.IsEmpty() ? 0 : post.FieldByName(f::kCatId)->AsInteger();
  UndoLog undo;
  undo.Add(post, DeleteCurrentRecord(post));
  SaveWithStocks(cat, post, undo, {catid});
}

std::vector<StockMismatch> FindStockMismatches(TDunorDataset& cat, const TDunorDataset& post) {
  FilterSuspended allIngredients(cat);
  std::vector<StockMismatch> out;
  const TField& catid = *cat.FieldByName(f::kCatId);
  const TField& name = *cat.FieldByName(f::kName);
  const TField& ost = *cat.FieldByName(f::kOst);
  for (int row = 0; row < cat.ViewCount(); ++row) {
    const int32_t id = static_cast<int32_t>(cat.RowValue(row, catid).Int);
    const double stock = cat.RowValue(row, ost).Float;
    const double supplied = SuppliedQuantity(post, id);
    // The tolerance is relative, with a floor of 1: for supplied 0 it is 1e-9; for supplied 1000
    // it is 1e-6.
    if (std::fabs(stock - supplied) <= 1e-9 * std::fmax(1.0, std::fabs(supplied))) continue;
    out.push_back({id, name.DisplayTextOf(cat.RowValue(row, name)), stock, supplied});
  }
  return out;
}

void MendStock(TDunorDataset& cat, const TDunorDataset& post, const std::vector<StockMismatch>& mismatches) {
  FilterSuspended allIngredients(cat);
  UndoLog undo;
  // Each stock is recounted from the journal rather than set to m.supplied, so it reflects `post`
  // as it is now.
  for (const StockMismatch& m : mismatches) undo.Add(cat, CountStock(cat, post, m.catid));
  SaveTable(cat, schema::file::kCat, msg::StockNotMended());
  // Reached only when SaveTable returns without throwing.
  undo.Commit();
}

}  // namespace office
