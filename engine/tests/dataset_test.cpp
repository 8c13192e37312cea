/*
 * Exercises the table and dataset layer over a saved file: opening, navigation and record numbers,
 * index order, null rules, edit states, filters, deletes, pending changes, saving, clones, failed
 * refreshes and data-link notices. SetUp writes a three-record table (tea, Banana, apple) through
 * a maker table into a scratch folder, and TearDown removes that folder. Each test opens the file
 * into a fresh table with OpenMenu. Names walks the whole view from First, so it leaves the
 * dataset at its end. Failures are read through ErrorText, and a table given a name prefixes its
 * messages with that name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "DunorTbl.h"
#include "component/unicod.h"
#include "db/DataSource.h"
#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "rtl/format_settings.h"
#include "table/atomic_file.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder with a menu table: id AutoInc, name String(40),
// code SmallStr(5), price Double, day Date, big Int64, note Memo.
class DatasetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ScratchDir("dataset");
    file = (dir / "menu.d").string();
    TDunorTable maker;
    // The ids 1, 2 and 3 come from the AutoInc field. "code" with size 5 becomes a short string,
    // as the field-definition test shows for sizes up to 20.
    maker.FieldDefs.Add("id", ftAutoInc);
    maker.FieldDefs.Add("name", ftString, 40);
    maker.FieldDefs.Add("code", ftString, 5);
    maker.FieldDefs.Add("price", ftFloat);
    maker.FieldDefs.Add("day", ftDate);
    maker.FieldDefs.Add("big", ftLargeint);
    maker.FieldDefs.Add("note", ftMemo);
    maker.Open();
    // Only name and price are set. The other fields stay empty, which the null-rules test relies
    // on.
    for (auto [name, price] : {std::pair{"tea", 1.5}, {"Banana", 2.0}, {"apple", 0.5}}) {
      maker.Append();
      maker.FieldByName("name")->SetAsString(name);
      maker.FieldByName("price")->SetAsFloat(price);
      maker.Post();
    }
    // Saving is the only step that writes the file, so the tests below start from these three
    // records.
    maker.SaveToFile(file);
  }
  void TearDown() override { fs::remove_all(dir); }

  void OpenMenu(TDunorTable& t) {
    // A non-empty table name selects loading from that file.
    t.SetTableName(file);
    t.Open();
  }
  std::string Names(TDunorDataset& t) {
    std::string out;
    // Each name gets a trailing space, so "tea Banana apple " is the full view.
    for (t.First(); !t.Eof(); t.Next()) out += t.FieldByName("name")->AsString() + " ";
    return out;
  }

  // The dataset stands on Banana, the second of three records, and every
  // verb works from there.
  void ExpectOnBananaAndUsable(TDunorTable& t) {
    // Leaves the dataset on Banana in browse state, so callers can keep checking from there.
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.FieldByName("name")->AsString(), "Banana");
    t.Next();
    EXPECT_EQ(t.FieldByName("name")->AsString(), "apple");
    t.Prior();
    t.Edit();
    EXPECT_EQ(t.State(), dsEdit);
    t.Cancel();
    EXPECT_EQ(t.FieldByName("name")->AsString(), "Banana");
  }

  fs::path dir;
  std::string file;
};

}  // namespace

TEST_F(DatasetTest, StorageOrderRecordNumbersAndCount) {
  TDunorTable t("tMenu");
  OpenMenu(t);
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_EQ(Names(t), "tea Banana apple ");
  t.First();
  EXPECT_EQ(t.RecNo(), 1);
  t.Next();
  t.Next();
  EXPECT_EQ(t.RecNo(), 3);
  // RecNo counts from 1, and the third record in storage order carries id 3.
  EXPECT_EQ(t.FieldByName("id")->AsInteger(), 3);
}

TEST_F(DatasetTest, IndexFieldNamesOrdersTheView) {
  TDunorTable t;
  OpenMenu(t);
  struct Case {
    const char* index;
    TDunorSortOptions options;
    const char* names;
  };
  // Case-sensitive order puts "Banana" before the lower-case names. "price;name" orders by 0.5,
  // 1.5, 2.0, and an empty list returns to storage order.
  const Case cases[] = {
      {"name", 0, "Banana apple tea "},
      {"name", vsoCaseInsensitive, "apple Banana tea "},
      {"name", vsoDescendSort, "tea apple Banana "},
      {"price;name", 0, "apple tea Banana "},
      {"", 0, "tea Banana apple "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.index) + " " + std::to_string(c.options));
    // The options are set before the names because the view is reordered when SetIndexFieldNames
    // is called.
    t.SetSortOptions(c.options);
    t.SetIndexFieldNames(c.index);
    EXPECT_EQ(Names(t), c.names);
  }
}

TEST_F(DatasetTest, KeyListsRefuseBlobAndUnknownFields) {
  TDunorTable t("tMenu");
  OpenMenu(t);
  EXPECT_EQ(ErrorText([&] { t.SetIndexFieldNames("note"); }),
            "tMenu: There are calc or BLOB fields in list of key fields");
  EXPECT_EQ(ErrorText([&] { t.SetIndexFieldNames("name;nope"); }), "tMenu: Field 'nope' not found");
  t.SetIndexFieldNames("name");
  // A rejected list leaves the previous one, and its order, in place.
  EXPECT_NE(ErrorText([&] { t.SetIndexFieldNames("note"); }), "(no error)");
  EXPECT_EQ(t.IndexFieldNames(), "name");
  EXPECT_EQ(Names(t), "Banana apple tea ");
}

TEST_F(DatasetTest, NullRulesOfFieldReads) {
  TDunorTable t;
  OpenMenu(t);
  t.First();
  EXPECT_FALSE(t.FieldByName("id")->IsNull());
  EXPECT_TRUE(t.FieldByName("code")->IsNull());  // empty short string
  EXPECT_TRUE(t.FieldByName("day")->IsNull());   // zero date
  EXPECT_TRUE(t.FieldByName("big")->IsNull());   // zero large integer
  EXPECT_TRUE(t.FieldByName("note")->IsNull());
  t.Edit();
  t.FieldByName("price")->SetAsFloat(0);
  t.Post();
  // Unlike the zero date or zero large integer, a zero float counts as a value.
  EXPECT_FALSE(t.FieldByName("price")->IsNull());  // zero float is a value
  EXPECT_EQ(t.FieldByName("price")->AsFloat(), 0.0);
}

TEST_F(DatasetTest, WritesOutsideEditStatesAndAutoInc) {
  TDunorTable t("tMenu");
  OpenMenu(t);
  // Field writes outside edit or insert state raise.
  EXPECT_EQ(ErrorText([&] { t.FieldByName("name")->SetAsString("x"); }), "tMenu: Table is not in edit or insert mode");
  t.Insert();
  t.FieldByName("id")->SetAsInteger(77);
  // Writes to the AutoInc field are ignored until Post assigns 4, the next number after 3.
  EXPECT_EQ(t.FieldByName("id")->AsInteger(), 0);
  t.FieldByName("name")->SetAsString("new");
  t.Post();
  EXPECT_EQ(t.FieldByName("id")->AsInteger(), 4);
  // A read-only field refuses writes even in edit state.
  t.FieldByName("name")->ReadOnly = true;
  t.Edit();
  EXPECT_EQ(ErrorText([&] { t.FieldByName("name")->SetAsString("y"); }), "tMenu: Field 'name' is read only!");
  t.Cancel();
}

TEST_F(DatasetTest, AnyRowOfTheViewReadsWithoutMoving) {
  TDunorTable t;
  OpenMenu(t);
  t.SetIndexFieldNames("name");  // Banana apple tea
  t.SetRecNo(3);
  const TDataSet& ds = t;  // what a grid holds
  const TField& name = *t.FieldByName("name");
  struct Case {
    int row;
    const char* text;
  };  // null: no value
  const Case cases[] = {{0, "Banana"}, {1, "apple"}, {2, "tea"}, {-1, nullptr}, {3, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // RowValue reads view row 0 to 2 by index without moving the dataset. Rows -1 and 3 come back
    // null with empty text.
    const TFieldValue v = ds.RowValue(c.row, name);
    EXPECT_EQ(v.IsNull, c.text == nullptr);
    EXPECT_EQ(v.Text, c.text ? c.text : "");
  }
  EXPECT_EQ(t.RecNo(), 3);
}

TEST_F(DatasetTest, RecNoIsClampedAndBookmarksCompareByIdentity) {
  TDunorTable t;
  OpenMenu(t);
  // SetRecNo clamps: 0 lands on 1 and 99 on 3.
  t.SetRecNo(0);
  EXPECT_EQ(t.RecNo(), 1);
  TBookmark first = t.GetBookmark();
  t.SetRecNo(99);
  EXPECT_EQ(t.RecNo(), 3);
  t.SetRecNo(2);
  TBookmark second = t.GetBookmark();
  EXPECT_TRUE(t.BookmarkValid(first));
  EXPECT_EQ(t.CompareBookmarks(first, first), 0);
  // Comparison is antisymmetric, and a null bookmark compares below any other.
  EXPECT_EQ(t.CompareBookmarks(first, second), -t.CompareBookmarks(second, first));
  EXPECT_EQ(t.CompareBookmarks(nullptr, first), -1);
  t.GotoBookmark(first);
  EXPECT_EQ(t.RecNo(), 1);
}

TEST_F(DatasetTest, FilteringOutTheCurrentRecordLandsOnTheFirst) {
  TDunorTable t;
  OpenMenu(t);
  t.OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("name")->AsString() != "Banana"; };
  t.SetRecNo(2);  // Banana
  // Banana is filtered out while current, so the dataset moves to the first visible record, tea.
  t.SetFiltered(true);
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(t.FieldByName("name")->AsString(), "tea");
  t.SetFiltered(false);
  EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(DatasetTest, AFailingFilterHandlerLeavesAConsistentView) {
  TDunorTable t;
  OpenMenu(t);
  t.OnFilterRecord = [](TDataSet&, bool&) { throw EDatabaseError("handler failed"); };
  // The exception passes through, yet the state returns to browse, controls are re-enabled and the
  // view is left empty.
  EXPECT_EQ(ErrorText([&] { t.SetFiltered(true); }), "handler failed");
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_FALSE(t.ControlsDisabled());
  EXPECT_EQ(t.RecordCount(), 0);
}

TEST_F(DatasetTest, DeletedRecordsLeaveTheViewAndTheFile) {
  TDunorTable t;
  OpenMenu(t);
  t.SetRecNo(2);
  t.Delete();
  // Deleting a middle record makes its follower current. Deleting the last one makes the new last
  // current.
  EXPECT_EQ(t.FieldByName("name")->AsString(), "apple");  // the follower is current
  t.Delete();
  EXPECT_EQ(t.FieldByName("name")->AsString(), "tea");  // the new last
  EXPECT_EQ(Names(t), "tea ");
  t.SaveToFile(file);
  TDunorTable back;
  OpenMenu(back);
  EXPECT_EQ(Names(back), "tea ");
}

TEST_F(DatasetTest, EditingFlowCountsPendingChanges) {
  TDunorTable t;
  OpenMenu(t);
  int notices = 0;
  // Only the posted edit counts as a pending change and fires the notice. The cancelled second
  // edit adds neither.
  t.OnNeedToSaveChange = [&](TDunorDataset&) { ++notices; };
  t.Edit();
  t.FieldByName("name")->SetAsString("green tea");
  t.Post();
  t.Edit();
  t.FieldByName("name")->SetAsString("black tea");
  t.Cancel();
  EXPECT_EQ(t.PendingChanges(), 1);
  EXPECT_EQ(notices, 1);
  // Cancel drops only the unposted change: the posted one stays, so the
  // next save writes it.
  EXPECT_EQ(t.FieldByName("name")->AsString(), "green tea");
  // CancelChanges reverts even the posted change, back to the saved "tea".
  t.CancelChanges();
  EXPECT_EQ(t.FieldByName("name")->AsString(), "tea");
  EXPECT_FALSE(t.HasChanges());
}

TEST_F(DatasetTest, PostingChangesMemoryOnlyUntilSaved) {
  const auto before = fs::file_size(file);
  TDunorTable t;
  OpenMenu(t);
  t.Append();
  // The round trip through cp1251 keeps only text the table can store.
  t.FieldByName("name")->SetAsString(rtl::AnsiToUtf8(rtl::Utf8ToAnsi("Чай")));
  t.Post();
  // Post changes memory only, so the file size stays as it was until SaveToFile.
  EXPECT_EQ(fs::file_size(file), before);
  t.SaveToFile(file);
  TDunorTable back;
  OpenMenu(back);
  back.Last();
  EXPECT_EQ(back.FieldByName("name")->AsString(), "Чай");
  EXPECT_EQ(back.FieldByName("id")->AsInteger(), 4);
}

TEST_F(DatasetTest, InsertInOrderAndWithout) {
  TDunorTable t;
  OpenMenu(t);
  t.SetIndexFieldNames("name");
  t.Append();
  t.FieldByName("name")->SetAsString("Cherry");
  t.Post();
  // Without insert-in-order, Cherry is shown fourth. With vsoInsertInOrder, Apricot goes to its
  // sorted place, first, before "Banana".
  EXPECT_EQ(t.RecNo(), 4);  // shown last until the next rebuild
  t.SetSortOptions(vsoInsertInOrder);
  t.Append();
  t.FieldByName("name")->SetAsString("Apricot");
  t.Post();
  EXPECT_EQ(t.RecNo(), 1);
}

TEST_F(DatasetTest, UniqueKeyViolationCountsRecordsOutsideTheView) {
  TDunorTable t("tMenu");
  OpenMenu(t);
  t.UniqueFieldNames = "name";
  t.OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("name")->AsString() != "tea"; };
  t.SetFiltered(true);
  t.Append();
  t.FieldByName("name")->SetAsString("tea");
  // UniqueFieldNames alone checks nothing. The check needs CheckKeyViolation as well.
  t.Post();  // no check yet
  t.CheckKeyViolation = true;
  t.Append();
  t.FieldByName("name")->SetAsString("tea");
  // The check counts both "tea" records, although the filter hides them from the view.
  EXPECT_EQ(ErrorText([&] { t.Post(); }), "tMenu: Error saving new record: Key violation");
  t.Cancel();
  // The filter hides both teas, so the first record is Banana, and renaming it to "apple"
  // collides. An edit gets "Error saving record" where an insert gets "Error saving new record".
  t.First();
  t.Edit();
  t.FieldByName("name")->SetAsString("apple");
  EXPECT_EQ(ErrorText([&] { t.Post(); }), "tMenu: Error saving record: Key violation");
  t.Cancel();
}

TEST_F(DatasetTest, ReadOnlyRules) {
  TDunorTable t("tMenu");
  OpenMenu(t);
  t.SetReadOnly(true);
  EXPECT_EQ(ErrorText([&] { t.Edit(); }), "tMenu: Cannot modify a read-only dataset");
  EXPECT_EQ(ErrorText([&] { t.Append(); }), "tMenu: Cannot modify a read-only dataset");
  // Delete has its own message, distinct from the one Edit and Append share.
  EXPECT_EQ(ErrorText([&] { t.Delete(); }), "tMenu: Read-only record cannot be deleted");
}

TEST_F(DatasetTest, EditOnAnEmptyViewInserts) {
  TDunorTable t;
  OpenMenu(t);
  t.EmptyTable();
  EXPECT_EQ(t.RecordCount(), 0);
  // Edit on an empty view switches to insert instead of failing, and numbering restarts at 1 after
  // EmptyTable.
  t.Edit();
  EXPECT_EQ(t.State(), dsInsert);
  t.FieldByName("name")->SetAsString("first");
  t.Post();
  EXPECT_EQ(t.FieldByName("id")->AsInteger(), 1);  // numbering restarted
  t.EmptyTable();
  t.SaveToFile(file);
  TDunorTable back;
  OpenMenu(back);
  EXPECT_EQ(back.RecordCount(), 0);
  // An emptied table still saves and reloads all seven fields.
  EXPECT_EQ(back.FieldCount(), 7);
}

TEST_F(DatasetTest, DefaultsOfNewRecords) {
  TDunorTable t;
  t.FieldDefs.Add("day", ftDate);
  t.FieldDefs.Add("stamp", ftDateTime);
  t.FieldDefs.Add("code", ftString, 8);
  t.FieldDefs.Add("word", ftString, 8);
  t.FieldDefs.Add("qty", ftInteger);
  t.Open();
  // Defaults are applied at Insert. TODAY fills the date, NOW the date-time, UNICOD an 8-character
  // code and "5" the integer. NOW on a string field is taken as literal text.
  t.FieldByName("day")->DefaultExpression = "TODAY";
  t.FieldByName("stamp")->DefaultExpression = "NOW";
  t.FieldByName("code")->DefaultExpression = "UNICOD";
  t.FieldByName("word")->DefaultExpression = "NOW";
  t.FieldByName("qty")->DefaultExpression = "5";
  t.Insert();
  EXPECT_EQ(t.FieldByName("day")->AsInteger(), rtl::Today());
  EXPECT_GT(t.FieldByName("stamp")->AsDateTime(), 0.0);
  EXPECT_EQ(t.FieldByName("code")->AsString().size(), 8u);
  EXPECT_EQ(t.FieldByName("word")->AsString(), "NOW");
  EXPECT_EQ(t.FieldByName("qty")->AsInteger(), 5);
  const std::string first = t.FieldByName("code")->AsString();
  t.Post();
  t.Insert();
  // Each insert draws a fresh UNICOD value.
  EXPECT_NE(t.FieldByName("code")->AsString(), first);
  t.Cancel();
}

TEST(UnicodTest, WorkedExampleAndNoRepeats) {
  dunor::UnicodGenerator g;
  const int32_t day = rtl::EncodeDate(2000, 11, 2);
  // Identical inputs give a fixed first result and then 5000 distinct strings.
  EXPECT_EQ(g.Next({day, 1, 2, 3, 450}), "00P1zMW0");
  std::set<std::string> seen;
  for (int i = 0; i < 5000; ++i) EXPECT_TRUE(seen.insert(g.Next({day, 1, 2, 3, 450})).second) << i;
}

TEST_F(DatasetTest, LoadModesAndTheirErrors) {
  TDunorTable t("tZal");
  t.SetTableName("menu.d");
  // A bare file name still selects file loading.
  EXPECT_EQ(t.LoadMode(), lmFile);
  t.SetTableName((dir / "zal.d").string());
  EXPECT_EQ(ErrorText([&] { t.Open(); }), "tZal: Error opening file " + (dir / "zal.d").string());
  EXPECT_FALSE(t.Active());
  t.SetTableName("");
  // An empty name switches to lmClear, which needs field definitions to create a table.
  EXPECT_EQ(t.LoadMode(), lmClear);
  EXPECT_EQ(ErrorText([&] { t.Open(); }), "tZal: Error creating table (no field descriptions)");
  t.SetLoadMode(lmStream);
  EXPECT_EQ(ErrorText([&] { t.Open(); }), "tZal: Loading stream is not assigned");
  TDunorTable source;
  t.SetCloneDS(&source);
  EXPECT_EQ(ErrorText([&] { t.Open(); }), "tZal: Cloned table is not active!");
  // Bytes that are not a table image make Open report corruption.
  std::ofstream(dir / "bad.d") << "garbage garbage garbage";
  TDunorTable bad("tBad");
  bad.SetTableName((dir / "bad.d").string());
  EXPECT_EQ(ErrorText([&] { bad.Open(); }), "tBad: Error opening table: Buffer structure corruption!");
}

TEST_F(DatasetTest, FieldDefinitionsBuildTheRightEngineTypes) {
  // Size 20 becomes a dtSmallStr, written with the letter K. Size 36 becomes a dtString, written
  // as s36. Both still report ftString and the requested size.
  for (auto [size, type, letter] : {std::tuple{20, dtSmallStr, std::string("K")}, {36, dtString, std::string("s36")}}) {
    TDunorTable t;
    t.FieldDefs.Add("code", ftString, size);
    t.Open();
    EXPECT_EQ(t.Cursor()->Fields(0)->FieldType, type);
    EXPECT_EQ(t.FieldByName("code")->DataType(), ftString);
    EXPECT_EQ(t.FieldByName("code")->Size(), size);
    EXPECT_NE(t.Cursor()->FieldSection.find("XXX.code " + letter + "\x12"), std::string::npos);
  }
}

TEST_F(DatasetTest, StreamLoadKeepsTheCallersBytes) {
  rtl::TMemoryStream image;
  ASSERT_TRUE(image.LoadFromFile(file));
  TDunorTable prot;
  prot.SetTableName(file);
  prot.Open();
  // Setting a password and saving writes a protected image.
  prot.SetPassword("pw");
  prot.SaveToFile(file);
  rtl::TMemoryStream protectedImage;
  ASSERT_TRUE(protectedImage.LoadFromFile(file));
  const auto before = protectedImage.ToVector();
  TDunorTable t;
  t.SetPassword("pw");
  t.SetLoadMode(lmStream);
  t.LoadingStream = &protectedImage;
  t.Open();
  EXPECT_EQ(t.RecordCount(), 3);
  // Opening from the stream with the password leaves the stream's bytes as they were.
  EXPECT_EQ(protectedImage.ToVector(), before);
}

TEST_F(DatasetTest, RecordBufferLimit) {
  TDunorTable t("tWide");
  // 1900 string fields of size 35 exceed the record buffer limit, so Open raises and the table
  // stays inactive.
  for (int i = 0; i < 1900; ++i) t.FieldDefs.Add("f" + std::to_string(i), ftString, 35);
  EXPECT_NE(ErrorText([&] { t.Open(); }).find("Record buffer is too large"), std::string::npos);
  EXPECT_FALSE(t.Active());
}

TEST_F(DatasetTest, ClonesShareOneTable) {
  TDunorTable source("tSource"), clone("tClone");
  clone.SetCloneDS(&source);
  OpenMenu(source);
  // The clone must open after its source, and it must close first.
  clone.Open();
  EXPECT_EQ(ErrorText([&] { source.Close(); }),
            "tSource: Cloned tables are not closed before source dataset is closed!");
  clone.Append();
  clone.FieldByName("name")->SetAsString("plum");
  clone.Post();
  // The shared cursor holds four records, but the source's view keeps three until Rebuild.
  EXPECT_EQ(source.Cursor()->RecordCount(), 4);
  EXPECT_EQ(source.RecordCount(), 3);
  source.Rebuild();
  EXPECT_EQ(source.RecordCount(), 4);
  // The clone removes its new record; the source's view still lists it and
  // must read it as empty, never as released memory.
  clone.Last();
  clone.Delete();
  source.Last();
  EXPECT_TRUE(source.FieldByName("name")->IsNull());
  EXPECT_EQ(ErrorText([&] { source.Refresh(); }), "tSource: Cannot refresh a table while its clones are open");
  EXPECT_EQ(ErrorText([&] { clone.Refresh(); }), "tClone: Cannot refresh a cloned table; refresh its source instead");
  clone.Close();
  source.Close();
}

// Each case runs SetUp again to rewrite the file, since the previous case truncated or removed it.
TEST_F(DatasetTest, AFailedRefreshKeepsTheTableTheViewAndTheCurrentRecord) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"damaged file", [](const std::string& f) { std::ofstream(f, std::ios::trunc) << "broken"; },
       "tMenu: Error opening table: Buffer structure corruption!"},
      {"missing file", [](const std::string& f) { fs::remove(f); }, "tMenu: Error opening file " + file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TDunorTable t("tMenu");
    OpenMenu(t);
    t.SetRecNo(2);
    c.spoil(file);
    // The failed reload keeps the old records, the view and Banana as current.
    EXPECT_EQ(ErrorText([&] { t.Refresh(); }), c.message);
    ExpectOnBananaAndUsable(t);
    EXPECT_EQ(Names(t), "tea Banana apple ");
  }
}

TEST_F(DatasetTest, AFailedSaveAtTheStartOfRefreshLeavesTheDatasetOpenAndTheChangesPending) {
  TDunorTable t("tMenu");
  OpenMenu(t);
  t.SetRecNo(2);
  t.Edit();
  t.FieldByName("price")->SetAsFloat(3);
  t.Post();
  // Refresh saves pending changes first, and the injected ENOSPC makes that save fail.
  dunor::ScopedFileFault full(file, dunor::FileStep::kWrite, ENOSPC);
  EXPECT_EQ(ErrorText([&] { t.Refresh(); }), "tMenu: Cannot write file \"" + file + "\": No space left on device");
  // The posted price is still pending after the failure, and a later rebuild keeps it.
  EXPECT_EQ(t.PendingChanges(), 1);
  ExpectOnBananaAndUsable(t);
  t.SetIndexFieldNames("name");  // a rebuild that keeps the current record
  EXPECT_EQ(t.FieldByName("name")->AsString(), "Banana");
  EXPECT_EQ(t.FieldByName("price")->AsFloat(), 3.0);
}

TEST_F(DatasetTest, RefreshKeepsTheRecordByUniqueKey) {
  TDunorTable t;
  OpenMenu(t);
  // A unique key lets Refresh find the current record again, here apple at position 3.
  t.UniqueFieldNames = "name";
  t.SetRecNo(3);
  t.Refresh();
  EXPECT_EQ(t.FieldByName("name")->AsString(), "apple");
}

TEST_F(DatasetTest, DataLinksHearScrollsChangesAndOneNoticeAfterDisable) {
  struct Recorder : TDataLink {
    std::vector<std::string> log;
    void DataSetScrolled() override { log.push_back("scroll"); }
    void DataSetChanged() override { log.push_back("change"); }
    void RecordChanged(TField* f) override { log.push_back(f ? "field " + f->FieldName() : "record"); }
  };
  TDunorTable t;
  OpenMenu(t);
  TDataSource source(&t);
  Recorder link;
  link.SetDataSource(&source);
  t.Next();
  t.Edit();
  t.FieldByName("price")->SetAsFloat(9);
  t.Post();
  // Scrolls made while controls are disabled log nothing. EnableControls then sends a single
  // "change", making five entries in all.
  t.DisableControls();
  t.Next();
  t.Next();
  EXPECT_EQ(link.log, (std::vector<std::string>{"scroll", "record", "field price", "change"}));
  t.EnableControls();
  EXPECT_EQ(link.log.back(), "change");
  EXPECT_EQ(link.log.size(), 5u);
}

TEST_F(DatasetTest, PasswordSetWhileOpenIsOnePendingChange) {
  TDunorTable t;
  OpenMenu(t);
  t.SetPassword("secret");
  // Setting a password on an open table counts as one pending change.
  EXPECT_EQ(t.PendingChanges(), 1);
  t.SaveToFile(file);
  DefaultSession().RemovePassword("secret");  // or the known list would open it
  TDunorTable locked("tLocked");
  EXPECT_EQ(ErrorText([&] { OpenMenu(locked); }),
            "tLocked: Error opening table: Invalid password. Table cannot be open");
  locked.SetPassword("secret");
  locked.Open();
  EXPECT_EQ(locked.RecordCount(), 3);
}

TEST_F(DatasetTest, PartialOpenShowsTheMessageOnce) {
  auto bytes = std::vector<char>(fs::file_size(file));
  std::ifstream(file, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Byte 5 is overwritten with 9, so the header declares more records than the file holds.
  bytes[5] = 9;  // declares more records than there are
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::vector<std::string> shown;
  TDunorTable t;
  t.PartialOpen = true;
  t.OnPartialOpenMessage = [&](const std::string& m) { shown.push_back(m); };
  OpenMenu(t);
  EXPECT_EQ(t.RecordCount(), 3);
  // PartialOpen keeps the three records that were read and reports the mismatch once.
  EXPECT_EQ(shown, std::vector<std::string>{"Number of records read (3) does not match declared record count (9)"});
}

TEST_F(DatasetTest, CloseDropsAnUnpostedEditAndKeepsThePendingCount) {
  TDunorTable t;
  OpenMenu(t);
  t.Edit();
  t.FieldByName("name")->SetAsString("never posted");
  // Close drops the unposted edit, yet the pending count reads 1 afterwards.
  t.Close();
  EXPECT_EQ(t.PendingChanges(), 1);
  t.Open();
  EXPECT_EQ(Names(t), "tea Banana apple ");
}

TEST_F(DatasetTest, ACancelledEditAfterASaveKeepsThePostedValueInTheFile) {
  TDunorTable t;
  OpenMenu(t);
  t.Edit();
  t.FieldByName("name")->SetAsString("green tea");
  t.Post();
  t.SaveToFile(file);
  t.Edit();
  t.FieldByName("name")->SetAsString("never");
  t.Cancel();
  // Saving does not reset the record's state, and the cancelled edit leaves it rsModified. The
  // next save therefore still writes "green tea".
  EXPECT_EQ(t.Cursor()->Records(0)->State, rsModified);
  t.SaveToFile(file);
  TDunorTable back;
  OpenMenu(back);
  EXPECT_EQ(Names(back), "green tea Banana apple ");
}

TEST_F(DatasetTest, ADeletedRecordNoLongerHoldsItsKey) {
  TDunorTable t("tMenu");
  OpenMenu(t);
  t.UniqueFieldNames = "name";
  t.CheckKeyViolation = true;
  t.First();
  t.Delete();  // "tea"
  t.Append();
  t.FieldByName("name")->SetAsString("tea");
  // After "tea" is deleted, a new "tea" passes the key check.
  t.Post();
  EXPECT_EQ(t.RecordCount(), 3);
}
