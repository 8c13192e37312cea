// The shift close without windows: the day report's rows and sums, and the
// shift's lines moving to the sales journal.
#include <gtest/gtest.h>

#include <filesystem>

#include "cafe_folder.h"
#include "rtl/datetime.h"
#include "rtl/format_settings.h"
#include "save_table.h"
#include "shift.h"

using namespace waiter;

namespace {

class ShiftTest : public ::testing::Test {
 protected:
  // Order matters here: oper.d is emptied before the journal opens, and oper gets its file name
  // before journal.Open() because journal was built around oper. So every test starts from an
  // empty sales journal, with menu and smena read from the cafe folder.
  void SetUp() override {
    EmptyTableFile("oper.d");
    OpenTable(menu, "menu.d");
    OpenTable(smena, "smena.d");
    oper.SetTableName("oper.d");
    journal.Open();
    // DefineDayReport gives rTab its fields before Open, and FillDayReport later refills it.
    DefineDayReport(rTab);
    rTab.Open();
  }

  // A settled line of `kol` portions of menu item `bid`.
  void Sold(int bid, int kol, double price = 1, const char* time = "12:00:00") {
    // Each call posts one line dated 12.12.2026 at table 4 by Вера, with summ = price * kol. For
    // example, Sold(7, 2, 999) stores summ 1998. The type written is always БАР, but the day
    // report shows Борщ under КУХНЯ, so the report takes category and price from the menu and not
    // from these fields.
    smena.Append();
    // EncodeDate gives a day number, and it is scaled by kMsPerDay because that is the unit
    // SetAsDateTime is given in this code.
    smena.FieldByName("date")->SetAsDateTime(rtl::EncodeDate(2026, 12, 12) * double(rtl::kMsPerDay));
    smena.FieldByName("time")->SetAsString(time);
    smena.FieldByName("stol")->SetAsInteger(4);
    smena.FieldByName("garc")->SetAsString("Вера");
    smena.FieldByName("bid")->SetAsInteger(bid);
    smena.FieldByName("bname")->SetAsString("строка " + std::to_string(bid));
    smena.FieldByName("kol")->SetAsInteger(kol);
    smena.FieldByName("price")->SetAsFloat(price);
    smena.FieldByName("summ")->SetAsFloat(price * kol);
    smena.FieldByName("type")->SetAsString("БАР");
    smena.Post();
  }

  // rTab as "name kol price summ type" rows, in its order.
  std::vector<std::string> Report() {
    // The rows come in rTab's own order, so the tests below also check how the report is ordered.
    std::vector<std::string> rows;
    for (rTab.First(); !rTab.Eof(); rTab.Next())
      rows.push_back(rTab.FieldByName("name")->AsString() + " " + rTab.FieldByName("kol")->AsString() + " " +
                     rTab.FieldByName("price")->AsString() + " " + rTab.FieldByName("summ")->AsString() + " " +
                     rTab.FieldByName("type")->AsString());
    return rows;
  }

  // Opens a new table on the file each time, so the test sees what was saved to disk and not what
  // the fixture's tables hold in memory. Each line reads as "bid@date time".
  static std::vector<std::string> Times(const std::string& file) {
    TDunorTable t;
    OpenTable(t, file);
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
      out.push_back(t.FieldByName("bid")->AsString() + "@" + t.FieldByName("date")->AsString() + " " +
                    t.FieldByName("time")->AsString());
    return out;
  }

  // Russian settings for the fixture's lifetime; they are why the expected strings show a decimal
  // comma (65,5) and dd.mm.yyyy dates (12.12.2026).
  rtl::ScopedFormatSettings russian{rtl::RussianFormatSettings()};
  CafeFolder cafe;
  TDunorTable menu{"tMenu"}, smena{"tSmena"}, oper{"tOper"}, rTab{"rTab"};
  SalesJournal journal{oper};
};

}  // namespace

