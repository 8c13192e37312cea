#include "schema.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "DunorTbl.h"
#include "demo_data.h"
#include "rtl/cp1251.h"
#include "rtl/datetime.h"

namespace schema {

namespace fs = std::filesystem;

const std::vector<TableSpec>& Tables() {
  // Texts are String fields: the lengths are ours to choose, generous
  // enough for Russian names.
  static const std::vector<FieldSpec> kOrderLine = {
      {"date", dtDate, 0},   {"time", dtString, 8},   {"stol", dtInteger, 0}, {"garc", dtString, 40},
      {"bid", dtInteger, 0}, {"bname", dtString, 60}, {"kol", dtInteger, 0},  {"price", dtDouble, 0},
      {"summ", dtDouble, 0}, {"type", dtString, 10},
  };
  static const std::vector<TableSpec> kTables = {
      {"menu.d",
       {{"menuid", dtInteger, 0},
        {"name", dtString, 60},
        {"price", dtDouble, 0},
        {"type", dtString, 10},
        {"grp", dtInteger, 0},
        {"inMenu", dtInteger, 0}}},
      {"group.d", {{"grp", dtInteger, 0}, {"name", dtString, 60}, {"type", dtString, 10}}},
      {"calc.d",
       {{"menuid", dtInteger, 0},
        {"catid", dtInteger, 0},
        {"name", dtString, 60},
        {"ed", dtString, 20},
        {"kol", dtDouble, 0}}},
      {"cat.d",
       {{"catid", dtInteger, 0},
        {"name", dtString, 60},
        {"bazed", dtString, 20},
        {"ed", dtString, 20},
        {"kol", dtDouble, 0},
        {"price", dtDouble, 0},
        {"ost", dtDouble, 0}}},
      {"post.d",
       {{"num", dtInteger, 0},
        {"date", dtDate, 0},
        {"catid", dtInteger, 0},
        {"name", dtString, 60},
        {"kol", dtDouble, 0},
        {"ed", dtString, 20},
        {"kolf", dtDouble, 0},
        {"koled", dtDouble, 0},
        {"bazed", dtString, 20},
        {"price", dtDouble, 0},
        {"summ", dtDouble, 0}}},
      {"garc.d", {{"name", dtString, 40}, {"code", dtString, 20}}},
      {"zal.d", kOrderLine},
      {"smena.d", kOrderLine},
      {"oper.d", kOrderLine},
  };
  return kTables;
}

const TableSpec* FindTable(std::string_view file) {
  for (const TableSpec& t : Tables())
    if (file == t.file) return &t;
  return nullptr;
}

const std::vector<std::string>& Categories() {
  static const std::vector<std::string> kCategories = {"БАР", "КУХНЯ", "ПРОЧЕЕ"};
  return kCategories;
}

const std::vector<int>& TableNumbers() {
  static const std::vector<int> kNumbers = {1, 2, 3, 4, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 31, 32, 33};
  return kNumbers;
}

std::string CreateDataFolder(const std::string& dir, bool demo) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return "cannot create folder " + dir + ": " + ec.message();
  for (const TableSpec& t : Tables())
    if (fs::exists(fs::path(dir) / t.file)) return fs::path(dir / fs::path(t.file)).string() + " already exists";
  for (const std::string& name : TemplateFiles()) {
    if (fs::exists(fs::path(dir) / name)) return (fs::path(dir) / name).string() + " already exists";
  }
  for (const TableSpec& spec : Tables()) {
    std::vector<TDunorField> fields;
    for (const FieldSpec& f : spec.fields) {
      TDunorField d;
      d.FieldName = f.name;
      d.FieldType = f.type;
      d.Size = f.size;
      fields.push_back(d);
    }
    TDunorCursor t;
    t.DefineFields(std::move(fields));
    if (demo) FillDemoTable(t, spec.file, rtl::Today());
    std::string error;
    if (!t.SaveToFile((fs::path(dir) / spec.file).string(), 0, false, "", error)) return error;
  }
  for (const std::string& name : TemplateFiles()) {
    const std::string_view text = DefaultTemplate(name);
    const std::string path = (fs::path(dir) / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) return "cannot write " + path;
  }
  return {};
}

}  // namespace schema
