/*
 * Holds the fixed layout of the nine table files and the hall map as function-local statics built
 * on first use, and turns a table's layout into engine field descriptions. CreateDataFolder first
 * refuses when any table file or template already exists. It then writes each table, filled with
 * demo rows when asked, and finally writes each template's text.
 */
#include "schema.h"

#include <algorithm>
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

namespace {

// Takes the list by value and appends one field, so zal.d and oper.d keep the shared order-line
// fields first and add their own at the end.
std::vector<FieldSpec> With(std::vector<FieldSpec> fields, FieldSpec more) {
  fields.push_back(more);
  return fields;
}

}  // namespace

const std::vector<TableSpec>& Tables() {
  using namespace field;
  // Texts are String fields: the lengths are ours to choose, generous
  // enough for Russian names.
  static const std::vector<FieldSpec> kOrderLine = {
      {kDate, dtDate, 0},     {kTime, dtString, 8}, {kStol, dtInteger, 0}, {kGarc, dtString, 40}, {kBid, dtInteger, 0},
      {kBname, dtString, 60}, {kKol, dtInteger, 0}, {kPrice, dtDouble, 0}, {kSumm, dtDouble, 0},  {kType, dtString, 10},
  };
  // This order is the order in which CreateDataFolder writes the files and FindTable searches
  // them.
  static const std::vector<TableSpec> kTables = {
      {file::kMenu,
       {{kMenuId, dtInteger, 0},
        {kName, dtString, 60},
        {kPrice, dtDouble, 0},
        {kType, dtString, 10},
        {kGrp, dtInteger, 0},
        {kInMenu, dtInteger, 0}}},
      {file::kGroup, {{kGrp, dtInteger, 0}, {kName, dtString, 60}, {kType, dtString, 10}}},
      {file::kCalc,
       {{kMenuId, dtInteger, 0},
        {kCatId, dtInteger, 0},
        {kName, dtString, 60},
        {kEd, dtString, 20},
        {kKol, dtDouble, 0}}},
      {file::kCat,
       {{kCatId, dtInteger, 0},
        {kName, dtString, 60},
        {kBazed, dtString, 20},
        {kEd, dtString, 20},
        {kKol, dtDouble, 0},
        {kPrice, dtDouble, 0},
        {kOst, dtDouble, 0}}},
      {file::kPost,
       {{kNum, dtInteger, 0},
        {kDate, dtDate, 0},
        {kCatId, dtInteger, 0},
        {kName, dtString, 60},
        {kKol, dtDouble, 0},
        {kEd, dtString, 20},
        {kKolf, dtDouble, 0},
        {kKoled, dtDouble, 0},
        {kBazed, dtString, 20},
        {kPrice, dtDouble, 0},
        {kSumm, dtDouble, 0}}},
      {file::kGarc, {{kName, dtString, 40}, {kCode, dtString, 20}}},
      {file::kZal, With(kOrderLine, {kKuh, dtInteger, 0})},
      {file::kSmena, kOrderLine},
      {file::kOper, With(kOrderLine, {kNsmena, dtInteger, 0})},
  };
  return kTables;
}

// Size is a character count for texts and 0 otherwise; the other members of TDunorField keep their
// defaults.
std::vector<TDunorField> FieldsOf(const TableSpec& table) {
  std::vector<TDunorField> fields;
  for (const FieldSpec& f : table.fields) {
    TDunorField d;
    d.FieldName = f.name;
    d.FieldType = f.type;
    d.Size = f.size;
    fields.push_back(d);
  }
  return fields;
}

// Compares the bare name exactly, so a path finds nothing.
const TableSpec* FindTable(std::string_view file) {
  for (const TableSpec& t : Tables())
    if (file == t.file) return &t;
  return nullptr;
}

const std::vector<std::string>& Categories() {
  static const std::vector<std::string> kCategories = {kBar, kKitchen, kOther};
  return kCategories;
}

const std::vector<std::string>& OrderLineFields() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    // Uses smena.d, whose fields are exactly the order-line fields; smena.d is in Tables(), so
    // FindTable returns non-null here.
    for (const FieldSpec& f : FindTable(file::kSmena)->fields) names.emplace_back(f.name);
    return names;
  }();
  return kNames;
}

const std::vector<HallTable>& Hall() {
  // The panels are listed in tab order, not by number; the four numbers after the caption are
  // left, top, width and height in pixels.
  static const std::vector<HallTable> kHall = {
      {1, "Кабинка 1", 8, 127, 105, 73, "Label1"}, {2, "Кабинка 2", 8, 207, 105, 73, "Label2"},
      {3, "Кабинка 3", 8, 287, 105, 73, "Label3"}, {4, "VIP (4)", 8, 439, 105, 73, "Label4"},
      {31, "31", 136, 415, 81, 49, "Label7"},      {21, "21", 240, 415, 81, 49, "Label10"},
      {11, "11", 352, 463, 81, 49, "Label17"},     {12, "12", 352, 407, 81, 49, "Label16"},
      {13, "13", 352, 351, 81, 49, "Label15"},     {14, "14", 352, 295, 81, 49, "Label14"},
      {15, "15", 352, 239, 81, 49, "Label13"},     {16, "16", 352, 183, 81, 49, "Label12"},
      {17, "17", 352, 127, 81, 49, "Label11"},     {32, "32", 136, 359, 81, 49, "Label6"},
      {22, "22", 240, 359, 81, 49, "Label9"},      {33, "33", 136, 303, 81, 49, "Label5"},
      {23, "23", 240, 303, 81, 49, "Label8"},
  };
  return kHall;
}

const std::vector<int>& TableNumbers() {
  // A sorted copy, because Hall() lists the tables in tab order.
  static const std::vector<int> kNumbers = [] {
    std::vector<int> numbers;
    for (const HallTable& t : Hall()) numbers.push_back(t.number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }();
  return kNumbers;
}

std::string CreateDataFolder(const std::string& dir, bool demo) {
  std::error_code ec;
  // An existing folder is not an error; only a failure sets ec.
  fs::create_directories(dir, ec);
  if (ec) return "cannot create folder " + dir + ": " + ec.message();
  // Every existence check runs before any file is written, so a refusal writes no table or
  // template.
  for (const TableSpec& t : Tables())
    if (fs::exists(fs::path(dir) / t.file)) return fs::path(dir / fs::path(t.file)).string() + " already exists";
  for (const std::string& name : TemplateFiles()) {
    if (fs::exists(fs::path(dir) / name)) return (fs::path(dir) / name).string() + " already exists";
  }
  for (const TableSpec& spec : Tables()) {
    TDunorCursor t;
    t.DefineFields(FieldsOf(spec));
    // When demo is set, the table gets demo rows dated today.
    if (demo) FillDemoTable(t, spec.file, rtl::Today());
    std::string error;
    // Stops at the first failed save and returns the engine's error; files written before it
    // remain.
    if (!t.SaveToFile((fs::path(dir) / spec.file).string(), 0, false, "", error)) return error;
  }
  for (const std::string& name : TemplateFiles()) {
    const std::string_view text = DefaultTemplate(name);
    const std::string path = (fs::path(dir) / name).string();
    // Binary mode writes the template's bytes unchanged.
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // Checking after close also catches a failed open, write or flush.
    if (!out) return "cannot write " + path;
  }
  // An empty text means success.
  return {};
}

}  // namespace schema