TEST_F(ShiftTest, OneRowPerItemAtTheCurrentPriceOrderedByCategory) {
  Sold(13, 2);      // Хлеб, ПРОЧЕЕ
  Sold(7, 2, 999);  // Борщ, КУХНЯ: valued at the menu's 180, not 999
  Sold(1, 1);       // Чай чёрный, БАР
  Sold(7, 3, 999);
  Sold(99, 4);   // no such item: in no row
  menu.First();  // the first item's price changed since the lines were sold
  menu.Edit();
  menu.FieldByName("price")->SetAsFloat(65.5);
  menu.Post();
  menu.OnFilterRecord = [](TDataSet&, bool& accept) { accept = false; };
  menu.SetFiltered(true);  // a search that hides everything must not hide sales

  // The menu filter set just before hides every row. The expected rows show that each sold item is
  // still found, and the last check shows that FillDayReport leaves the menu unfiltered.
  const CategorySums sums = FillDayReport(menu, smena, rTab);
  // Worked: Чай 1 × 65.5 (the edited price) = 65.5; Борщ 2 + 3 = 5 × 180 = 900, whatever the 999
  // billed; Хлеб 2 × 10 = 20; bid 99 matches no item. The rows run БАР, КУХНЯ, ПРОЧЕЕ and the
  // total is 985.5.
  EXPECT_EQ(Report(),
            (std::vector<std::string>{"Чай чёрный 1 65,5 65,5 БАР", "Борщ 5 180 900 КУХНЯ", "Хлеб 2 10 20 ПРОЧЕЕ"}));
  EXPECT_EQ(sums.bar, 65.5);
  EXPECT_EQ(sums.kitchen, 900);
  EXPECT_EQ(sums.other, 20);
  EXPECT_EQ(sums.total, 985.5);
  EXPECT_FALSE(menu.Filtered());
}

TEST_F(ShiftTest, RowsOfNoCategoryComeFirstAndCountInTheTotalOnly) {
  menu.Last();
  menu.Edit();
  menu.FieldByName("type")->SetAsString("");
  menu.Post();
  Sold(14, 3);  // Пакет с собой, now of no category
  Sold(3, 1);   // Кофе эспрессо
  // Пакет с собой: 3 × 5 = 15 with an empty type, so its row ends in a space and comes first. Кофе
  // adds 90 to БАР. The total is 105, but the three category sums hold only the 90.
  const CategorySums sums = FillDayReport(menu, smena, rTab);
  EXPECT_EQ(Report(), (std::vector<std::string>{"Пакет с собой 3 5 15 ", "Кофе эспрессо 1 90 90 БАР"}));
  EXPECT_EQ(sums.total, 105);
  EXPECT_EQ(sums.bar + sums.kitchen + sums.other, 90);
}

TEST_F(ShiftTest, AnEmptyShiftGivesNoRowsAndZeroSums) {
  Sold(1, 1);
  // This first fill leaves a row in rTab. The second fill, on the emptied shift, must clear it
  // rather than keep it.
  FillDayReport(menu, smena, rTab);
  smena.EmptyTable();
  const CategorySums sums = FillDayReport(menu, smena, rTab);
  EXPECT_TRUE(Report().empty());
  EXPECT_EQ(sums.total, 0);
  EXPECT_EQ(sums.bar, 0);
}

TEST_F(ShiftTest, ClosingAppendsExactlyTheShiftsLinesAndEmptiesTheShift) {
  Sold(1, 1, 60, "10:00:00");
  SaveTable(smena, "smena.d", "");
  // The first close moves one line. The second close must append its two lines after it, including
  // bid 99, which is in no menu row but still goes to the journal.
  CloseShift(smena, journal);  // a first shift
  Sold(7, 2, 180, "12:30:00");
  Sold(99, 1, 5, "23:59:59");
  CloseShift(smena, journal);
  EXPECT_EQ(Times("oper.d"),
            (std::vector<std::string>{"1@12.12.2026 10:00:00", "7@12.12.2026 12:30:00", "99@12.12.2026 23:59:59"}));
  EXPECT_TRUE(Times("smena.d").empty());
  EXPECT_EQ(smena.RecordCount(), 0);
}

