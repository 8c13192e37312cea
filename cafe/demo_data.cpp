/*
 * Builds the demo rows of each table file and posts them into a cursor. DemoRows picks the rows by
 * file name, as lists of int, double or text values in field order. AddRow writes each value into
 * a fresh record buffer at its field's offset and posts it. Supplies and the journal are dated
 * relative to `today`. The journal's sales come from a fixed-seed generator, so every run yields
 * the same rows.
 */
#include "demo_data.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "schema.h"

namespace schema {

namespace {

// One demo row: values in field order, texts in UTF-8.
struct Value {
  // The kind follows the constructor chosen: an int literal (1) gives kInt, a double literal
  // (60.0) gives kFloat, and a string gives kText.
  enum Kind { kInt, kFloat, kText } kind;
  double number = 0;
  std::string text;
  Value(int v) : kind(kInt), number(v) {}
  Value(double v) : kind(kFloat), number(v) {}
  Value(const char* v) : kind(kText), text(v) {}
  Value(std::string v) : kind(kText), text(std::move(v)) {}
};
using Row = std::vector<Value>;

void AddRow(TDunorCursor& t, const Row& row) {
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  // Values beyond the cursor's field count are dropped. Fields beyond the row's end stay as the
  // buffer was allocated.
  for (size_t i = 0; i < row.size() && static_cast<int>(i) < t.FieldCount(); ++i) {
    const TDunorField& f = *t.Fields(static_cast<int>(i));
    const Value& v = row[i];
    // Texts are converted from UTF-8 before they are stored. Numbers are stored by the field's
    // type, not by the value's kind.
    if (v.kind == Value::kText) {
      t.SetString(buf.Data(), f, rtl::Utf8ToAnsi(v.text));
    } else if (f.FieldType == dtDouble) {
      // A whole number bound for a double field is stored as a double, so 1 becomes 1.0.
      std::memcpy(buf.Data() + f.Offset, &v.number, 8);
    } else {
      // For any other field the number is cut to int32 toward zero, so 5.0 stores 5.
      int32_t n = static_cast<int32_t>(v.number);
      std::memcpy(buf.Data() + f.Offset, &n, 4);
    }
  }
  std::string error;
  // A refused record throws, and the rows posted before it stay in the cursor.
  if (!t.PostRecord(buf.Data(), nullptr, error)) throw std::runtime_error(error);
}

struct MenuItem {
  int id;
  const char* name;
  double price;
  const char* type;
  int group;
  int onMenu;
};
// The journal draws items with next(13), so only the first 13 entries are ever sold; the last one,
// off the menu, never is.
const MenuItem kMenu[] = {
    {1, "Чай чёрный", 60.0, "БАР", 1, 1},
    {2, "Чай зелёный", 60.0, "БАР", 1, 1},
    {3, "Кофе эспрессо", 90.0, "БАР", 1, 1},
    {4, "Капучино", 120.0, "БАР", 1, 1},
    {5, "Морс клюквенный", 80.0, "БАР", 2, 1},
    {6, "Минеральная вода", 70.0, "БАР", 2, 1},
    {7, "Борщ", 180.0, "КУХНЯ", 3, 1},
    {8, "Солянка мясная", 220.0, "КУХНЯ", 3, 1},
    {9, "Пельмени со сметаной", 250.0, "КУХНЯ", 4, 1},
    {10, "Котлета по-киевски", 320.0, "КУХНЯ", 4, 1},
    {11, "Блины с мёдом", 150.0, "КУХНЯ", 5, 1},
    {12, "Сырники", 170.0, "КУХНЯ", 5, 1},
    {13, "Хлеб", 10.0, "ПРОЧЕЕ", 6, 1},
    {14, "Пакет с собой", 5.0, "ПРОЧЕЕ", 6, 0},
};

std::vector<Row> DemoRows(std::string_view file, int32_t today) {
  if (file == file::kGroup)
    return {{1, "Горячие напитки", "БАР"}, {2, "Холодные напитки", "БАР"}, {3, "Супы", "КУХНЯ"},
            {4, "Горячие блюда", "КУХНЯ"}, {5, "Десерты", "КУХНЯ"},        {6, "Прочее", "ПРОЧЕЕ"}};
  if (file == file::kMenu) {
    std::vector<Row> rows;
    for (const MenuItem& m : kMenu) rows.push_back({m.id, m.name, m.price, m.type, m.group, m.onMenu});
    return rows;
  }
  if (file == file::kCat)
    return {{1, "Чай чёрный листовой", "г", "пачка", 100.0, 150.0, 500.0},
            {2, "Чай зелёный листовой", "г", "пачка", 100.0, 180.0, 300.0},
            {3, "Кофе в зёрнах", "г", "кг", 1000.0, 1200.0, 2000.0},
            {4, "Молоко", "мл", "литр", 1000.0, 80.0, 5000.0},
            {5, "Свёкла", "г", "кг", 1000.0, 40.0, 3000.0},
            {6, "Говядина", "г", "кг", 1000.0, 600.0, 4000.0},
            {7, "Мука", "г", "кг", 1000.0, 50.0, 10000.0},
            {8, "Мёд", "г", "банка", 500.0, 350.0, 1500.0}};
  // The second value and the name and unit match the kCat rows. The first value repeats (4, 7, 11)
  // where one menu id has two lines.
  if (file == file::kCalc)
    return {{1, 1, "Чай чёрный листовой", "г", 5.0},
            {2, 2, "Чай зелёный листовой", "г", 5.0},
            {3, 3, "Кофе в зёрнах", "г", 9.0},
            {4, 3, "Кофе в зёрнах", "г", 9.0},
            {4, 4, "Молоко", "мл", 150.0},
            {7, 5, "Свёкла", "г", 120.0},
            {7, 6, "Говядина", "г", 80.0},
            {11, 7, "Мука", "г", 60.0},
            {11, 8, "Мёд", "г", 30.0}};
  if (file == file::kGarc) return {{"Анна", "111"}, {"Борис", "222"}, {"Вера", "333"}};
  if (file == file::kPost) {
    // What brought each ingredient's stock: kolf of its line is its ost.
    struct Supply {
      int catid;
      const char* name;
      double kol;
      const char* ed;
      double koled;
      const char* bazed;
      double price;
    };
    static const Supply kSupplies[] = {
        {1, "Чай чёрный листовой", 5, "пачка", 100, "г", 150},
        {2, "Чай зелёный листовой", 3, "пачка", 100, "г", 180},
        {3, "Кофе в зёрнах", 2, "кг", 1000, "г", 1200},
        {4, "Молоко", 5, "литр", 1000, "мл", 80},
        {5, "Свёкла", 3, "кг", 1000, "г", 40},
        {6, "Говядина", 4, "кг", 1000, "г", 600},
        {7, "Мука", 10, "кг", 1000, "г", 50},
        {8, "Мёд", 3, "банка", 500, "г", 350},
    };
    std::vector<Row> rows;
    int num = 0;
    for (const Supply& s : kSupplies) {
      ++num;
      // The date is today - 8 + num / 2. Num 1 gives today-8, nums 2 and 3 give today-7, and num 8
      // gives today-4, so every supply comes before the first shift. The third value is kol*koled:
      // 5 packs of 100 g give 500, which matches the tea's stock in kCat.
      rows.push_back({num, today - 8 + num / 2, s.catid, s.name, s.kol, s.ed, s.kol * s.koled, s.koled, s.bazed,
                      s.price, s.kol * s.price});
    }
    return rows;
  }
  if (file == file::kOper) {
    // Three closed shifts, on the three days before today.
    static const int kTables[] = {1, 2, 3, 4, 11, 12, 13, 21, 22, 31};
    static const char* const kWaiters[] = {"Анна", "Борис", "Вера"};
    std::vector<Row> rows;
    unsigned seed = 7;
    // Each call advances the shared seed and returns a value in [0, n). Every row depends on the
    // order of the calls, so reordering any of them changes all later rows.
    auto next = [&seed](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    // The days run from today-3 to today-1, with 14 lines each: 42 rows in all.
    for (int day = today - 3; day < today; ++day) {
      for (int line = 0; line < 14; ++line) {
        const MenuItem& m = kMenu[next(13)];
        const int kol = static_cast<int>(next(3)) + 1;
        const int minute = 10 * 60 + line * 50 + static_cast<int>(next(40));
        char time[40];
        std::snprintf(time, sizeof time, "%d:%02d:%02d", minute / 60, minute % 60, static_cast<int>(next(60)));
        // The shifts are numbered from 1, the first day's first.
        const int shift = day - (today - 3) + 1;
        // The braced list is evaluated left to right, so next(10) runs before next(3).
        rows.push_back({day, time, kTables[next(10)], kWaiters[next(3)], m.id, m.name, kol, m.price, m.price * kol,
                        m.type, shift});
      }
    }
    return rows;
  }
  // Any other file, such as the hall's open lines or the current shift, starts empty.
  return {};
}

}  // namespace

void FillDemoTable(TDunorCursor& table, std::string_view file, int32_t today) {
  for (const Row& row : DemoRows(file, today)) AddRow(table, row);
}

}  // namespace schema
