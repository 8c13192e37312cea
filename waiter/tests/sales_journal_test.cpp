// The sales journal the station only appends to: what it reads at start,
// what it checks at the close, and that the file it writes is the one that
// reading, appending and saving would give.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

#include "DunorFile.h"
#include "cafe_folder.h"
#include "rtl/datetime.h"
#include "rtl/format_settings.h"
#include "sales_journal.h"
#include "save_table.h"

using namespace waiter;

namespace {

// Ten values that vary with i. The date's month is 1 + i % 12 and its day 1 + i % 28, so i = 13
// gives month 2, day 14; the time for i = 3 is "13:00:03". The fourth value is null when i % 5 is
// 0, the price is 0 for multiples of 7 and the last text is empty for multiples of 4, so nulls
// recur through the file.
LineValues Line(int i) {
  // Zeros and empty texts are written as nulls; the rest as values.
  return {TFieldValue::OfInt(rtl::EncodeDate(2026, 1 + i % 12, 1 + i % 28)),
          TFieldValue::OfText("1" + std::to_string(i % 10) + ":00:0" + std::to_string(i % 10)),
          TFieldValue::OfInt(i % 17),
          i % 5 ? TFieldValue::OfText("\xc0\xed\xed\xe0") : TFieldValue::Null(),
          TFieldValue::OfInt(i % 14 + 1),
          TFieldValue::OfText("\xc1\xee\xf0\xf9 " + std::to_string(i)),
          TFieldValue::OfInt(1 + i % 3),
          TFieldValue::OfFloat(i % 7 ? 180.5 : 0.0),
          TFieldValue::OfFloat((1 + i % 3) * 180.5),
          TFieldValue::OfText(i % 4 ? "\xca\xd3\xd5\xcd\xdf" : "")};
}

// Gives lines from, from + 1, …, from + count − 1, so Lines(300, 40) carries straight on from the
// fixture's 300.
std::vector<LineValues> Lines(int from, int count) {
  std::vector<LineValues> out;
  for (int i = from; i < from + count; ++i) out.push_back(Line(i));
  return out;
}

// Writes the bytes in binary mode, replacing any earlier file.
void WriteFile(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// What reading the file, appending the lines through the table and saving
// it gives.
std::string Reference(const std::string& file, const std::vector<LineValues>& lines) {
  // Works on a copy so the file under test stays as it was; the result is the byte-exact target
  // for the journal's own append.
  const std::string copy = "reference.d";
  WriteFile(copy, FileBytes(file));
  TDunorTable t("tOper");
  OpenTable(t, copy);
  for (const LineValues& line : lines) AppendLine(t, line);
  t.SaveToFile(copy);
  return FileBytes(copy);
}

std::string OpenError(TDunorTable& table, const std::function<void()>& open) {
  try {
    open();
  } catch (const EDatabaseError& e) {
    return e.what();
  }
  return "(no error)";
}

// Returns the scanner's verdict on the file; the first append test requires it before expecting
// CopiedBytes.
bool InWriterForm(const std::string& file) {
  dunor::TableFileScan scan;
  return dunor::ScanTableFile(file, 0, scan);
}

class SalesJournalTest : public ::testing::Test {
 protected:
  // The 300 earlier lines go through an ordinary open, append and save, so oper.d starts in the
  // form such a save writes. oper itself only gets a table name, and each test opens it through
  // the journal.
  void SetUp() override {
    EmptyTableFile("oper.d");
    oper.SetTableName("oper.d");
    // A journal of earlier shifts.
    TDunorTable t("tOper");
    OpenTable(t, "oper.d");
    for (const LineValues& line : Lines(0, 300)) AppendLine(t, line);
    t.SaveToFile("oper.d");
  }

  rtl::ScopedFormatSettings russian{rtl::RussianFormatSettings()};
  CafeFolder cafe;
  TDunorTable oper{"tOper"};
  // Declared after oper so that oper is already built when the journal is constructed on it.
  SalesJournal journal{oper};
};

}  // namespace

// Open loads the field list but no line: the table holds 0 records while the journal counts the
// 300 in the file.
TEST_F(SalesJournalTest, OpeningReadsTheFieldsButNoLine) {
  journal.Open();
  EXPECT_EQ(oper.FieldCount(), 11);  // the ten of an order line and the shift's number
  EXPECT_EQ(oper.RecordCount(), 0);
  EXPECT_EQ(journal.RecordCount(), 300);
}

// The journal's own append must match load, append and save byte for byte, done by copying bytes.
// The table stays empty, and a second append lands behind the first.
TEST_F(SalesJournalTest, AppendingGivesWhatLoadingAppendingAndSavingGives) {
  ASSERT_TRUE(InWriterForm("oper.d"));
  journal.Open();
  const std::vector<LineValues> shift = Lines(300, 40);
  const std::string expected = Reference("oper.d", shift);
  journal.Append(shift, "");
  EXPECT_EQ(journal.LastWrite(), SalesJournal::Way::CopiedBytes);
  EXPECT_EQ(FileBytes("oper.d"), expected);
  EXPECT_EQ(journal.RecordCount(), 340);
  EXPECT_EQ(oper.RecordCount(), 0);
  // And again: the next shift goes behind this one.
  const std::string next = Reference("oper.d", Lines(340, 1));
  journal.Append(Lines(340, 1), "");
  EXPECT_EQ(FileBytes("oper.d"), next);
}

TEST_F(SalesJournalTest, AnyOtherFileIsReadAndSavedWholeAndGivesTheSame) {
  const std::string original = FileBytes("oper.d");
  TDunorTable withNotes("tOper");
  OpenTable(withNotes, "oper.d");
  withNotes.Cursor()->Notes = "notes";
  withNotes.SaveToFile("notes.d");
  // One line, `stol` 5 written in one byte instead of four.
  {
    TDunorTable one("tOper");
    OpenTable(one, "oper.d");
    one.EmptyTable();
    LineValues line = Line(5);
    AppendLine(one, line);
    one.SaveToFile("one.d");
    std::string bytes = FileBytes("one.d");
    dunor::TableFileScan scan;
    ASSERT_TRUE(dunor::ScanTableFile("one.d", 1, scan));
    // The record map starts where the scanner says, with one width byte per field.
    const size_t map = static_cast<size_t>(scan.RecordsStart);
    ASSERT_EQ(bytes[map + 2], 4);  // stol is the third field
    // After the map (a byte a field), the date's four bytes, the time's
    // length and text.
    const size_t fields = static_cast<size_t>(one.FieldCount());
    // Traced for Line(5): 11 fields, the date's 4 bytes, the time's 4-byte length and its 8-byte
    // text "15:00:05" put stol at map + 27.
    const size_t stol = map + fields + 4 + 4 + static_cast<uint8_t>(bytes[map + fields + 4]);
    ASSERT_EQ(bytes.substr(stol, 4), std::string("\x05\0\0\0", 4));
    // Setting the width byte to 1 and dropping the three zero bytes keeps the value 5 in a single
    // byte.
    bytes[map + 2] = 1;
    bytes.erase(stol + 1, 3);
    WriteFile("short.d", bytes);
  }
  const struct {
    const char* what;
    std::string bytes;
    SalesJournal::Way way;
  } cases[] = {
      // Dropped by a save as well: the bytes before them are still copied.
      {"bytes after the last line", original + std::string("\x01\x02\x03", 3), SalesJournal::Way::CopiedBytes},
      {"notes", FileBytes("notes.d"), SalesJournal::Way::SavedWhole},
      {"a number shorter than its slot", FileBytes("short.d"), SalesJournal::Way::SavedWhole},
  };
  // Each case replaces oper.d, then opens, checks and appends three lines with a fresh table and
  // journal. The expectation is built from the same bytes before the append, and LastWrite tells
  // which way was taken.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("oper.d", c.bytes);
    TDunorTable table("tOper");
    table.SetTableName("oper.d");
    SalesJournal j(table);
    j.Open();
    j.Check("");
    const std::string expected = Reference("oper.d", Lines(0, 3));
    j.Append(Lines(0, 3), "");
    EXPECT_EQ(j.LastWrite(), c.way);
    EXPECT_EQ(FileBytes("oper.d"), expected);
  }
}

