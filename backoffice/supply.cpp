#include "supply.h"

#include <cmath>
#include <stdexcept>

#include "office_messages.h"
#include "record_store.h"
#include "rtl/datetime.h"
#include "rtl/numconv.h"
#include "save_table.h"
#include "undo_log.h"

namespace office {

std::optional<double> AccountingQuantity(double kol, double kolEd) {
  if (kol == 0) return std::nullopt;
  return kol * kolEd;
}

double SupplySum(double kol, double kolEd, double kolf, double price) {
  return kol != 0 ? price * kol : kolf * (price / kolEd);
}

double ShownSum(double sum) {
  double shown = 0;
  return rtl::TextToFloat(rtl::FloatToText(sum), shown) ? shown : sum;
}

namespace {

// Adds `delta` to the stock of `cat`'s ingredient `catid`; returns how to
// take it back. An ingredient without a stock yet counts as 0.
std::function<void()> MoveStock(TDunorDataset& cat, int32_t catid, double delta) {
  if (!cat.Locate("catid", catid, 0)) throw std::runtime_error(msg::IngredientGone(catid, ""));
  TField* ost = cat.FieldByName("ost");
  const TFieldValue before = ost->Value();
  cat.Edit();
  ost->SetAsFloat(ost->AsFloat() + delta);
  cat.Post();
  return [&cat, catid, ost, before] {
    if (!cat.Locate("catid", catid, 0)) return;
    cat.Edit();
    ost->SetValue(before);
    cat.Post();
  };
}

// StoreSupply over every ingredient of `cat`.
void Store(TDunorDataset& cat, TDunorDataset& post, const SupplyLine& line, bool isNew) {
  if (line.catid == 0) throw std::runtime_error(msg::NoIngredientChosen());
  const double sum = SupplySum(line.kol, line.koled, line.kolf, line.price);
  if (!std::isfinite(sum) || !std::isfinite(line.kolf)) throw std::runtime_error(msg::SumNotFinite(line.name));
  if (!cat.Locate("catid", line.catid, 0)) throw std::runtime_error(msg::IngredientGone(line.catid, line.name));
  const int32_t oldCat = isNew ? 0 : post.FieldByName("catid")->AsInteger();
  const double oldKolf = isNew ? 0 : post.FieldByName("kolf")->AsFloat();

  UndoLog undo;
  undo.Add(WriteRecord(post, isNew,
                       {{"num", line.num},
                        {"date", static_cast<double>(line.day) * rtl::kMsPerDay},
                        {"catid", line.catid},
                        {"name", line.name},
                        {"kol", line.kol},
                        {"ed", line.ed},
                        {"kolf", line.kolf},
                        {"koled", line.koled},
                        {"bazed", line.bazed},
                        {"price", line.price},
                        {"summ", ShownSum(sum)}}));
  SaveTable(post, "post.d", msg::SupplyNotStored());
  // The line's old quantity leaves the ingredient it was stored for, when
  // that one is still in the catalogue.
  if (oldCat != 0 && cat.Locate("catid", oldCat, 0)) undo.Add(MoveStock(cat, oldCat, -oldKolf));
  undo.Add(MoveStock(cat, line.catid, line.kolf));
  SaveSecondOfTwo(
      undo, [&] { SaveTable(cat, "cat.d", msg::SupplyNotStored()); },
      [&] { SaveTable(post, "post.d", msg::SupplyNotStored()); }, "post.d");
  undo.Commit();
}

}  // namespace

void StoreSupply(TDunorDataset& cat, TDunorDataset& post, const SupplyLine& line, bool isNew) {
  // The catalogue's last search must not hide the ingredient; it applies
  // again afterwards, however the store ends.
  const bool searched = cat.Filtered();
  if (searched) cat.SetFiltered(false);
  try {
    Store(cat, post, line, isNew);
  } catch (...) {
    if (searched) cat.SetFiltered(true);
    throw;
  }
  if (searched) cat.SetFiltered(true);
}

}  // namespace office
