// Order lines without windows: sign-in lookup, menu search, sums, entering,
// deleting and settling, each read back from the table files.
#include <gtest/gtest.h>

#include "cafe_folder.h"
#include "name_search.h"
#include "order_lines.h"
#include "refusal.h"
#include "rtl/datetime.h"
#include "rtl/format_settings.h"
#include "save_table.h"

using namespace waiter;

namespace {

// The lines a table file holds, each as "stol bname kol summ type garc".
std::vector<std::string> FileLines(const std::string& file) {
  // Opens the file afresh, so the lines are what was saved, not what the fixture's tables hold.
  // Numbers follow the active format settings, so 7.5 reads "7,5".
  TDunorTable t;
  OpenTable(t, file);
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next()) {
    out.push_back(t.FieldByName("stol")->AsString() + " " + t.FieldByName("bname")->AsString() + " " +
                  t.FieldByName("kol")->AsString() + " " + t.FieldByName("summ")->AsString() + " " +
                  t.FieldByName("type")->AsString() + " " + t.FieldByName("garc")->AsString());
  }
  return out;
}

// Walks the table as it stands, so with the filter on only the shown lines count; the cursor is
// left at the end.
std::vector<std::string> ViewLines(TDunorTable& t) {
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("bname")->AsString());
  return out;
}

// Only ESaveFailed is caught, so any other exception leaves the test. "(no error)" makes a save
// that wrongly succeeds fail the comparison with its expected text.
std::string SaveError(const std::function<void()>& body) {
  try {
    body();
  } catch (const ESaveFailed& e) {
    return e.what();
  }
  return "(no error)";
}

class OrderLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenTable(menu, "menu.d");
    OpenTable(zal, "zal.d");
    OpenTable(smena, "smena.d");
    OpenTable(garc, "garc.d");
    // The handler reads stolNo when records are filtered, so tests change stolNo and then call
    // SetFiltered(true) to make the view follow. The false argument asks for every line of the
    // table, not just its kitchen lines.
    zal.OnFilterRecord = [this](TDataSet& d, bool& accept) {
      accept = LineBelongs(d.FieldByName("stol")->AsInteger(), d.FieldByName("type")->AsString(), stolNo, false);
    };
    // AddOrderLine takes the first menu item that this filter lets through.
    menu.OnFilterRecord = [this](TDataSet& d, bool& accept) {
      accept = NameContains(d.FieldByName("name")->AsString(), findText);
    };
  }

  // Enters `kol` of the first menu item whose name holds `search`, at `stol`.
  void Enter(int stol, const std::string& search, int kol, const std::string& waiter = "Анна") {
    // The zal view is switched to the table before the line is added, and every line gets the same
    // fixed moment `at`.
    stolNo = stol;
    zal.SetFiltered(true);
    findText = search;
    menu.SetFiltered(true);
    AddOrderLine(zal, menu, stol, waiter, kol, at);
  }

  // Lives as long as the fixture, so every test here formats with a comma separator and
  // day.month.year dates.
  rtl::ScopedFormatSettings russian{rtl::RussianFormatSettings()};
  CafeFolder cafe;
  TDunorTable menu{"tMenu"}, zal{"tZal"}, smena{"tSmena"}, garc{"tGarc"};
  int stolNo = 0;
  std::string findText;
  // EncodeDate's day count in milliseconds plus 14:05:09, which is (14·3600 + 5·60 + 9)·1000 = 50
  // 709 000 ms; it reads back as 12.12.2026 14:05:09.
  Moment at = MomentAt(rtl::EncodeDate(2026, 12, 12) * double(rtl::kMsPerDay) + (14 * 3600 + 5 * 60 + 9) * 1000.0);
};

}  // namespace

