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

namespace schema {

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
// Null for a name that is not one of the nine.
const TableSpec* FindTable(std::string_view file);

// "БАР", "КУХНЯ", "ПРОЧЕЕ" (UTF-8), in the order a group's list offers them.
const std::vector<std::string>& Categories();
// 1, 2, 3, 4, 11..17, 21..23, 31..33.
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
