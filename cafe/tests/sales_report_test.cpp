// Sales figures over a journal: which lines a period takes, how they group,
// their sums and shares, and the texts and CSV made of them.
#include <gtest/gtest.h>

#include <cstring>

#include "DunorTbl.h"
#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "rtl/format_settings.h"
#include "sales_export.h"
#include "sales_report.h"
#include "schema.h"

using namespace sales;
using office::Period;
using office::TimeOfDay;

namespace {

// Days as EncodeDate numbers; later periods use kMar3 + 1 as the day after the journal's last.
const int32_t kMar1 = rtl::EncodeDate(2026, 3, 1), kMar2 = rtl::EncodeDate(2026, 3, 2),
              kMar3 = rtl::EncodeDate(2026, 3, 3);

// One line of the test journal; summ is the line's takings, and the price written to the table is
// derived from it.
struct Line {
  int32_t day;
  const char* time;
  const char* garc;
  const char* bname;
  int kol;
  double summ;
  const char* type;
  int nsmena;
};

// Three days of a small cafe: a night past midnight (shift 1 runs into
// 2 March), a line of no category, a waiter (Глеб) who sold only on 3 March
// and a line whose time is no time of day.
const Line kJournal[] = {
    {kMar1, "9:05:00", "Анна", "Борщ", 2, 360, "КУХНЯ", 1},    {kMar1, "09:59:59", "Борис", "Чай", 1, 60, "БАР", 1},
    {kMar1, "10:00:00", "Анна", "Чай", 3, 180, "БАР", 1},      {kMar1, "22:30:00", "Вера", "Хлеб", 2, 20, "ПРОЧЕЕ", 1},
    {kMar1, "23:10:00", "Вера", "Борщ", 1, 180, "КУХНЯ", 1},   {kMar2, "0:15:00", "Вера", "Морс", 2, 160, "", 1},
    {kMar2, "1:40:00", "Анна", "Чай", 1, 60, "БАР", 1},        {kMar2, "12:00:00", "Борис", "Борщ", 1, 180, "КУХНЯ", 2},
    {kMar3, "14:05:09", "Глеб", "Капучино", 1, 120, "БАР", 3}, {kMar3, "полдень", "Борис", "Чай", 1, 60, "БАР", 3},
};

// A journal with the fields of oper.d (without nsmena for an old one).
void FillJournal(TDunorCursor& t, bool withShifts) {
  // An old journal has the fields of the shift's lines.
  t.DefineFields(schema::FieldsOf(*schema::FindTable(withShifts ? schema::file::kOper : schema::file::kSmena)));
  // Each Line becomes one posted record. A failed post stops FillJournal through ASSERT_TRUE,
  // which in a void helper returns from the helper only.
  for (const Line& l : kJournal) {
    dunor::RecordBuffer buf = t.AllocRecordBuffer();
    // put copies the raw bytes of value to the field's offset, so the C++ type passed must have
    // the width the field stores: int32_t for date, kol and nsmena, double for price and summ.
    auto put = [&](const char* name, auto value) {
      std::memcpy(buf.Data() + t.FieldByName(name)->Offset, &value, sizeof value);
    };
    namespace f = schema::field;
    put(f::kDate, l.day);
    t.SetString(buf.Data(), *t.FieldByName(f::kTime), l.time);
    // Waiter, item and category are written in UTF-8 and converted to the table's single-byte text
    // before they are stored.
    t.SetString(buf.Data(), *t.FieldByName(f::kGarc), rtl::Utf8ToAnsi(l.garc));
    t.SetString(buf.Data(), *t.FieldByName(f::kBname), rtl::Utf8ToAnsi(l.bname));
    put(f::kKol, int32_t{l.kol});
    // Price is takings per portion, e.g. 360 / 2 = 180 for the first Борщ line.
    put(f::kPrice, l.summ / l.kol);
    put(f::kSumm, l.summ);
    t.SetString(buf.Data(), *t.FieldByName(f::kType), rtl::Utf8ToAnsi(l.type));
    // Only the journal with shifts gets a shift number; the old one takes the smena table's
    // fields, and the line's nsmena is dropped.
    if (withShifts) put(f::kNsmena, int32_t{l.nsmena});
    std::string error;
    ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, error)) << error;
  }
}