// A code signs in only when it equals a waiter's code exactly. Longer or shorter prefixes, a
// different case or a leading space find nobody. "111" is Анна's code in the demo garc.d.
TEST(SignInTest, OnlyTheWholeCodeInItsOwnCaseSignsIn) {
  rtl::ScopedFormatSettings russian(rtl::RussianFormatSettings());
  CafeFolder cafe;
  TDunorTable garc("tGarc");
  OpenTable(garc, "garc.d");
  // A code that begins another waiter's code, ahead of it in table order.
  garc.Append();
  garc.FieldByName("name")->SetAsString("Глеб");
  garc.FieldByName("code")->SetAsString("1111");
  garc.Post();
  garc.Append();
  garc.FieldByName("name")->SetAsString("Дина");
  garc.FieldByName("code")->SetAsString("abC");
  garc.Post();
  // A null name means FindWaiter must return no value for that code.
  const struct {
    const char* code;
    const char* name;  // null: nobody
  } cases[] = {
      {"111", "Анна"}, {"1111", "Глеб"}, {"11111", nullptr}, {"11", nullptr},  {"1", nullptr},
      {"", nullptr},   {"abC", "Дина"},  {"abc", nullptr},   {"ABC", nullptr}, {" 111", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::optional<std::string> found = FindWaiter(garc, c.code);
    if (c.name) {
      ASSERT_TRUE(found);
      EXPECT_EQ(*found, c.name);
    } else {
      EXPECT_FALSE(found);
    }
  }
}

// A line belongs when its table matches. Kitchen mode also needs the type to be exactly "КУХНЯ",
// so a lower-case or empty type is left out.
TEST(TableFilterTest, LinesOfTheTableAndInKitchenModeOnlyItsKitchenLines) {
  EXPECT_TRUE(LineBelongs(12, "БАР", 12, false));
  EXPECT_FALSE(LineBelongs(13, "КУХНЯ", 12, false));
  EXPECT_TRUE(LineBelongs(12, "КУХНЯ", 12, true));
  EXPECT_FALSE(LineBelongs(12, "БАР", 12, true));
  EXPECT_FALSE(LineBelongs(12, "кухня", 12, true));
  EXPECT_FALSE(LineBelongs(12, "", 12, true));
}

// Numbers print in general format with no trailing zeros, and 0.1 + 0.2 shows as "0,3". The
// separator follows the settings in force, and the inner scope switches it to a dot.
TEST(NumberTextTest, GeneralFormatWithTheRegionalSeparator) {
  rtl::ScopedFormatSettings russian(rtl::RussianFormatSettings());
  EXPECT_EQ(MoneyText(0), "0 р.");
  EXPECT_EQ(MoneyText(250.5), "250,5 р.");
  EXPECT_EQ(MoneyText(7.5), "7,5 р.");
  EXPECT_EQ(NumberText(1234567.25), "1234567,25");
  EXPECT_EQ(NumberText(0.1 + 0.2), "0,3");
  rtl::FormatSettings dot = rtl::RussianFormatSettings();
  dot.DecimalSeparator = '.';
  rtl::ScopedFormatSettings english(dot);
  EXPECT_EQ(MoneyText(350.5), "350.5 р.");
}

// bid 7 and price 180 come from the menu item found; summ is 3 × 180 = 540, and the type КУХНЯ
// comes with the item.
TEST_F(OrderLinesTest, ALineTakesTheItemTheTableTheWaiterAndTheClock) {
  Enter(12, "борщ", 3, "Борис");
  zal.First();
  EXPECT_EQ(zal.FieldByName("date")->AsString(), "12.12.2026");
  EXPECT_EQ(zal.FieldByName("time")->AsString(), "14:05:09");
  EXPECT_EQ(zal.FieldByName("bid")->AsInteger(), 7);
  EXPECT_EQ(zal.FieldByName("price")->AsFloat(), 180.0);
  EXPECT_EQ(FileLines("zal.d"), std::vector<std::string>{"12 Борщ 3 540 КУХНЯ Борис"});
}

// The first menu line is the tea the search below finds. At 2.5 a portion, 3 portions make 7.5,
// written "7,5", and two presses make two separate lines, never one of 6.
TEST_F(OrderLinesTest, ThreePortionsAtTwoAndAHalfAndTwoPressesGiveTwoLines) {
  menu.First();
  menu.Edit();
  menu.FieldByName("price")->SetAsFloat(2.5);
  menu.Post();
  Enter(4, "чай чёрный", 3);
  Enter(4, "чай чёрный", 3);
  EXPECT_EQ(FileLines("zal.d"),
            (std::vector<std::string>{"4 Чай чёрный 3 7,5 БАР Анна", "4 Чай чёрный 3 7,5 БАР Анна"}));
}

// A search with no match throws Refusal before anything is added, so neither the view nor the file
// gets a line.
TEST_F(OrderLinesTest, NothingFoundRefusesAndStoresNothing) {
  try {
    Enter(4, "нет такого", 1);
    FAIL() << "stored a line without an item";
  } catch (const Refusal& e) {
    EXPECT_STREQ(e.what(), "Не выбрано блюдо: поиск не нашёл в меню ни одного блюда. Строка не добавлена.");
  }
  EXPECT_EQ(zal.RecordCount(), 0);
  EXPECT_TRUE(FileLines("zal.d").empty());
}

// While `locked` lives, saving zal.d fails with the disk-full error quoted. The new line is taken
// back from memory and the table returns to browse state, so the later entry saves Борщ and
// Сырники only.
TEST_F(OrderLinesTest, AFailedSaveTakesTheNewLineBackAndNamesTheFile) {
  Enter(4, "борщ", 1);
  {
    UnwritableFile locked("zal.d");
    EXPECT_EQ(SaveError([&] { Enter(4, "капучино", 2); }),
              "Не удалось сохранить файл «zal.d»: Cannot write file \"zal.d\": No space left on device.\n"
              "Строка заказа не добавлена.");
    EXPECT_EQ(ViewLines(zal), std::vector<std::string>{"Борщ"});
    EXPECT_EQ(zal.State(), dsBrowse);
  }
  Enter(4, "сырники", 1);
  EXPECT_EQ(FileLines("zal.d"), (std::vector<std::string>{"4 Борщ 1 180 КУХНЯ Анна", "4 Сырники 1 170 КУХНЯ Анна"}));
}

// The other process deletes the saved line and rewrites zal.d. The station then refuses to save
// over it, keeps its view as it was and leaves the file empty, as the other process wrote it.
TEST_F(OrderLinesTest, AFileAnotherProgramReplacedIsLeftAsItWroteItAndTheWaiterIsToldWhatToDo) {
  Enter(4, "борщ", 1);
  // Another program (a second station on this folder, say) writes zal.d anew.
  ASSERT_TRUE(InAnotherProcess([] {
    TDunorTable other("tZal");
    OpenTable(other, "zal.d");
    other.Last();
    other.Delete();
    other.SaveToFile("zal.d");
  }));
  EXPECT_EQ(SaveError([&] { Enter(4, "капучино", 2); }),
            "Файл «zal.d» не сохранён: пока программа работала, его заменила другая программа. Чтобы не стереть "
            "её данные, файл оставлен как есть.\n"
            "Строка заказа не добавлена.\n"
            "Закройте программу и запустите её снова: она прочитает файл заново. Затем повторите.");
  EXPECT_EQ(ViewLines(zal), std::vector<std::string>{"Борщ"});
  EXPECT_EQ(zal.State(), dsBrowse);
  EXPECT_TRUE(FileLines("zal.d").empty());
}

// The filtered view of table 4 ends on Сырники, so that line goes and table 5's line is untouched.
// Table 2 has no lines, so the dataset's own error is thrown and the file keeps its two lines.
TEST_F(OrderLinesTest, DeletingRemovesTheSelectedLineAndAnEmptyTableRefuses) {
  Enter(4, "борщ", 1);
  Enter(4, "сырники", 1);
  Enter(5, "хлеб", 1);
  stolNo = 4;
  zal.SetFiltered(true);
  zal.Last();
  DeleteOrderLine(zal);
  EXPECT_EQ(FileLines("zal.d"), (std::vector<std::string>{"4 Борщ 1 180 КУХНЯ Анна", "5 Хлеб 1 10 ПРОЧЕЕ Анна"}));
  stolNo = 2;
  zal.SetFiltered(true);
  try {
    DeleteOrderLine(zal);
    FAIL() << "deleted from an empty table";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "tZal: Cannot perform this operation on an empty dataset");
  }
  EXPECT_EQ(FileLines("zal.d").size(), 2u);
}

