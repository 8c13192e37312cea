// What both programs share: the name search, storing an edit window's
// record with its save, and new identifiers.
#include <gtest/gtest.h>

#include "cafe_folder.h"
#include "dataset_scopes.h"
#include "name_search.h"
#include "record_store.h"
#include "rtl/format_settings.h"
#include "save_table.h"

// SCOPED_TRACE names the failing case. ё matches Ё, and an empty search matches every name. "мясо"
// does not match "мясная", because the search text must appear whole in the name.
TEST(NameSearchTest, MatchesAnywhereInAnyLetterCase) {
  const struct {
    const char* name;
    const char* find;
    bool match;
  } cases[] = {
      {"Чай чёрный", "чай", true},       {"Чай чёрный", "ЧЁРН", true}, {"Кофе эспрессо", "ЭСП", true},
      {"Кофе эспрессо", "чай", false},   {"Борщ", "", true},           {"Pizza Roma", "zza r", true},
      {"Солянка мясная", "мясо", false}, {"Борщ", "борщ 🍲", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.find);
    EXPECT_EQ(NameContains(c.name, c.find), c.match);
  }
}

namespace {

// Reads a file back through a separately opened table, one "grp name type" string per record, so
// the tests compare what the file holds.
std::vector<std::string> Groups(const std::string& file = "group.d") {
  TDunorTable t;
  OpenTable(t, file);
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next())
    out.push_back(t.FieldByName("grp")->AsString() + " " + t.FieldByName("name")->AsString() + " " +
                  t.FieldByName("type")->AsString());
  return out;
}

}  // namespace

// With CafeFolder(false), group.d has no groups, so NextId starts at 1 and then follows the stored
// 1 with 2.
TEST(RecordStoreTest, ANewRecordAndAnEditAreStoredAndSaved) {
  rtl::ScopedFormatSettings russian(rtl::RussianFormatSettings());
  CafeFolder cafe(false);
  TDunorTable group("tGroup");
  OpenTable(group, "group.d");
  EXPECT_EQ(NextId(group, "grp"), 1);
  StoreRecord(group, true, {{"grp", 1}, {"name", "Супы"}, {"type", "КУХНЯ"}}, "group.d", "");
  EXPECT_EQ(NextId(group, "grp"), 2);
  StoreRecord(group, true, {{"grp", 2}, {"name", "Чай"}, {"type", "БАР"}}, "group.d", "");
  group.First();
  // With false, the current record is edited, here the first record after First(). The empty type
  // is stored empty, which gives the trailing space in the expected text.
  StoreRecord(group, false, {{"name", "Супы и щи"}, {"type", ""}}, "group.d", "");
  EXPECT_EQ(Groups(), (std::vector<std::string>{"1 Супы и щи ", "2 Чай БАР"}));
}

TEST(RecordStoreTest, AFailedSaveTakesTheChangeBack) {
  rtl::ScopedFormatSettings russian(rtl::RussianFormatSettings());
  // The default folder's group.d holds six groups, which the count at the end checks.
  CafeFolder cafe;
  TDunorTable group("tGroup");
  OpenTable(group, "group.d");
  const std::vector<std::string> before = Groups();
  {
    // While the file cannot be written, both an append and an edit must throw, and the edit's
    // message must end with its consequence.
    UnwritableFile locked("group.d");
    EXPECT_THROW(StoreRecord(group, true, {{"grp", 7}, {"name", "Новая"}}, "group.d", ""), ESaveFailed);
    group.First();
    try {
      StoreRecord(group, false, {{"name", "Иначе"}, {"type", "ПРОЧЕЕ"}}, "group.d", "Группа не сохранена.");
      FAIL() << "no error";
    } catch (const ESaveFailed& e) {
      EXPECT_EQ(std::string(e.what()),
                "Не удалось сохранить файл «group.d»: Cannot write file \"group.d\": No space left on device.\n"
                "Группа не сохранена.");
    }
  }
  // Memory holds what the file holds: saving now writes the same groups.
  group.SaveToFile("group.d");
  // Saving after both failures writes the same six groups, so neither change stayed in memory.
  EXPECT_EQ(Groups(), before);
  EXPECT_EQ(group.RecordCount(), 6);
}

TEST(RecordStoreTest, TheNextIdLooksPastTheFilterAndKeepsIt) {
  CafeFolder cafe;
  TDunorTable cat("tCat");
  OpenTable(cat, "cat.d");
  // The filter lets through only catid 1 and 2, yet NextId returns 9, so it counted records the
  // filter hides; afterwards the filter is still on.
  cat.OnFilterRecord = [](TDataSet& d, bool& accept) { accept = d.FieldByName("catid")->AsInteger() < 3; };
  cat.SetFiltered(true);
  EXPECT_EQ(NextId(cat, "catid"), 9);
  EXPECT_TRUE(cat.Filtered());
  EXPECT_EQ(cat.RecordCount(), 2);
}

TEST(DatasetScopesTest, TheFilterComesBackAfterAThrowAndARecordLeftHalfFilledIsCancelled) {
  CafeFolder cafe;
  TDunorTable group("tGroup");
  OpenTable(group, "group.d");
  group.OnFilterRecord = [](TDataSet& d, bool& accept) { accept = d.FieldByName("type")->AsString() == "БАР"; };
  group.SetFiltered(true);
  ASSERT_EQ(group.RecordCount(), 2);
  // The throw unwinds FilterSuspended and RecordEdit: the filter comes back, the half-filled
  // append is cancelled and the table returns to browse state.
  EXPECT_THROW(
      {
        FilterSuspended all(group);
        EXPECT_EQ(group.RecordCount(), 6);
        RecordEdit edit = RecordEdit::Append(group);
        group.FieldByName("name")->SetAsString("Наполовину");
        throw std::runtime_error("the work failed");
      },
      std::runtime_error);
  EXPECT_TRUE(group.Filtered());
  EXPECT_EQ(group.RecordCount(), 2);
  EXPECT_EQ(group.State(), dsBrowse);
  EXPECT_EQ(group.Cursor()->RecordCount(), 6);
  // NextId looks past the filter and puts it back.
  EXPECT_EQ(NextId(group, "grp"), 7);
  EXPECT_TRUE(group.Filtered());
  EXPECT_EQ(group.RecordCount(), 2);
}
