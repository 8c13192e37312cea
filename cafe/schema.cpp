#include "schema.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "table/DunorCursor.h"
#include "rtl/cp1251.h"
#include "rtl/datetime.h"

namespace schema {

namespace fs = std::filesystem;

const std::vector<TableSpec>& Tables() {
  // Texts are String fields: the lengths are ours to choose, generous
  // enough for Russian names.
  static const std::vector<FieldSpec> kOrderLine = {
      {"date", dtDate, 0},      {"time", dtString, 8},   {"stol", dtInteger, 0}, {"garc", dtString, 40},
      {"bid", dtInteger, 0},    {"bname", dtString, 60}, {"kol", dtInteger, 0},  {"price", dtDouble, 0},
      {"summ", dtDouble, 0},    {"type", dtString, 10},
  };
  static const std::vector<TableSpec> kTables = {
      {"menu.d", {{"menuid", dtInteger, 0}, {"name", dtString, 60}, {"price", dtDouble, 0}, {"type", dtString, 10},
                  {"grp", dtInteger, 0}, {"inMenu", dtInteger, 0}}},
      {"group.d", {{"grp", dtInteger, 0}, {"name", dtString, 60}, {"type", dtString, 10}}},
      {"calc.d", {{"menuid", dtInteger, 0}, {"catid", dtInteger, 0}, {"name", dtString, 60}, {"ed", dtString, 20},
                  {"kol", dtDouble, 0}}},
      {"cat.d", {{"catid", dtInteger, 0}, {"name", dtString, 60}, {"bazed", dtString, 20}, {"ed", dtString, 20},
                 {"kol", dtDouble, 0}, {"price", dtDouble, 0}, {"ost", dtDouble, 0}}},
      {"post.d", {{"num", dtInteger, 0}, {"date", dtDate, 0}, {"catid", dtInteger, 0}, {"name", dtString, 60},
                  {"kol", dtDouble, 0}, {"ed", dtString, 20}, {"kolf", dtDouble, 0}, {"koled", dtDouble, 0},
                  {"bazed", dtString, 20}, {"price", dtDouble, 0}, {"summ", dtDouble, 0}}},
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

const std::vector<std::string>& TemplateFiles() {
  static const std::vector<std::string> kFiles = {"zakkuh.frf", "check.frf", "dayrep.frf"};
  return kFiles;
}

namespace {

// One demo row: values in field order, texts in UTF-8.
struct Value {
  enum Kind { kInt, kFloat, kText } kind;
  double number = 0;
  std::string text;
  Value(int v) : kind(kInt), number(v) {}
  Value(double v) : kind(kFloat), number(v) {}
  Value(const char* v) : kind(kText), text(v) {}
};
using Row = std::vector<Value>;

void AddRow(TDunorCursor& t, const Row& row) {
  RecordBuffer buf = t.AllocRecordBuffer();
  for (size_t i = 0; i < row.size() && static_cast<int>(i) < t.FieldCount(); ++i) {
    const TDunorField& f = *t.Fields(static_cast<int>(i));
    const Value& v = row[i];
    if (v.kind == Value::kText) {
      t.SetString(buf.Data(), f, rtl::Utf8ToAnsi(v.text));
    } else if (f.FieldType == dtDouble) {
      std::memcpy(buf.Data() + f.Offset, &v.number, 8);
    } else {
      int32_t n = static_cast<int32_t>(v.number);
      std::memcpy(buf.Data() + f.Offset, &n, 4);
    }
  }
  std::string error;
  t.PostRecord(buf.Data(), nullptr, error);
}

std::vector<Row> DemoRows(std::string_view file) {
  if (file == "group.d")
    return {{1, "Горячие напитки", "БАР"}, {2, "Холодные напитки", "БАР"}, {3, "Супы", "КУХНЯ"},
            {4, "Горячие блюда", "КУХНЯ"}, {5, "Десерты", "КУХНЯ"},        {6, "Прочее", "ПРОЧЕЕ"}};
  if (file == "menu.d")
    return {{1, "Чай чёрный", 60.0, "БАР", 1, 1},          {2, "Чай зелёный", 60.0, "БАР", 1, 1},
            {3, "Кофе эспрессо", 90.0, "БАР", 1, 1},        {4, "Капучино", 120.0, "БАР", 1, 1},
            {5, "Морс клюквенный", 80.0, "БАР", 2, 1},      {6, "Минеральная вода", 70.0, "БАР", 2, 1},
            {7, "Борщ", 180.0, "КУХНЯ", 3, 1},              {8, "Солянка мясная", 220.0, "КУХНЯ", 3, 1},
            {9, "Пельмени со сметаной", 250.0, "КУХНЯ", 4, 1}, {10, "Котлета по-киевски", 320.0, "КУХНЯ", 4, 1},
            {11, "Блины с мёдом", 150.0, "КУХНЯ", 5, 1},    {12, "Сырники", 170.0, "КУХНЯ", 5, 1},
            {13, "Хлеб", 10.0, "ПРОЧЕЕ", 6, 1},             {14, "Пакет с собой", 5.0, "ПРОЧЕЕ", 6, 0}};
  if (file == "cat.d")
    return {{1, "Чай чёрный листовой", "г", "пачка", 100.0, 150.0, 500.0},
            {2, "Чай зелёный листовой", "г", "пачка", 100.0, 180.0, 300.0},
            {3, "Кофе в зёрнах", "г", "кг", 1000.0, 1200.0, 2000.0},
            {4, "Молоко", "мл", "литр", 1000.0, 80.0, 5000.0},
            {5, "Свёкла", "г", "кг", 1000.0, 40.0, 3000.0},
            {6, "Говядина", "г", "кг", 1000.0, 600.0, 4000.0},
            {7, "Мука", "г", "кг", 1000.0, 50.0, 10000.0},
            {8, "Мёд", "г", "банка", 500.0, 350.0, 1500.0}};
  if (file == "calc.d")
    return {{1, 1, "Чай чёрный листовой", "г", 5.0}, {2, 2, "Чай зелёный листовой", "г", 5.0},
            {3, 3, "Кофе в зёрнах", "г", 9.0},       {4, 3, "Кофе в зёрнах", "г", 9.0},
            {4, 4, "Молоко", "мл", 150.0},           {7, 5, "Свёкла", "г", 120.0},
            {7, 6, "Говядина", "г", 80.0},           {11, 7, "Мука", "г", 60.0},
            {11, 8, "Мёд", "г", 30.0}};
  if (file == "garc.d") return {{"Анна", "111"}, {"Борис", "222"}, {"Вера", "333"}};
  return {};
}

}  // namespace

std::string CreateDataFolder(const std::string& dir, bool demo, const std::string& templatesDir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return "cannot create folder " + dir + ": " + ec.message();
  for (const TableSpec& t : Tables())
    if (fs::exists(fs::path(dir) / t.file)) return fs::path(dir / fs::path(t.file)).string() + " already exists";
  for (const std::string& name : TemplateFiles()) {
    if (fs::exists(fs::path(dir) / name)) return (fs::path(dir) / name).string() + " already exists";
    if (!fs::exists(fs::path(templatesDir) / name))
      return "template " + (fs::path(templatesDir) / name).string() + " not found";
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
    if (demo)
      for (const Row& row : DemoRows(spec.file)) AddRow(t, row);
    std::string error;
    if (!t.SaveToFile((fs::path(dir) / spec.file).string(), 0, false, "", error)) return error;
  }
  for (const std::string& name : TemplateFiles()) {
    fs::copy_file(fs::path(templatesDir) / name, fs::path(dir) / name, ec);
    if (ec) return "cannot copy " + name + ": " + ec.message();
  }
  return {};
}

}  // namespace schema