// The refused delete keeps the line in view; once Restore lifts the lock, the same call succeeds
// and empties the file.
TEST_F(OrderLinesTest, AFailedDeleteKeepsTheLine) {
  Enter(4, "борщ", 1);
  UnwritableFile locked("zal.d");
  EXPECT_NE(SaveError([&] { DeleteOrderLine(zal); }).find("Строка заказа не удалена."), std::string::npos);
  EXPECT_EQ(ViewLines(zal), std::vector<std::string>{"Борщ"});
  locked.Restore();
  DeleteOrderLine(zal);
  EXPECT_TRUE(FileLines("zal.d").empty());
}

TEST_F(OrderLinesTest, SumsByCategoryAndTheTotalOfEveryLine) {
  Enter(3, "морс", 1);      // 80 bar
  Enter(3, "капучино", 1);  // 120 bar
  Enter(3, "борщ", 1);      // 180 kitchen
  Enter(3, "сырники", 2);   // 340 kitchen
  Enter(3, "хлеб", 3);      // 30 other
  Enter(2, "борщ", 5);      // another table
  zal.Last();               // a line of no category counts in the total only
  zal.Edit();
  zal.FieldByName("type")->SetAsString("");
  zal.Post();
  stolNo = 3;
  zal.SetFiltered(true);
  // Only table 3's view is summed: bar 80 + 120 = 200, kitchen 180 + 2·170 = 520, other 3·10 = 30,
  // total 750. Table 2's five Борщ are outside the filter.
  const CategorySums sums = SumLines(zal);
  EXPECT_EQ(sums.bar, 200);
  EXPECT_EQ(sums.kitchen, 520);
  EXPECT_EQ(sums.other, 30);
  EXPECT_EQ(sums.total, 750);
}