// Open must fail with exactly the text that a whole-table Open gives on the same file; an empty
// byte string leaves the file removed.
TEST_F(SalesJournalTest, AMissingFileOrADamagedHeaderFailsAtOpenAsAWholeOpenWould) {
  const std::string original = FileBytes("oper.d");
  const struct {
    const char* what;
    std::string bytes;  // empty: no file
  } cases[] = {
      {"no file", ""},
      {"cut inside the header", original.substr(0, 11)},
      {"cut inside the field descriptions", original.substr(0, 40)},
      {"an unknown kind", original.substr(0, 4) + "Q" + original.substr(5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("oper.d");
    if (!c.bytes.empty()) WriteFile("oper.d", c.bytes);
    TDunorTable whole("tOper");
    whole.SetTableName("oper.d");
    const std::string expected = OpenError(whole, [&] { whole.Open(); });
    ASSERT_NE(expected, "(no error)");
    TDunorTable table("tOper");
    table.SetTableName("oper.d");
    SalesJournal j(table);
    EXPECT_EQ(OpenError(table, [&] { j.Open(); }), expected);
  }
}

// Cutting 7 bytes off the end damages only the lines, so Open passes and Check reports the
// reader's own message. Append refuses with ESaveFailed, adds the file name and the caller's
// closing sentence, and leaves the file as it was.
TEST_F(SalesJournalTest, DamageAmongTheLinesIsFoundByTheCheckWithTheReadersMessage) {
  const std::string original = FileBytes("oper.d");
  WriteFile("oper.d", original.substr(0, original.size() - 7));
  journal.Open();
  TDunorTable whole("tOper");
  whole.SetTableName("oper.d");
  const std::string expected = OpenError(whole, [&] { whole.Open(); });
  EXPECT_EQ(expected, "tOper: Error opening table: Unexpected end of buffer");
  EXPECT_EQ(OpenError(oper, [&] { journal.Check(""); }), expected);
  try {
    journal.Append(Lines(0, 1), "Смена не закрыта.");
    FAIL() << "appended to a damaged journal";
  } catch (const ESaveFailed& e) {
    EXPECT_EQ(std::string(e.what()),
              "Не удалось сохранить файл «oper.d»: Error opening table: Unexpected end of buffer.\nСмена не закрыта.");
  }
  EXPECT_EQ(FileBytes("oper.d"), original.substr(0, original.size() - 7));
}

// Rewind(300) drops the five appended lines, so the next append equals appending to the file as it
// was before them, and it still copies bytes.
TEST_F(SalesJournalTest, ARewindDropsWhatWasAppendedAfterIt) {
  journal.Open();
  const std::string before = FileBytes("oper.d");
  journal.Append(Lines(300, 5), "");
  journal.Rewind(300);
  EXPECT_EQ(journal.RecordCount(), 300);
  WriteFile("expected.d", before);
  const std::string expected = Reference("expected.d", Lines(400, 2));
  journal.Append(Lines(400, 2), "");
  EXPECT_EQ(journal.LastWrite(), SalesJournal::Way::CopiedBytes);
  EXPECT_EQ(FileBytes("oper.d"), expected);
}

// The same holds when notes force the whole file to be read and saved.
TEST_F(SalesJournalTest, ARewindAlsoHoldsForAFileReadWhole) {
  {
    // Notes keep the file out of the writer's form, whoever saves it.
    TDunorTable withNotes("tOper");
    OpenTable(withNotes, "oper.d");
    withNotes.Cursor()->Notes = "notes";
    withNotes.SaveToFile("oper.d");
  }
  journal.Open();
  const std::string before = FileBytes("oper.d");
  journal.Append(Lines(300, 5), "");
  EXPECT_EQ(journal.LastWrite(), SalesJournal::Way::SavedWhole);
  journal.Rewind(300);
  WriteFile("expected.d", before);
  const std::string expected = Reference("expected.d", Lines(400, 2));
  journal.Append(Lines(400, 2), "");
  EXPECT_EQ(journal.LastWrite(), SalesJournal::Way::SavedWhole);
  EXPECT_EQ(FileBytes("oper.d"), expected);
}

// A failed append leaves both counts as they were, and a retry gives the same file as if the
// failure had not happened.
TEST_F(SalesJournalTest, AFailedWriteChangesNothing) {
  journal.Open();
  {
    UnwritableFile locked("oper.d");
    EXPECT_THROW(journal.Append(Lines(300, 5), ""), ESaveFailed);
  }
  EXPECT_EQ(journal.RecordCount(), 300);
  EXPECT_EQ(oper.RecordCount(), 0);
  const std::string expected = Reference("oper.d", Lines(300, 5));
  journal.Append(Lines(300, 5), "");
  EXPECT_EQ(FileBytes("oper.d"), expected);
}

// After the other process appends three lines, Check and Append both refuse: each names oper.d,
// ends with the caller's sentence, and leaves the other process's file and the station's counts
// alone. A journal opened afresh sees 303 lines and grows to 308.
TEST_F(SalesJournalTest, AJournalAnotherProgramReplacedIsNeitherCheckedNorAppendedTo) {
  journal.Open();
  // A second station on this folder closes its shift into the same journal.
  ASSERT_TRUE(InAnotherProcess([] {
    TDunorTable table("tOper");
    table.SetTableName("oper.d");
    SalesJournal other(table);
    other.Open();
    other.Append(Lines(500, 3), "");
  }));
  const std::string theirs = FileBytes("oper.d");
  const std::string refusal =
      "Файл «oper.d» не сохранён: пока программа работала, его заменила другая программа. Чтобы не стереть её "
      "данные, файл оставлен как есть.\nСмена не закрыта.\n"
      "Закройте программу и запустите её снова: она прочитает файл заново. Затем повторите.";
  for (const auto& step : std::vector<std::function<void()>>{
           [&] { journal.Check("Смена не закрыта."); }, [&] { journal.Append(Lines(300, 5), "Смена не закрыта."); }}) {
    try {
      step();
      ADD_FAILURE() << "no refusal";
    } catch (const ESaveFailed& e) {
      EXPECT_EQ(e.File(), "oper.d");
      EXPECT_EQ(std::string(e.what()), refusal);
    }
  }
  EXPECT_EQ(FileBytes("oper.d"), theirs);
  EXPECT_EQ(journal.RecordCount(), 300);
  EXPECT_EQ(oper.RecordCount(), 0);
  // Started again, the station reads their lines and appends behind them.
  TDunorTable again("tOper");
  again.SetTableName("oper.d");
  SalesJournal restarted(again);
  restarted.Open();
  EXPECT_EQ(restarted.RecordCount(), 303);
  restarted.Append(Lines(300, 5), "");
  EXPECT_EQ(restarted.RecordCount(), 308);
}
