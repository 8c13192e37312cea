// The back office's directories without windows: which group a menu item
// is stored under, and whether a waiter may be stored.
#pragma once

#include <string>

#include "DunorTbl.h"
#include "record_store.h"

namespace office {

struct ItemGroup {
  int32_t grp = 0;
  std::string type;
};

// The group and category a menu item is stored with. A new item goes to the
// group current in `group` and takes its category. An edited item keeps its
// own group `itemGrp` and takes that group's category as it stands now (its
// stored `itemType` when the group is gone): re-pricing an item never moves
// it to another group, nor its lines onto or off the kitchen ticket.
ItemGroup GroupForItem(TDunorDataset& group, bool isNew, int32_t itemGrp, const std::string& itemType);

// A recipe line of `kol` units of `cat`'s current ingredient for `menu`'s
// current item; the name and the unit are copied from the catalogue.
FieldValues RecipeLine(const TDataSet& menu, const TDataSet& cat, double kol);

// Refuses (Refusal) a waiter who may not be stored: an empty name, an empty
// code, or a code another waiter of `garc` has (`editing` true: the current
// record is the one being stored and does not count). `garc` does not move.
void CheckWaiter(const TDunorDataset& garc, bool editing, const std::string& name, const std::string& code);

}  // namespace office