TEST_F(OrderLinesTest, SettlingMovesTheTablesLinesStampedWithTheSettlement) {
  Enter(4, "морс", 1);
  Enter(5, "хлеб", 2);
  Enter(4, "борщ", 2);
  stolNo = 4;
  zal.SetFiltered(true);
  // One day (86 400 000 ms) and one hour (3 600 000 ms) after `at`, so settled lines read
  // 13.12.2026 15:05:09.
  Moment later = MomentAt(at.dateTime + 86400000.0 + 3600000.0);
  SettleTable(zal, smena, later);
  EXPECT_EQ(zal.RecordCount(), 0);
  // Only table 4's lines move, in entry order; table 5's Хлеб stays in zal.d.
  EXPECT_EQ(FileLines("zal.d"), std::vector<std::string>{"5 Хлеб 2 20 ПРОЧЕЕ Анна"});
  EXPECT_EQ(FileLines("smena.d"),
            (std::vector<std::string>{"4 Морс клюквенный 1 80 БАР Анна", "4 Борщ 2 360 КУХНЯ Анна"}));
  TDunorTable back;
  OpenTable(back, "smena.d");
  for (back.First(); !back.Eof(); back.Next()) {
    EXPECT_EQ(back.FieldByName("date")->AsString(), "13.12.2026");
    EXPECT_EQ(back.FieldByName("time")->AsString(), "15:05:09");
  }
}

// Both files are deleted first, and settling an empty table still writes both as empty tables that
// FileLines can open.
TEST_F(OrderLinesTest, SettlingAnEmptyTableMovesNothingAndSavesBothFiles) {
  stolNo = 21;
  zal.SetFiltered(true);
  std::filesystem::remove("zal.d");
  std::filesystem::remove("smena.d");
  SettleTable(zal, smena, at);
  EXPECT_TRUE(FileLines("zal.d").empty());
  EXPECT_TRUE(FileLines("smena.d").empty());
}