// A row as "caption lines portions takings".
std::string RowText(Grouping by, const Row& row) {
  // e.g. Анна over the whole journal gives "Анна 3 6 600,00": three lines, 2 + 3 + 1 portions and
  // 360 + 180 + 60 takings.
  return CellText(by, row, kGroupColumn) + " " + std::to_string(row.lines) + " " + CellText(by, row, kPortionsColumn) +
         " " + CellText(by, row, kTakingsColumn);
}

std::vector<std::string> RowTexts(const Report& r) {
  std::vector<std::string> out;
  for (const Row& row : r.rows) out.push_back(RowText(r.by, row));
  return out;
}

// Each test gets a fresh journal with shift numbers, and the Russian format settings give the
// decimal commas in the expected texts.
class SalesReportTest : public ::testing::Test {
 protected:
  void SetUp() override { FillJournal(journal_, true); }

  rtl::ScopedFormatSettings russian_{rtl::RussianFormatSettings()};
  TDunorCursor journal_;
};

}  // namespace

// Over the whole journal the total is 10 lines, 15 portions and 1380,00. Waiters, categories and
// items come in falling takings, but the line of no category comes last even though its 160
// exceeds ПРОЧЕЕ's 20. Shift 1 has 7 lines and 1020 because its lines after midnight on 2 March
// stay with it, and shifts 2 and 3 tie at 180.
TEST_F(SalesReportTest, GroupsTheLinesOfThePeriod) {
  const Period all = WholeJournal();
  // From 10:00 on 1 March to noon on 2 March, Борис's 09:59:59 line falls out and his 12:00:00
  // line is in, so Вера leads with 20 + 180 + 160 = 360.
  const Period fromTenToNoon{kMar1, kMar2, TimeOfDay(10, 0, 0), TimeOfDay(12, 0, 0)};
  // Across midnight the takings are 20 + 180 + 160 + 60 = 420, and the hour rows put 22:00 and
  // 23:00 before 0:00 and 1:00.
  const Period night{kMar1, kMar2, TimeOfDay(22, 0, 0), TimeOfDay(2, 0, 0)};
  // Only 3 March: Борис's line on that day has a time that is not read, which is outside on a
  // boundary day, so only Глеб's 120 remains.
  const Period thirdOfMarch{kMar3, kMar3, 0, TimeOfDay(23, 59, 59)};
  // Days after the journal's last: no rows, zeros in the total and a share sum of 0.
  const Period nothing{kMar3 + 1, kMar3 + 5, 0, TimeOfDay(23, 59, 59)};
  const struct {
    const char* what;
    Grouping by;
    Period period;
    std::vector<std::string> rows;
    std::string total;
  } cases[] = {
      {"waiters, by takings",
       Grouping::kWaiter,
       all,
       {"Анна 3 6 600,00", "Вера 3 5 360,00", "Борис 3 3 300,00", "Глеб 1 1 120,00"},
       "10 15 1380,00"},
      {"a period boundary inside a day; a waiter with no sales in it has no row",
       Grouping::kWaiter,
       fromTenToNoon,
       {"Вера 3 5 360,00", "Анна 2 4 240,00", "Борис 1 1 180,00"},
       "6 10 780,00"},
      {"hours across midnight, the night after its evening",
       Grouping::kHour,
       night,
       {"22:00–23:00 1 2 20,00", "23:00–24:00 1 1 180,00", "0:00–1:00 1 2 160,00", "1:00–2:00 1 1 60,00"},
       "4 6 420,00"},
      {"hours of the whole journal from the morning, the unreadable time last",
       Grouping::kHour,
       all,
       {"9:00–10:00 2 3 420,00", "10:00–11:00 1 3 180,00", "12:00–13:00 1 1 180,00", "14:00–15:00 1 1 120,00",
        "22:00–23:00 1 2 20,00", "23:00–24:00 1 1 180,00", "0:00–1:00 1 2 160,00", "1:00–2:00 1 1 60,00",
        "(время не прочитано) 1 1 60,00"},
       "10 15 1380,00"},
      {"a line of no category comes last",
       Grouping::kCategory,
       all,
       {"КУХНЯ 3 4 720,00", "БАР 5 7 480,00", "ПРОЧЕЕ 1 2 20,00", "(без категории) 1 2 160,00"},
       "10 15 1380,00"},
      {"menu items",
       Grouping::kItem,
       all,
       {"Борщ 3 4 720,00", "Чай 4 6 360,00", "Морс 1 2 160,00", "Капучино 1 1 120,00", "Хлеб 1 2 20,00"},
       "10 15 1380,00"},
      {"days",
       Grouping::kDay,
       all,
       {"01.03.2026 5 9 800,00", "02.03.2026 3 4 400,00", "03.03.2026 2 2 180,00"},
       "10 15 1380,00"},
      {"shifts", Grouping::kShift, all, {"1 7 12 1020,00", "2 1 1 180,00", "3 2 2 180,00"}, "10 15 1380,00"},
      {"an unreadable time on a boundary day is outside",
       Grouping::kWaiter,
       thirdOfMarch,
       {"Глеб 1 1 120,00"},
       "1 1 120,00"},
      {"a period without lines", Grouping::kItem, nothing, {}, "0 0 0,00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Report r = BuildReport(journal_, c.by, c.period);
    EXPECT_EQ(RowTexts(r), c.rows);
    EXPECT_EQ(std::to_string(r.total.lines) + " " + CellText(c.by, r.total, kPortionsColumn) + " " +
                  CellText(c.by, r.total, kTakingsColumn),
              c.total);
    // The row shares must add up to 1, or to 0 when the period has no lines.
    double shares = 0;
    for (const Row& row : r.rows) shares += row.share;
    EXPECT_NEAR(shares, r.rows.empty() ? 0 : 1, 1e-12);
  }
}

// Анна's 600 of 1380 is 0.43478…, stored as a fraction and shown as 43,5 %. The total row shows
// 100,0 %, and a report with no lines has a total share of 0.
TEST_F(SalesReportTest, SharesAreFractionsOfTheTotalTakings) {
  const Report r = BuildReport(journal_, Grouping::kWaiter, WholeJournal());
  ASSERT_EQ(r.rows.size(), 4u);
  EXPECT_DOUBLE_EQ(r.rows[0].share, 600.0 / 1380.0);
  EXPECT_EQ(CellText(r.by, r.rows[0], kShareColumn), "43,5 %");
  EXPECT_EQ(CellText(r.by, r.total, kShareColumn), "100,0 %");
  const Report none = BuildReport(journal_, Grouping::kWaiter, Period{kMar3 + 1, kMar3 + 1, 0, 0});
  EXPECT_EQ(none.total.share, 0);
}

// Shift 1 starts at 9:05 on 1 March and ends at 1:40 on 2 March, so first and last compare day and
// time together. In shift 3 the line whose time is not read sets neither, which leaves both at
// 14:05:09.
TEST_F(SalesReportTest, AShiftKeepsItsFirstAndLastSettlement) {
  const Report r = BuildReport(journal_, Grouping::kShift, WholeJournal());
  ASSERT_EQ(r.rows.size(), 3u);
  const struct {
    const char* first;
    const char* last;
  } want[] = {{"01.03.2026 9:05:00", "02.03.2026 1:40:00"},
              {"02.03.2026 12:00:00", "02.03.2026 12:00:00"},
              {"03.03.2026 14:05:09", "03.03.2026 14:05:09"}};
  for (size_t i = 0; i < r.rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CellText(r.by, r.rows[i], kFirstColumn), want[i].first);
    EXPECT_EQ(CellText(r.by, r.rows[i], kLastColumn), want[i].last);
  }
}

