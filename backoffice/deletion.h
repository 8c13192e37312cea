// Deleting from the back office's directories without breaking history.
// Each check refuses (Refusal) with why and what to do; the windows ask for
// confirmation only once a check has passed, and delete after it.
//
//   office::CheckItemDeletable(tMenu, "zal.d", "smena.d");   // reads the files now
//   if (Dialogs().Confirm(...)) office::DeleteMenuItem(tMenu, tCalc);
//
// Open and settled lines of the current shift name their menu item by its
// identifier, and the day report counts by it, so an item is not deleted
// while any such line holds it. A group goes only when it is empty, an
// ingredient only when no recipe uses it and none of it is in stock. A
// supply line (supply.h) and a waiter may go at any time: lines keep the
// names they were made with.
#pragma once

#include <string>

#include "DunorTbl.h"

namespace office {

// `group`'s current group, unless an item of `menu` (any, whatever the
// menu's view shows) belongs to it.
void CheckGroupDeletable(const TDunorDataset& group, TDunorDataset& menu);

// `menu`'s current item, unless the order lines of the table files
// `zalFile` or `smenaFile` hold a line of it. The files are read as they are
// now: the station writes them while the back office runs; on a hall the
// server's tables are. A table that cannot be read refuses too, naming it.
void CheckItemDeletable(const TDunorDataset& menu, const std::string& zalFile, const std::string& smenaFile);

// Deletes `menu`'s current item and every recipe line of it in `calc`. Saves "menu.d", then "calc.d"; a failed
// save puts both back and throws ESaveFailed.
void DeleteMenuItem(TDunorDataset& menu, TDunorDataset& calc);

// `cat`'s current ingredient, unless a recipe line of `calc` (any) uses it
// (the items of `menu` using it are named) or its stock is not 0.
void CheckIngredientDeletable(const TDunorDataset& cat, TDunorDataset& calc, TDunorDataset& menu);

}  // namespace office
