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
    out.push_back(
        {t.FieldByName("id")->AsInteger(), t.FieldByName("name")->AsString(), t.FieldByName("price")->AsFloat()});
  return out;
}

std::string Describe(const std::vector<Row>& rows) {
  std::string s;
  for (const Row& r : rows) s += std::to_string(r.id) + ":" + r.name + ":" + std::to_string(r.price) + " ";
  return s;
}

}  // namespace

// With `viaClone`, the edits alternate between the table and a clone that
// shares its records; both views are rebuilt after each step.
void RunModel(bool viaClone) {
  const ScratchFolder dir(viaClone ? "model_clone" : "model");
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
  TDunorTable t("tModel"), clone("tClone");
  t.SetTableName(file);
  t.Open();
  clone.SetCloneDS(&t);
  if (viaClone) clone.Open();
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
    TDunorTable& d = viaClone && rng() % 2 ? clone : t;
    if (op < 35) {  // append, sometimes cancelled
      Row r{nextId++, name(), static_cast<double>(rng() % 1000) / 4};
      d.Append();
      d.FieldByName("id")->SetAsInteger(r.id);
      d.FieldByName("name")->SetAsString(r.name);
      d.FieldByName("price")->SetAsFloat(r.price);
      if (rng() % 5 == 0) {
        d.Cancel();
      } else {
        d.Post();
        m.rows.push_back(r);
      }
    } else if (op < 60 && count > 0) {  // edit, sometimes cancelled
      const int at = static_cast<int>(rng() % count);
      d.SetRecNo(at + 1);
      d.Edit();
      const std::string n = name();
      d.FieldByName("name")->SetAsString(n);
      if (rng() % 4 == 0) {
        d.Cancel();
      } else {
        d.Post();
        m.rows[static_cast<size_t>(at)].name = n;
      }
    } else if (op < 75 && count > 0) {  // delete
      const int at = static_cast<int>(rng() % count);
      d.SetRecNo(at + 1);
      d.Delete();
      m.rows.erase(m.rows.begin() + at);
    } else if (op < 84) {
      // Commit and rollback act on the shared records, from whichever
      // dataset counts pending changes; with none pending there is nothing
      // to undo.
      TDunorTable* owner = t.HasChanges() ? &t : clone.Active() && clone.HasChanges() ? &clone : nullptr;
      if (owner && op < 80) {
        owner->CommitChanges();
        m.committed = m.rows;
      } else if (owner) {
        owner->CancelChanges();
        m.rows = m.committed;
      }
    } else if (op < 90) {  // save, then the file holds what the table shows
      t.SaveToFile(file);
      TDunorTable back;
      back.SetTableName(file);
      back.Open();
      ASSERT_EQ(Describe(TableRows(back)), Describe(m.rows));
    } else if (op < 93) {  // reopen from the file: uncommitted work is kept only if saved
      t.SaveToFile(file);
      clone.Close();
      t.Close();
      t.Open();
      if (viaClone) clone.Open();
      m.committed = m.rows;
      t.CommitChanges();
    }
    if (viaClone) {
      t.Rebuild();
      clone.Rebuild();
      ASSERT_EQ(clone.RecordCount(), static_cast<int>(m.rows.size()));
    }
    ASSERT_EQ(t.RecordCount(), static_cast<int>(m.rows.size()));
    if (step % 50 == 0) {
      ASSERT_EQ(Describe(TableRows(t)), Describe(m.rows));
    }
  }
  ASSERT_EQ(Describe(TableRows(t)), Describe(m.rows));
  if (viaClone) {
    ASSERT_EQ(Describe(TableRows(clone)), Describe(m.rows));
    clone.Close();
  }
}

TEST(ModelTest, RandomEditsMatchAPlainModel) { RunModel(false); }

TEST(ModelTest, EditsThroughAClonePassTheSameModel) { RunModel(true); }
