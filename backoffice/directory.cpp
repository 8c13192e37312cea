#include "directory.h"

#include "office_messages.h"

namespace office {

ItemGroup GroupForItem(TDunorDataset& group, bool isNew, int32_t itemGrp, const std::string& itemType) {
  if (isNew) return {group.FieldByName("grp")->AsInteger(), group.FieldByName("type")->AsString()};
  const TVariant type = group.Lookup("grp", itemGrp, "type");
  return {itemGrp, type.IsNull() ? itemType : type.Text()};
}

FieldValues RecipeLine(const TDataSet& menu, const TDataSet& cat, double kol) {
  return {{"catid", cat.FieldByName("catid")->AsInteger()},
          {"name", cat.FieldByName("name")->AsString()},
          {"menuid", menu.FieldByName("menuid")->AsInteger()},
          {"ed", cat.FieldByName("bazed")->AsString()},
          {"kol", kol}};
}

std::string WaiterRefusal(const TDunorDataset& garc, bool editing, const std::string& name, const std::string& code) {
  if (name.empty()) return msg::WaiterWithoutName();
  if (code.empty()) return msg::WaiterWithoutCode();
  const TField* codeField = garc.FieldByName("code");
  const TField* nameField = garc.FieldByName("name");
  const TDunorRecord* self = editing ? garc.CurrentRecord() : nullptr;
  for (int row = 0; row < garc.ViewCount(); ++row) {
    if (garc.ViewRecord(row) == self) continue;
    if (codeField->DisplayTextOf(garc.RowValue(row, *codeField)) == code)
      return msg::CodeTaken(nameField->DisplayTextOf(garc.RowValue(row, *nameField)));
  }
  return {};
}

}  // namespace office