// A failed shift save leaves zal untouched in memory and on disk and smena empty in memory, so the
// retry moves both lines once.
TEST_F(OrderLinesTest, AFailedShiftSaveLeavesTheTableAsItWas) {
  Enter(4, "морс", 1);
  Enter(4, "борщ", 2);
  stolNo = 4;
  zal.SetFiltered(true);
  {
    UnwritableFile locked("smena.d");
    EXPECT_EQ(SaveError([&] { SettleTable(zal, smena, at); }),
              "Не удалось сохранить файл «smena.d»: Cannot write file \"smena.d\": No space left on device.\n"
              "Расчет не проведен: строки заказа остались на столе.");
  }
  EXPECT_EQ(ViewLines(zal), (std::vector<std::string>{"Морс клюквенный", "Борщ"}));
  EXPECT_EQ(smena.RecordCount(), 0);
  EXPECT_EQ(FileLines("zal.d").size(), 2u);
  SettleTable(zal, smena, at);
  EXPECT_EQ(FileLines("smena.d").size(), 2u);
  EXPECT_TRUE(FileLines("zal.d").empty());
}

// smena.d saves and zal.d does not. smena.d is written back without the moved lines, so no line is
// held twice, and the retry moves table 4's two lines exactly once.
TEST_F(OrderLinesTest, AFailedHallSaveAfterTheShiftSaveNeitherLosesNorDoublesALine) {
  Enter(4, "морс", 1);
  Enter(5, "хлеб", 1);
  Enter(4, "борщ", 2);
  stolNo = 4;
  zal.SetFiltered(true);
  {
    UnwritableFile locked("zal.d");
    EXPECT_NE(SaveError([&] { SettleTable(zal, smena, at); }).find("«zal.d»"), std::string::npos);
    // Back at the table in memory, and the shift's file written back: a
    // station closed now settles the table once, later.
    EXPECT_TRUE(FileLines("smena.d").empty());
    EXPECT_EQ(FileLines("zal.d").size(), 3u);
    EXPECT_EQ(ViewLines(zal), (std::vector<std::string>{"Морс клюквенный", "Борщ"}));
    EXPECT_EQ(smena.RecordCount(), 0);
  }
  SettleTable(zal, smena, at);
  EXPECT_EQ(FileLines("smena.d"),
            (std::vector<std::string>{"4 Морс клюквенный 1 80 БАР Анна", "4 Борщ 2 360 КУХНЯ Анна"}));
  EXPECT_EQ(FileLines("zal.d"), std::vector<std::string>{"5 Хлеб 1 10 ПРОЧЕЕ Анна"});
}

// As the message shows, the smena.d save goes through while both the zal.d save and the writing
// back of smena.d fail, which leaves one line in smena.d. The retry still ends with that line
// once, not twice.
TEST_F(OrderLinesTest, WhenTheShiftCannotBeWrittenBackEitherTheWaiterIsToldToRetryAtOnce) {
  Enter(4, "борщ", 2);
  stolNo = 4;
  zal.SetFiltered(true);
  {
    DiskFillsUp full({{"smena.d", 1}, {"zal.d", 0}});
    EXPECT_EQ(SaveError([&] { SettleTable(zal, smena, at); }),
              "Не удалось сохранить файл «zal.d»: Cannot write file \"zal.d\": No space left on device.\n"
              "Расчет не проведен: строки заказа остались на столе.\n"
              "Файл «smena.d» уже сохранён с этими изменениями, и вернуть его прежним не удалось. "
              "Повторите, не закрывая программу.");
    EXPECT_EQ(FileLines("smena.d").size(), 1u);
  }
  SettleTable(zal, smena, at);
  EXPECT_EQ(FileLines("smena.d"), std::vector<std::string>{"4 Борщ 2 360 КУХНЯ Анна"});
  EXPECT_TRUE(FileLines("zal.d").empty());
}

// HasOpenLines counts every line in the table, not the filtered view: table 33's Хлеб counts while
// table 1 is shown, and deleting it turns the answer back to false.
TEST_F(OrderLinesTest, OpenLinesCountWhateverTheViewShows) {
  EXPECT_FALSE(HasOpenLines(zal));
  Enter(33, "хлеб", 1);
  stolNo = 1;
  zal.SetFiltered(true);
  EXPECT_EQ(zal.RecordCount(), 0);
  EXPECT_TRUE(HasOpenLines(zal));
  stolNo = 33;
  zal.SetFiltered(true);
  DeleteOrderLine(zal);
  EXPECT_FALSE(HasOpenLines(zal));
}
