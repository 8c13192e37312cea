// The table component held against a plain model: the same random appends,
// edits, deletes, cancels, commits, rollbacks, saves and reloads, then the
// same records in the same order, in memory and in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "DunorTbl.h"
#include "test_util.h"

namespace {

struct Row {
  int id;
  std::string name;
  double price;
};

class Model {
 public:
  // `committed` is what CancelChanges goes back to; `rows` what the table shows.
  std::vector<Row> rows, committed;
};

std::vector<Row> TableRows(TDunorTable& t) {
  std::vector<Row> out;
  for (t.First(); !t.Eof(); t.Next())
    out.push_back({t.FieldByName("id")->AsInteger(), t.FieldByName("name")->AsString(), t.FieldByName("price")->AsFloat()});
  return out;
}

std::string Describe(const std::vector<Row>& rows) {
  std::string s;
  for (const Row& r : rows) s += std::to_string(r.id) + ":" + r.name + ":" + std::to_string(r.price) + " ";
  return s;
}

}  // namespace

TEST(ModelTest, RandomEditsMatchAPlainModel) {
  const auto dir = ScratchDir("model");
  const std::string file = (dir / "m.d").string();
  {
    TDunorTable maker;
    maker.FieldDefs.Add("id", ftInteger);
    maker.FieldDefs.Add("name", ftString, 50);
    maker.FieldDefs.Add("price", ftFloat);
    maker.Open();
    maker.SaveToFile(file);
  }
  std::mt19937 rng(2024);
  TDunorTable t("tModel");
  t.SetTableName(file);
  t.Open();
  Model m;
  int nextId = 1;
  auto name = [&] {
    static const char* words[] = {"чай", "кофе", "Борщ", "tea", "", "a much longer name of a dish here"};
    return std::string(words[rng() % 6]) + (rng() % 2 ? std::to_string(rng() % 100) : "");
  };
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    const int op = static_cast<int>(rng() % 100);
    const int count = static_cast<int>(m.rows.size());
    if (op < 35) {  // append, sometimes cancelled
      Row r{nextId++, name(), static_cast<double>(rng() % 1000) / 4};
      t.Append();
      t.FieldByName("id")->SetAsInteger(r.id);
      t.FieldByName("name")->SetAsString(r.name);
      t.FieldByName("price")->SetAsFloat(r.price);
      if (rng() % 5 == 0) {
        t.Cancel();
      } else {
        t.Post();
        m.rows.push_back(r);
      }
    } else if (op < 60 && count > 0) {  // edit, sometimes cancelled
      const int at = static_cast<int>(rng() % count);
      t.SetRecNo(at + 1);
      t.Edit();
      const std::string n = name();
      t.FieldByName("name")->SetAsString(n);
      if (rng() % 4 == 0) {
        t.Cancel();
      } else {
        t.Post();
        m.rows[static_cast<size_t>(at)].name = n;
      }
    } else if (op < 75 && count > 0) {  // delete
      const int at = static_cast<int>(rng() % count);
      t.SetRecNo(at + 1);
      t.Delete();
      m.rows.erase(m.rows.begin() + at);
    } else if (op < 80) {
      t.CommitChanges();
      m.committed = m.rows;
    } else if (op < 84) {
      t.CancelChanges();
      m.rows = m.committed;
    } else if (op < 90) {  // save, then the file holds what the table shows
      t.SaveToFile(file);
      TDunorTable back;
      back.SetTableName(file);
      back.Open();
      ASSERT_EQ(Describe(TableRows(back)), Describe(m.rows));
    } else if (op < 93) {  // reopen from the file: uncommitted work is kept only if saved
      t.SaveToFile(file);
      t.Close();
      t.Open();
      m.committed = m.rows;
      t.CommitChanges();
    }
    ASSERT_EQ(t.RecordCount(), static_cast<int>(m.rows.size()));
    if (step % 50 == 0) {
      ASSERT_EQ(Describe(TableRows(t)), Describe(m.rows));
    }
  }
  ASSERT_EQ(Describe(TableRows(t)), Describe(m.rows));
}