// The old journal takes its fields from the smena table, which has no nsmena. Only the grouping by
// shift throws JournalError, and a report by day still counts all 10 lines.
TEST(SalesReportOldJournalTest, AJournalWithoutShiftNumbersRefusesOnlyTheShifts) {
  rtl::ScopedFormatSettings russian(rtl::RussianFormatSettings());
  TDunorCursor old;
  FillJournal(old, false);
  EXPECT_FALSE(HasShiftNumbers(old));
  try {
    BuildReport(old, Grouping::kShift, WholeJournal());
    FAIL() << "a report by shift from a journal without shift numbers";
  } catch (const JournalError& e) {
    EXPECT_STREQ(e.what(),
                 "В журнале продаж нет номеров смен: он заведен до того, как их стали записывать (нет поля "
                 "«nsmena»). Отчет по сменам из него не составить.");
  }
  EXPECT_EQ(BuildReport(old, Grouping::kDay, WholeJournal()).total.lines, 10);
}

TEST(SalesReportOldJournalTest, AJournalWithoutAFieldSaysWhich) {
  // A bare field description: strings get a size of 20, every other type 0.
  auto field = [](const char* name, uint8_t type) {
    TDunorField f;
    f.FieldName = name;
    f.FieldType = type;
    f.Size = type == dtString ? 20 : 0;
    return f;
  };
  // Each table has only the listed fields and no records. The message names the first needed field
  // that is absent or of the wrong type, checked in the order date, time, kol, summ, then the
  // grouping's own field, such as garc for waiters.
  const struct {
    std::vector<TDunorField> fields;
    Grouping by;
    const char* message;
  } cases[] = {
      {{field("date", dtDate)}, Grouping::kDay, "В журнале продаж нет поля «time»"},
      {{field("date", dtString)}, Grouping::kDay, "Поле «date» журнала продаж — не дата"},
      {{field("date", dtDate), field("time", dtInteger)}, Grouping::kHour, "Поле «time» журнала продаж — не текст"},
      {{field("date", dtDate), field("time", dtString), field("kol", dtString)},
       Grouping::kDay,
       "Поле «kol» журнала продаж — не число"},
      {{field("date", dtDate), field("time", dtString), field("kol", dtInteger), field("summ", dtDouble)},
       Grouping::kWaiter,
       "В журнале продаж нет поля «garc»"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TDunorCursor t;
    t.DefineFields(c.fields);
    try {
      BuildReport(t, c.by, WholeJournal());
      ADD_FAILURE() << "no error";
    } catch (const JournalError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Hours may have one or two digits, and "9:5:0" is read too; hour 24, minute 65, an empty text and
// any stray character are refused.
TEST(SalesTimeTest, ReadsTheTimeOfALineWithOrWithoutALeadingZero) {
  rtl::ScopedFormatSettings russian(rtl::RussianFormatSettings());
  const struct {
    const char* text;
    bool ok;
    int32_t ms;
  } cases[] = {
      {"9:05:00", true, TimeOfDay(9, 5, 0)},
      {"09:05:00", true, TimeOfDay(9, 5, 0)},
      {"23:59:59", true, TimeOfDay(23, 59, 59)},
      {"0:00:00", true, 0},
      {"9:5:0", true, TimeOfDay(9, 5, 0)},
      {"24:00:00", false, 0},
      {"9:65:00", false, 0},
      {"полдень", false, 0},
      {"", false, 0},
      {"12:3x:00", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // -1 is no time of day, so an accepted text must overwrite it.
    int32_t ms = -1;
    EXPECT_EQ(TimeOfLine(c.text, ms), c.ok);
    if (c.ok) {
      EXPECT_EQ(ms, c.ms);
    }
  }
}

// JournalDays gives the smallest and largest date of the lines; a journal with no records returns
// false.
TEST_F(SalesReportTest, JournalDaysAreItsFirstAndLast) {
  int32_t first = 0, last = 0;
  ASSERT_TRUE(JournalDays(journal_, first, last));
  EXPECT_EQ(first, kMar1);
  EXPECT_EQ(last, kMar3);
  TDunorField date;
  date.FieldName = schema::field::kDate;
  date.FieldType = dtDate;
  TDunorCursor empty;
  empty.DefineFields({date});
  EXPECT_FALSE(JournalDays(empty, first, last));
}

// Program CSV uses English column names, commas between fields, dots in numbers and shares at full
// double precision (800 / 1380 = 0.5797101449275363), with no total row. Groups are written as
// keys: a missing category stays empty, an hour is its number, a day is year-month-day, and shifts
// add first and last as date and time joined by T. On 2 March the waiters' shares are 180, 160 and
// 60 of 400.
TEST_F(SalesReportTest, ProgramCsvHasDotsFullPrecisionAndNoTotal) {
  const struct {
    Grouping by;
    Period period;
    std::string csv;
  } cases[] = {
      {Grouping::kWaiter, Period{kMar2, kMar2, 0, TimeOfDay(23, 59, 59)},
       "group,lines,portions,takings,share\n"
       "Борис,1,1,180,0.45\n"
       "Вера,1,2,160,0.4\n"
       "Анна,1,1,60,0.15\n"},
      {Grouping::kCategory, Period{kMar2, kMar2, 0, TimeOfDay(23, 59, 59)},
       "group,lines,portions,takings,share\n"
       "КУХНЯ,1,1,180,0.45\n"
       "БАР,1,1,60,0.15\n"
       ",1,2,160,0.4\n"},
      {Grouping::kHour, Period{kMar1, kMar1, 0, TimeOfDay(9, 59, 59)},
       "group,lines,portions,takings,share\n"
       "9,2,3,420,1\n"},
      {Grouping::kDay, WholeJournal(),
       "group,lines,portions,takings,share\n"
       "2026-03-01,5,9,800,0.5797101449275363\n"
       "2026-03-02,3,4,400,0.2898550724637681\n"
       "2026-03-03,2,2,180,0.13043478260869565\n"},
      {Grouping::kShift, WholeJournal(),
       "group,lines,portions,takings,share,first,last\n"
       "1,7,12,1020,0.7391304347826086,2026-03-01T09:05:00,2026-03-02T01:40:00\n"
       "2,1,1,180,0.13043478260869565,2026-03-02T12:00:00,2026-03-02T12:00:00\n"
       "3,2,2,180,0.13043478260869565,2026-03-03T14:05:09,2026-03-03T14:05:09\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Keyword(c.by));
    EXPECT_EQ(ProgramCsv(BuildReport(journal_, c.by, c.period)), c.csv);
  }
}

// The report's rows are Борис, Вера, Анна, and the index list {2, 0, 1} writes them as Анна,
// Борис, Вера. The total row is the report's own, not a sum of the shown rows: with {0} it still
// says 3, 4 and 400.
TEST_F(SalesReportTest, SpreadsheetCsvFollowsTheRegionalSeparatorAndTheShownOrder) {
  Report r = BuildReport(journal_, Grouping::kWaiter, Period{kMar2, kMar2, 0, TimeOfDay(23, 59, 59)});
  // A name that holds a quote and the separator is written in quotes, with each inner quote
  // doubled.
  r.rows[1].name = "Вера \"Ночная\"; старшая";
  // Russian captions and CRLF line ends; with a decimal comma the fields are split by ';'. Takings
  // keep two decimals and shares one, without the % sign.
  EXPECT_EQ(SpreadsheetCsv(r, {2, 0, 1}),
            "\xEF\xBB\xBF"
            "Официант;Строк;Порций;Выручка;Доля, %\r\n"
            "Анна;1;1;60,00;15,0\r\n"
            "Борис;1;1;180,00;45,0\r\n"
            "\"Вера \"\"Ночная\"\"; старшая\";1;2;160,00;40,0\r\n"
            "Итого;3;4;400,00;100,0\r\n");
  // With '.' as the decimal separator the field separator becomes ',', so the caption "Доля, %"
  // now needs quotes.
  rtl::FormatSettings dots = rtl::RussianFormatSettings();
  dots.DecimalSeparator = '.';
  rtl::ScopedFormatSettings english(dots);
  EXPECT_EQ(SpreadsheetCsv(r, {0}),
            "\xEF\xBB\xBF"
            "Официант,Строк,Порций,Выручка,\"Доля, %\"\r\n"
            "Борис,1,1,180.00,45.0\r\n"
            "Итого,3,4,400.00,100.0\r\n");
}

// The dashed rules are as wide as the header. Names are padded on the right and numbers on the
// left, and the title joins the grouping's caption with PeriodText.
TEST_F(SalesReportTest, TextTableAlignsItsColumns) {
  const Report r = BuildReport(journal_, Grouping::kCategory, Period{kMar2, kMar2, 0, TimeOfDay(23, 59, 59)});
  EXPECT_EQ(TextTable(r, PeriodText(Period{kMar2, kMar2, 0, TimeOfDay(23, 59, 59)})),
            "Продажи по категориям, с 02.03.2026 0:00:00 по 02.03.2026 23:59:59\n"
            "\n"
            "Категория        Строк  Порций  Выручка     Доля\n"
            "------------------------------------------------\n"
            "КУХНЯ                1       1   180,00   45,0 %\n"
            "БАР                  1       1    60,00   15,0 %\n"
            "(без категории)      1       2   160,00   40,0 %\n"
            "------------------------------------------------\n"
            "Итого                3       4   400,00  100,0 %\n");
}

// An absent side is left out of the text. The end that WholeJournal() carries disappears, yet an
// end day of 0 set by hand is printed as a missing date, while a start day of 0 is simply omitted.
TEST(SalesPeriodTextTest, SaysThePeriodInWords) {
  rtl::ScopedFormatSettings russian(rtl::RussianFormatSettings());
  Period from = WholeJournal(), to = WholeJournal();
  from.fromDay = kMar1;
  from.fromMs = TimeOfDay(10, 0, 0);
  to.toDay = kMar2;
  to.toMs = TimeOfDay(2, 0, 0);
  const struct {
    Period period;
    const char* text;
  } cases[] = {
      {WholeJournal(), "весь журнал"},
      {from, "с 01.03.2026 10:00:00"},
      {to, "по 02.03.2026 2:00:00"},
      {Period{kMar1, kMar2, TimeOfDay(22, 0, 0), TimeOfDay(2, 0, 0)}, "с 01.03.2026 22:00:00 по 02.03.2026 2:00:00"},
      {Period{0, kMar2, 0, 0}, "по 02.03.2026 0:00:00"},
      {Period{kMar1, 0, 0, 0}, "с 01.03.2026 0:00:00 по (дата не указана) 0:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PeriodText(c.period), c.text);
  }
}

// Groupings() lists six groupings in a fixed order, each with its keyword and caption; an unknown
// keyword returns false.
TEST(SalesGroupingTest, KeywordsAndCaptions) {
  const char* keywords[] = {"item", "category", "waiter", "hour", "day", "shift"};
  const char* captions[] = {"Блюда", "Категории", "Официанты", "Часы", "Дни", "Смены"};
  ASSERT_EQ(Groupings().size(), 6u);
  for (size_t i = 0; i < Groupings().size(); ++i) {
    SCOPED_TRACE(keywords[i]);
    Grouping by{};
    ASSERT_TRUE(GroupingOfKeyword(keywords[i], by));
    EXPECT_EQ(by, Groupings()[i]);
    EXPECT_STREQ(Keyword(by), keywords[i]);
    EXPECT_STREQ(GroupingCaption(by), captions[i]);
  }
  Grouping by{};
  EXPECT_FALSE(GroupingOfKeyword("table", by));
}
