/*
 * Guards and carries out deletions from the back office's directories. The Check functions only
 * read. Each one counts the rows that would still refer to the record, with the dataset's filter
 * suspended so rows hidden by the view count too, and throws Refusal with the count or the names
 * that block it. CheckItemDeletable opens the order-line files afresh, through the menu's own
 * database when the menu belongs to a hall. DeleteMenuItem removes the item's recipe lines and
 * then the item, logging each deletion in an UndoLog so SaveBoth can restore both tables together.
 */
#include "deletion.h"

#include <set>

#include "dataset_scopes.h"
#include "hall.h"
#include "office_messages.h"
#include "record_store.h"
#include "refusal.h"
#include "rtl/numconv.h"
#include "save_table.h"
#include "schema.h"
#include "undo_log.h"

namespace office {

namespace f = schema::field;

namespace {

// The rows of `table` (filter switched off) whose `field` is `value`.
int CountRows(TDunorDataset& table, const char* field, int64_t value) {
  // The filter stays lifted until the function returns, so ViewCount and RowValue cover every row
  // of the table.
  FilterSuspended all(table);
  const TField& key = *table.FieldByName(field);
  int n = 0;
  // Each matching row adds one, so a value held by several rows counts each time; 0 means no row
  // holds it.
  for (int row = 0; row < table.ViewCount(); ++row)
    if (table.RowValue(row, key).Int == value) ++n;
  return n;
}

// Lines of the order-line file `file` for menu item `menuid`, read from disk
// now, or on a hall from its server.
int LinesOfItem(const std::string& file, int32_t menuid, const TDunorDataset& menu) {
  TDunorTable lines;
  // A dataset on a hall lends its database connection, so the lines are read from the server;
  // otherwise no database is set before the table name.
  if (hall::Hall::Of(menu)) lines.SetDatabase(menu.Database());
  lines.SetTableName(file);
  try {
    lines.Open();
  } catch (const EDatabaseError& e) {
    throw Refusal(msg::OrderLinesUnreadable(file, e.what()));
  }
  return CountRows(lines, f::kBid, menuid);
}

}  // namespace

void CheckGroupDeletable(const TDunorDataset& group, TDunorDataset& menu) {
  const int32_t grp = group.FieldByName(f::kGrp)->AsInteger();
  const int items = CountRows(menu, f::kGrp, grp);
  if (items > 0) throw Refusal(msg::GroupNotEmpty(group.FieldByName(f::kName)->AsString(), items));
}

void CheckItemDeletable(const TDunorDataset& menu, const std::string& zalFile, const std::string& smenaFile) {
  const int32_t menuid = menu.FieldByName(f::kMenuId)->AsInteger();
  const std::string name = menu.FieldByName(f::kName)->AsString();
  // Open lines are checked first, so when both files hold the item only the open-tables refusal is
  // shown.
  if (const int open = LinesOfItem(zalFile, menuid, menu)) throw Refusal(msg::ItemOnOpenTables(name, open));
  if (const int settled = LinesOfItem(smenaFile, menuid, menu)) throw Refusal(msg::ItemInShift(name, settled));
}

void DeleteMenuItem(TDunorDataset& menu, TDunorDataset& calc) {
  const int32_t menuid = menu.FieldByName(f::kMenuId)->AsInteger();
  UndoLog undo;
  {
    FilterSuspended allLines(calc);
    const TField* id = calc.FieldByName(f::kMenuId);
    calc.First();
    // Deleting leaves the cursor on the following record, so Next is called only when the row is
    // kept; calling it after a delete would skip a line.
    while (!calc.Eof()) {
      if (id->AsInteger() == menuid)
        undo.Add(calc, DeleteCurrentRecord(calc));  // the next record becomes current
      else
        calc.Next();
    }
  }
  // The item goes after its recipe lines, and the UndoLog holds both tables' deletions so a failed
  // save can put all of them back.
  undo.Add(menu, DeleteCurrentRecord(menu));
  SaveBoth(undo, menu, schema::file::kMenu, calc, schema::file::kCalc, msg::MenuItemNotDeleted());
}

void CheckIngredientDeletable(const TDunorDataset& cat, TDunorDataset& calc, TDunorDataset& menu) {
  const int32_t catid = cat.FieldByName(f::kCatId)->AsInteger();
  const std::string name = cat.FieldByName(f::kName)->AsString();
  // A set, so an item whose recipe lists the ingredient on several lines is named once.
  std::set<int64_t> items;
  {
    FilterSuspended allLines(calc);
    const TField& catField = *calc.FieldByName(f::kCatId);
    const TField& menuField = *calc.FieldByName(f::kMenuId);
    for (int row = 0; row < calc.ViewCount(); ++row)
      if (calc.RowValue(row, catField).Int == catid) items.insert(calc.RowValue(row, menuField).Int);
  }
  if (!items.empty()) {
    std::vector<std::string> names;
    FilterSuspended allItems(menu);
    const TField& idField = *menu.FieldByName(f::kMenuId);
    const TField& nameField = *menu.FieldByName(f::kName);
    for (int row = 0; row < menu.ViewCount(); ++row)
      if (items.count(menu.RowValue(row, idField).Int))
        names.push_back(nameField.DisplayTextOf(menu.RowValue(row, nameField)));
    throw Refusal(msg::IngredientInRecipes(name, names));
  }
  // Reached only when no recipe uses the ingredient, so one that is both in a recipe and in stock
  // is refused for the recipe.
  const double stock = cat.FieldByName(f::kOst)->AsFloat();
  if (stock != 0)
    throw Refusal(msg::IngredientInStock(name, rtl::FloatToText(stock), cat.FieldByName(f::kBazed)->AsString()));
}

}  // namespace office