TEST_F(ShiftTest, AFailedJournalSaveChangesNothing) {
  Sold(1, 1);
  SaveTable(smena, "smena.d", "");
  {
    // The lock lasts only until the closing brace, so the counts after it are read with oper.d
    // writable again.
    UnwritableFile locked("oper.d");
    try {
      CloseShift(smena, journal);
      FAIL() << "no error";
    } catch (const ESaveFailed& e) {
      EXPECT_EQ(e.File(), "oper.d");
      EXPECT_NE(std::string(e.what()).find("Смена не закрыта"), std::string::npos);
    }
  }
  // After the failed close, memory and both files are as before it: the shift keeps its line and
  // the journal gains none.
  EXPECT_EQ(smena.RecordCount(), 1);
  EXPECT_EQ(journal.RecordCount(), 0);
  EXPECT_EQ(oper.RecordCount(), 0);
  EXPECT_EQ(Times("smena.d").size(), 1u);
}

TEST_F(ShiftTest, AFailedShiftSaveAfterTheJournalSaveIsRetriedWithoutDoubles) {
  Sold(1, 1, 60, "10:00:00");
  Sold(2, 2, 60, "11:00:00");
  SaveTable(smena, "smena.d", "");
  {
    UnwritableFile locked("smena.d");
    // Here the journal save succeeded but smena.d could not be written. The checks below show
    // oper.d written back empty, so the retry after the block appends each line once.
    EXPECT_THROW(CloseShift(smena, journal), ESaveFailed);
    // The shift keeps its lines and the journal is written back without
    // them: a station closed now closes the shift once, later.
    EXPECT_TRUE(Times("oper.d").empty());
    EXPECT_EQ(Times("smena.d").size(), 2u);
    EXPECT_EQ(smena.RecordCount(), 2);
    EXPECT_EQ(journal.RecordCount(), 0);
  }
  CloseShift(smena, journal);
  EXPECT_EQ(Times("oper.d"), (std::vector<std::string>{"1@12.12.2026 10:00:00", "2@12.12.2026 11:00:00"}));
  EXPECT_TRUE(Times("smena.d").empty());
}

