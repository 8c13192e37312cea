/*
 * Rules for storing directory records that work on datasets but write nothing to them.
 * GroupForItem picks a menu item's group and category, RecipeLine builds a recipe line's field
 * values from the current item and ingredient, and CheckWaiter refuses a waiter with no name, no
 * code or a duplicate code.
 */
#include "directory.h"

#include "office_messages.h"
#include "refusal.h"
#include "schema.h"

namespace office {

namespace f = schema::field;

ItemGroup GroupForItem(TDunorDataset& group, bool isNew, int32_t itemGrp, const std::string& itemType) {
  if (isNew) return {group.FieldByName(f::kGrp)->AsInteger(), group.FieldByName(f::kType)->AsString()};
  // A null result means no group with that grp remains, and the item then keeps its stored type.
  const TVariant type = group.Lookup(f::kGrp, itemGrp, f::kType);
  return {itemGrp, type.IsNull() ? itemType : type.Text()};
}

FieldValues RecipeLine(const TDataSet& menu, const TDataSet& cat, double kol) {
  return {{f::kCatId, cat.FieldByName(f::kCatId)->AsInteger()},
          {f::kName, cat.FieldByName(f::kName)->AsString()},
          {f::kMenuId, menu.FieldByName(f::kMenuId)->AsInteger()},
          {f::kEd, cat.FieldByName(f::kBazed)->AsString()},
          {f::kKol, kol}};
}

void CheckWaiter(const TDunorDataset& garc, bool editing, const std::string& name, const std::string& code) {
  if (name.empty()) throw Refusal(msg::WaiterWithoutName());
  if (code.empty()) throw Refusal(msg::WaiterWithoutCode());
  const TField* codeField = garc.FieldByName(f::kCode);
  const TField* nameField = garc.FieldByName(f::kName);
  // When editing, the record itself is skipped by pointer, so storing a waiter again with the code
  // it already has is accepted.
  const TDunorRecord* self = editing ? garc.CurrentRecord() : nullptr;
  for (int row = 0; row < garc.ViewCount(); ++row) {
    if (garc.ViewRecord(row) == self) continue;
    // Codes are compared as display text and must match exactly: "12" and " 12" are different
    // codes.
    if (codeField->DisplayTextOf(garc.RowValue(row, *codeField)) == code)
      throw Refusal(msg::CodeTaken(nameField->DisplayTextOf(garc.RowValue(row, *nameField))));
  }
}

}  // namespace office
