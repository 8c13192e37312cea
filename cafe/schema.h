// The nine table files both programs share: their fields, the categories of
// menu items and the table numbers of the hall. Qt-free, so the `dunor` tool
// can create a new cafe's folder with it.
//
//   std::string error = schema::CreateDataFolder("/srv/cafe", /*demo=*/true);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DunorTbl.h"

namespace schema {

// The nine files, by the bare names both programs open them with.
namespace file {
inline constexpr const char* kMenu = "menu.d";
inline constexpr const char* kGroup = "group.d";
inline constexpr const char* kCalc = "calc.d";
inline constexpr const char* kCat = "cat.d";
inline constexpr const char* kPost = "post.d";
inline constexpr const char* kGarc = "garc.d";
inline constexpr const char* kZal = "zal.d";
inline constexpr const char* kSmena = "smena.d";
inline constexpr const char* kOper = "oper.d";
}  // namespace file

// Field names. Files share a name where the field means the same kind of
// thing ("name", "price", "kol"); a table's fields are listed in Tables().
namespace field {
// An order line (zal.d, smena.d, oper.d), in file order.
inline constexpr const char* kDate = "date";
inline constexpr const char* kTime = "time";
inline constexpr const char* kStol = "stol";
inline constexpr const char* kGarc = "garc";
inline constexpr const char* kBid = "bid";
inline constexpr const char* kBname = "bname";
inline constexpr const char* kKol = "kol";
inline constexpr const char* kPrice = "price";
inline constexpr const char* kSumm = "summ";
inline constexpr const char* kType = "type";
// zal.d: 1 once the line was on a kitchen ticket. A zal.d without it prints
// every kitchen line on every ticket.
inline constexpr const char* kKuh = "kuh";
// oper.d: the number of the shift that moved the line to the journal.
inline constexpr const char* kNsmena = "nsmena";
// Menu items, groups, recipe lines, ingredients, supplies, waiters.
inline constexpr const char* kMenuId = "menuid";
inline constexpr const char* kName = "name";
inline constexpr const char* kGrp = "grp";
inline constexpr const char* kInMenu = "inMenu";
inline constexpr const char* kCatId = "catid";
inline constexpr const char* kEd = "ed";
inline constexpr const char* kBazed = "bazed";
inline constexpr const char* kOst = "ost";
inline constexpr const char* kNum = "num";
inline constexpr const char* kKolf = "kolf";
inline constexpr const char* kKoled = "koled";
inline constexpr const char* kCode = "code";
}  // namespace field

// The three categories of menu items (UTF-8); sums by category compare them
// exactly.
inline constexpr const char* kBar = "БАР";
inline constexpr const char* kKitchen = "КУХНЯ";
inline constexpr const char* kOther = "ПРОЧЕЕ";

struct FieldSpec {
  const char* name;
  uint8_t type;   // engine type code (table/DunorCursor.h)
  uint16_t size;  // characters, for texts
};

struct TableSpec {
  const char* file;
  std::vector<FieldSpec> fields;
};

// menu.d, group.d, calc.d, cat.d, post.d, garc.d, zal.d, smena.d, oper.d.
const std::vector<TableSpec>& Tables();
// The engine's field descriptions of a table, for TDunorCursor::DefineFields.
std::vector<TDunorField> FieldsOf(const TableSpec& table);
// Null for a name that is not one of the nine.
const TableSpec* FindTable(std::string_view file);

// kBar, kKitchen, kOther, in the order a group's list offers them.
const std::vector<std::string>& Categories();

// The ten fields every order line has, in file order; a line carries them
// from zal.d to smena.d to oper.d. zal.d adds kKuh, oper.d kNsmena.
const std::vector<std::string>& OrderLineFields();

// One table of the hall as the station's map draws it: its number, the
// caption of its panel, where the panel stands (pixels in the hall window)
// and the name of the label that shows its waiter.
struct HallTable {
  int number;
  const char* caption;
  int left, top, width, height;
  const char* label;
};
// The 17 tables of the hall, in the panels' tab order.
const std::vector<HallTable>& Hall();
// Their numbers, ascending: 1, 2, 3, 4, 11..17, 21..23, 31..33.
const std::vector<int>& TableNumbers();

// The report templates a folder needs.
const std::vector<std::string>& TemplateFiles();
// The default text of template `name` (one of TemplateFiles()), built into
// the library from the templates folder; empty for any other name.
std::string_view DefaultTemplate(std::string_view name);

// Creates the nine files (empty, or with a small demo menu, groups,
// ingredients, recipes and three waiters) and writes the default templates.
// Refuses, before writing anything, when the folder already holds one of
// the files. Returns an empty text or the reason it failed.
std::string CreateDataFolder(const std::string& dir, bool demo);

}  // namespace schema