TEST_F(ShiftTest, WhenTheJournalCannotBeWrittenBackEitherTheMessageSaysSo) {
  Sold(1, 1, 60, "10:00:00");
  SaveTable(smena, "smena.d", "");
  {
    // The expectations below show that smena.d's save fails (e.File() is smena.d) while oper.d
    // keeps the line on disk. The message must then say that oper.d is already saved.
    DiskFillsUp full({{"oper.d", 1}, {"smena.d", 0}});
    try {
      CloseShift(smena, journal);
      FAIL() << "no error";
    } catch (const ESaveFailed& e) {
      EXPECT_EQ(e.File(), "smena.d");
      EXPECT_NE(std::string(e.what()).find("\nФайл «oper.d» уже сохранён с этими изменениями"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(Times("oper.d").size(), 1u);
  }
  // The retry finds oper.d already holding the shift's line and leaves exactly one copy of it.
  CloseShift(smena, journal);
  EXPECT_EQ(Times("oper.d"), std::vector<std::string>{"1@12.12.2026 10:00:00"});
  EXPECT_TRUE(Times("smena.d").empty());
}

// The station was killed between the journal's save and the shift's, or
// could write back neither: the same lines are in both files.
TEST_F(ShiftTest, AShiftTheJournalAlreadyEndsWithIsOnlyEmptied) {
  Sold(1, 1, 60, "10:00:00");
  Sold(2, 2, 60, "11:00:00");
  SaveTable(smena, "smena.d", "");
  // Puts the shift's lines at the journal's end without emptying smena.d. A new SalesJournal on
  // the same oper then acts as a restarted station would.
  journal.Append(ReadLines(smena), "");
  SalesJournal restarted(oper);
  restarted.Open();
  CloseShift(smena, restarted);
  // Two lines, not four: the close found the journal already ending with the shift and only
  // emptied it.
  EXPECT_EQ(Times("oper.d"), (std::vector<std::string>{"1@12.12.2026 10:00:00", "2@12.12.2026 11:00:00"}));
  EXPECT_TRUE(Times("smena.d").empty());
}

TEST_F(ShiftTest, AShiftThatOnlyLooksLikeTheJournalsEndIsAppended) {
  struct Case {
    const char* name;
    std::vector<const char*> journal;  // times of the lines already there
    std::vector<const char*> shift;
  };
  // Each case looks like a repeat but is not: the times differ by one second; the journal matches
  // only the shift's last line; or the shift matches an earlier journal line and not the journal's
  // end. In each case every shift line must be appended, for example 1 + 2 = 3 lines in the second
  // case.
  const Case cases[] = {
      {"the same item sold again later", {"10:00:00"}, {"10:00:01"}},
      {"the journal holds only part of the shift", {"11:00:00"}, {"10:00:00", "11:00:00"}},
      {"the shift is the journal's end but one line", {"10:00:00", "11:00:00"}, {"10:00:00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an emptied oper.d and smena, with a new journal opened on that empty
    // file.
    EmptyTableFile("oper.d");
    SalesJournal fresh(oper);
    fresh.Open();
    smena.EmptyTable();
    // Every line is bid 1, kol 1, price 60, so lines differ only by their time.
    for (const char* time : c.journal) Sold(1, 1, 60, time);
    fresh.Append(ReadLines(smena), "");
    smena.EmptyTable();
    for (const char* time : c.shift) Sold(1, 1, 60, time);
    CloseShift(smena, fresh);
    EXPECT_EQ(Times("oper.d").size(), c.journal.size() + c.shift.size());
    EXPECT_TRUE(Times("smena.d").empty());
  }
}

namespace {

// "bid:nsmena" of every line of oper.d.
std::vector<std::string> Numbers() {
  // Reads oper.d from disk, like Times.
  TDunorTable t;
  OpenTable(t, "oper.d");
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next())
    out.push_back(t.FieldByName("bid")->AsString() + ":" + t.FieldByName("nsmena")->AsString());
  return out;
}

}  // namespace

TEST_F(ShiftTest, EachCloseTakesTheNextNumberAndARetryTheSame) {
  Sold(1, 1, 60, "10:00:00");
  SaveTable(smena, "smena.d", "");
  // With nothing in the journal, the first shift gets number 1.
  EXPECT_EQ(ShiftNumber(smena, journal), 1);
  CloseShift(smena, journal, 1);
  Sold(2, 1, 60, "11:00:00");
  SaveTable(smena, "smena.d", "");
  {
    UnwritableFile locked("smena.d");
    // With smena.d locked, the number is computed (2) but the close fails.
    const int32_t shift = ShiftNumber(smena, journal);
    EXPECT_EQ(shift, 2);
    EXPECT_THROW(CloseShift(smena, journal, shift), ESaveFailed);
  }
  EXPECT_EQ(ShiftNumber(smena, journal), 2);  // the failed close took no number
  CloseShift(smena, journal, 2);
  // A restarted station reads the last number from the journal.
  SalesJournal restarted(oper);
  restarted.Open();
  Sold(3, 1, 60, "12:00:00");
  // The restarted journal was opened from oper.d, which holds shifts 1 and 2, so the next number
  // is 3.
  EXPECT_EQ(ShiftNumber(smena, restarted), 3);
  CloseShift(smena, restarted, 3);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1:1", "2:2", "3:3"}));
}

TEST_F(ShiftTest, AShiftTheJournalAlreadyHasKeepsItsNumberAndIsOnlyEmptied) {
  Sold(1, 1, 60, "10:00:00");
  CloseShift(smena, journal, 1);
  Sold(2, 1, 60, "11:00:00");
  Sold(3, 1, 60, "11:30:00");
  SaveTable(smena, "smena.d", "");
  // The two lines are already in the journal under number 2 while smena.d still holds them.
  journal.Append(ReadLines(smena), "", 2);  // killed before smena.d was emptied
  SalesJournal restarted(oper);
  restarted.Open();
  // 2 and not 3: the journal already ends with this shift, so it keeps the number it was given,
  // and the close adds no lines.
  EXPECT_EQ(ShiftNumber(smena, restarted), 2);
  CloseShift(smena, restarted, 2);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1:1", "2:2", "3:2"}));
  EXPECT_TRUE(Times("smena.d").empty());
}

TEST_F(ShiftTest, AJournalWithoutShiftNumbersGoesOnUnnumbered) {
  // The ten fields of an order line only, as an older cafe's journal has.
  std::filesystem::copy_file("smena.d", "oper.d", std::filesystem::copy_options::overwrite_existing);
  // A separate table, so the fixture's oper and journal stay on their own state while oper.d's
  // layout changes under this one.
  TDunorTable oldOper{"tOper"};
  oldOper.SetTableName("oper.d");
  SalesJournal old(oldOper);
  old.Open();
  EXPECT_FALSE(old.NumbersShifts());
  Sold(1, 1, 60, "10:00:00");
  // The journal has no shift-number field, so the number is 0. The copied smena.d held no lines,
  // since oper.d ends up with the new line alone.
  EXPECT_EQ(ShiftNumber(smena, old), 0);
  CloseShift(smena, old, 0);
  EXPECT_EQ(Times("oper.d"), std::vector<std::string>{"1@12.12.2026 10:00:00"});
}

TEST_F(ShiftTest, TheTakingsAreTheMoneyBilledByWaiterWithTheFirstAndLastSettlement) {
  TDunorTable rGarc{"rGarc"};
  DefineWaiterReport(rGarc);
  rGarc.Open();
  Sold(7, 2, 999, "9:05:00");  // billed at 999, valued in the day report at today's 180
  // Re-signs the line just appended, so Анна has one line billed at 2 × 999 = 1998.
  smena.Last();
  smena.Edit();
  smena.FieldByName("garc")->SetAsString("Анна");
  smena.Post();
  Sold(1, 1, 60, "21:10:00");
  Sold(2, 3, 60, "10:00:00");
  const ShiftFigures figures = FillWaiterReport(smena, rGarc);
  // Worked: Анна 1998, plus Вера's 60 and 3 × 60 = 180, gives 2238. This is the money billed, not
  // the menu's value.
  EXPECT_EQ(figures.takings, 1998 + 60 + 180);
  // The earliest and latest times are found whatever the order of the lines: 10:00 was added after
  // 21:10.
  EXPECT_EQ(figures.first, "12.12.2026 9:05:00");
  EXPECT_EQ(figures.last, "12.12.2026 21:10:00");
  std::vector<std::string> rows;
  for (rGarc.First(); !rGarc.Eof(); rGarc.Next())
    rows.push_back(rGarc.FieldByName("name")->AsString() + " " + rGarc.FieldByName("lines")->AsString() + " " +
                   rGarc.FieldByName("summ")->AsString());
  EXPECT_EQ(rows, (std::vector<std::string>{"Анна 1 1998", "Вера 2 240"}));
  // The day report values Борщ at the menu's 2 × 180 = 360, where the waiters' figures use the
  // 1998 billed.
  EXPECT_EQ(FillDayReport(menu, smena, rTab).total, 360 + 60 + 180);  // today's prices
  smena.EmptyTable();
  // An empty shift gives zero takings, an empty first time and no rows in rGarc.
  const ShiftFigures none = FillWaiterReport(smena, rGarc);
  EXPECT_EQ(none.takings, 0);
  EXPECT_EQ(none.first, "");
  EXPECT_EQ(rGarc.RecordCount(), 0);
}
