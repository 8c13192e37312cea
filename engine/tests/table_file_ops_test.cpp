// Table files worked on without their records in memory (DunorFile.h): a
// table opened on the header alone, the check of a file's records, and the
// append that copies the old records as bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DunorFile.h"
#include "DunorFileFault.h"
#include "DunorTbl.h"
#include "test_util.h"

namespace {

std::string FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// A journal-like table: n Integer, s String(20).
class TableFileOpsTest : public ::testing::Test {
 protected:
  void DefineFields(TDunorTable& t) {
    t.FieldDefs.Add("n", ftInteger);
    t.FieldDefs.Add("s", ftString, 20);
  }
  // A file of `count` records 1..count, saved by the table; with a password
  // it is protected.
  void MakeFile(const std::string& file, int count, const std::string& password = {}) {
    TDunorTable t("tMake");
    DefineFields(t);
    if (!password.empty()) t.SetPassword(password);
    t.Open();
    for (int i = 1; i <= count; ++i) Add(t, i);
    t.SaveToFile(file);
    // Out of the session's known passwords again, which other tests share.
    if (!password.empty()) t.SetPassword("");
  }
  static void Add(TDunorTable& t, int i) {
    t.AppendRecord({TFieldValue::OfInt(i), TFieldValue::OfText("line " + std::to_string(i))});
  }
  // What reading the file, keeping its first `keep` records, adding `added`
  // and saving gives.
  std::string Reference(const std::string& file, int keep, const std::vector<int>& added) {
    const std::string copy = Path("reference.d");
    WriteBytes(copy, FileBytes(file));
    TDunorTable t("tRef");
    t.SetTableName(copy);
    t.Open();
    while (t.RecordCount() > keep) {
      t.Last();
      t.Delete();
    }
    for (int i : added) Add(t, i);
    t.SaveToFile(copy);
    return FileBytes(copy);
  }
  // An empty table with the files' fields, holding `added`.
  void Lines(const std::vector<int>& added) {
    if (!lines.Active()) {
      DefineFields(lines);
      lines.Open();
    }
    lines.EmptyTable();
    for (int i : added) Add(lines, i);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  ScratchFolder dir{"table_file_ops"};
  TDunorTable lines{"tLines"};
};

}  // namespace

TEST_F(TableFileOpsTest, AHeaderOpenGivesTheFieldsAndTheCountButNoRecord) {
  const std::string file = Path("oper.d");
  MakeFile(file, 3);
  TDunorTable t("tOper");
  t.SetTableName(file);
  rtl::FileIdentity identity;
  EXPECT_EQ(dunor::OpenTableHeader(t, identity), 3);
  EXPECT_EQ(t.FieldCount(), 2);
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_EQ(identity, rtl::FileIdentity::OfPath(file));
}

TEST_F(TableFileOpsTest, AHeaderOpenFailsAsOpeningTheWholeFileWould) {
  MakeFile(Path("good.d"), 2);
  const std::string good = FileBytes(Path("good.d"));
  const struct {
    const char* what;
    std::string bytes;  // none: no file
  } cases[] = {
      {"no file", {}},
      {"a file shorter than a header", good.substr(0, 3)},
      {"an unknown kind", good.substr(0, 4) + "X" + good.substr(5)},
      {"a field section cut short", good.substr(0, 20)},
      {"an error image", std::string("\0\0\0\0E", 5) + "The disk was full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = Path("case.d");
    std::filesystem::remove(file);
    if (!c.bytes.empty()) WriteBytes(file, c.bytes);
    TDunorTable whole("tOper");
    whole.SetTableName(file);
    const std::string expected = ErrorText([&] { whole.Open(); });
    ASSERT_NE(expected, "(no error)");
    TDunorTable head("tOper");
    head.SetTableName(file);
    rtl::FileIdentity identity;
    EXPECT_EQ(ErrorText([&] { static_cast<void>(dunor::OpenTableHeader(head, identity)); }), expected);
    EXPECT_FALSE(head.Active());
  }
}

TEST_F(TableFileOpsTest, AnAppendGivesWhatReadingAddingAndSavingGives) {
  const std::string file = Path("oper.d");
  MakeFile(file, 50);
  for (int keep : {50, 20, 0}) {
    SCOPED_TRACE("keeping " + std::to_string(keep));
    const std::vector<int> added = {101, 102, 103};
    const std::string expected = Reference(file, keep, added);
    Lines(added);
    rtl::FileIdentity written;
    std::string error;
    ASSERT_EQ(dunor::AppendInWriterForm(file, keep, *lines.Cursor(), rtl::FileIdentity::OfPath(file), written, error),
              dunor::AppendResult::kAppended)
        << error;
    EXPECT_EQ(FileBytes(file), expected);
    EXPECT_EQ(written, rtl::FileIdentity::OfPath(file));
    dunor::TableFileScan scan;
    ASSERT_TRUE(dunor::ScanTableFile(file, keep + 3, scan));
    EXPECT_EQ(scan.RecordCount, keep + 3);
    EXPECT_TRUE(dunor::EndsWithRecords(file, keep + 3, *lines.Cursor()));
    Lines({101, 103});
    EXPECT_FALSE(dunor::EndsWithRecords(file, keep + 3, *lines.Cursor()));
  }
}

TEST_F(TableFileOpsTest, AnAppendThatCannotCopyBytesWritesNothingAndSaysWhy) {
  const std::string file = Path("oper.d");
  const struct {
    const char* what;
    std::string password;
    int keep;
    bool replaced;
    bool diskFull;
    dunor::AppendResult result;
    std::string error;
  } cases[] = {
      {"a protected file", "ops-secret", 5, false, false, dunor::AppendResult::kNotWriterForm, ""},
      {"fewer records than kept", "", 6, false, false, dunor::AppendResult::kNotWriterForm, ""},
      {"a file another program replaced", "", 5, true, false, dunor::AppendResult::kReplaced,
       DunorConst::FileReplaced(file)},
      {"a full disk", "", 5, false, true, dunor::AppendResult::kFailed, "Cannot write file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFile(file, 5, c.password);
    dunor::TableFileScan scan;
    EXPECT_EQ(dunor::ScanTableFile(file, c.keep, scan), c.result != dunor::AppendResult::kNotWriterForm);
    rtl::FileIdentity expected = rtl::FileIdentity::OfPath(file);
    if (c.replaced) {
      MakeFile(Path("other.d"), 5);
      std::filesystem::rename(Path("other.d"), file);
    }
    const std::string before = FileBytes(file);
    Lines({9});
    rtl::FileIdentity written;
    std::string error;
    dunor::AppendResult result;
    {
      dunor::ScopedFileFault full(c.diskFull ? file : Path("elsewhere.d"), dunor::FileStep::kWrite, ENOSPC);
      result = dunor::AppendInWriterForm(file, c.keep, *lines.Cursor(), expected, written, error);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    EXPECT_EQ(FileBytes(file), before);
  }
}

namespace {

struct stat StatOf(const std::string& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st;
}

}  // namespace

// A journal grows where it is: the same file, its old bytes untouched, the
// new records behind them, and only then the header's count.
TEST_F(TableFileOpsTest, AnAppendGrowsTheFileWhereItIs) {
  const std::string file = Path("oper.d");
  MakeFile(file, 40);
  const std::string expected = Reference(file, 40, {101, 102});
  const ino_t inode = StatOf(file).st_ino;
  Lines({101, 102});
  rtl::FileIdentity written;
  std::string error;
  ASSERT_EQ(dunor::AppendInWriterForm(file, 40, *lines.Cursor(), rtl::FileIdentity::OfPath(file), written, error),
            dunor::AppendResult::kAppended)
      << error;
  EXPECT_EQ(FileBytes(file), expected);
  EXPECT_EQ(StatOf(file).st_ino, inode);
  EXPECT_EQ(written, rtl::FileIdentity::OfPath(file));
}

// A grow cut short leaves bytes behind the last record that the header does
// not count: the file reads as the table it was, and the next append puts
// its records where those bytes were, giving the exact file again. Taking
// records back (the shift's write-back) cuts the file in place too.
TEST_F(TableFileOpsTest, BytesACutShortGrowLeftAreNotReadAndTheNextAppendReplacesThem) {
  const std::string file = Path("oper.d");
  MakeFile(file, 10);
  const std::string expected = Reference(file, 10, {101});
  WriteBytes(file, FileBytes(file) + std::string("\x02\x04\x07\0\0\0 half a record", 20));
  TDunorTable read("tRead");
  read.SetTableName(file);
  read.Open();
  EXPECT_EQ(read.RecordCount(), 10);
  read.Close();
  const ino_t inode = StatOf(file).st_ino;
  for (const std::vector<int>& added : {std::vector<int>{101}, std::vector<int>{}}) {
    SCOPED_TRACE(added.empty() ? "taken back" : "appended");
    Lines(added);
    rtl::FileIdentity written;
    std::string error;
    ASSERT_EQ(dunor::AppendInWriterForm(file, 10, *lines.Cursor(), {}, written, error), dunor::AppendResult::kAppended)
        << error;
    EXPECT_EQ(StatOf(file).st_ino, inode);
  }
  MakeFile(Path("ten.d"), 10);
  EXPECT_EQ(FileBytes(file), FileBytes(Path("ten.d")));
  Lines({101});
  rtl::FileIdentity written;
  std::string error;
  ASSERT_EQ(dunor::AppendInWriterForm(file, 10, *lines.Cursor(), {}, written, error), dunor::AppendResult::kAppended);
  EXPECT_EQ(FileBytes(file), expected);
}

// A failure at any step of a grow or a cut in place leaves the file as it
// was, its size and time too, so that the program that tried still knows
// it as its own and can try again.
TEST_F(TableFileOpsTest, AnAppendThatFailsAtAnyStepLeavesTheFileAndItsIdentity) {
  const std::string file = Path("oper.d");
  const struct {
    const char* what;
    dunor::FileStep step;
    int nth;  // which call of that step fails
    int err;
  } cases[] = {
      {"writing the records", dunor::FileStep::kWrite, 1, ENOSPC},
      {"flushing the records", dunor::FileStep::kSync, 1, EIO},
      {"writing the count", dunor::FileStep::kWrite, 2, EIO},
      {"flushing the count", dunor::FileStep::kSync, 2, EIO},
  };
  for (int keep : {20, 15}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (keep == 20 ? ", appending" : ", taking back"));
      if (keep == 15 && c.nth == 2) continue;  // a cut has one write and one flush
      MakeFile(file, 20);
      const std::vector<int> added = keep == 20 ? std::vector<int>{101, 102} : std::vector<int>{};
      const std::string expected = Reference(file, keep, added);
      const std::string before = FileBytes(file);
      const rtl::FileIdentity known = rtl::FileIdentity::OfPath(file);
      Lines(added);
      int calls = 0;
      dunor::ScopedFileFaultHook fault(
          [&](dunor::FileStep step, const std::string&) { return step == c.step && ++calls == c.nth ? c.err : 0; });
      rtl::FileIdentity written;
      std::string error;
      EXPECT_EQ(dunor::AppendInWriterForm(file, keep, *lines.Cursor(), known, written, error),
                dunor::AppendResult::kFailed);
      fault.Remove();
      EXPECT_EQ(error, DunorConst::CannotWriteFile(file, std::strerror(c.err)));
      EXPECT_EQ(FileBytes(file), before);
      EXPECT_EQ(rtl::FileIdentity::OfPath(file), known);
      ASSERT_EQ(dunor::AppendInWriterForm(file, keep, *lines.Cursor(), known, written, error),
                dunor::AppendResult::kAppended)
          << error;
      EXPECT_EQ(FileBytes(file), expected);
    }
  }
}

// A file with a second name is written anew, as every other save writes a
// file: the other name keeps the old table.
TEST_F(TableFileOpsTest, AFileWithASecondNameIsWrittenAnew) {
  const std::string file = Path("oper.d");
  MakeFile(file, 5);
  const std::string before = FileBytes(file);
  const std::string expected = Reference(file, 5, {101});
  std::filesystem::create_hard_link(file, Path("second.d"));
  Lines({101});
  rtl::FileIdentity written;
  std::string error;
  ASSERT_EQ(dunor::AppendInWriterForm(file, 5, *lines.Cursor(), {}, written, error), dunor::AppendResult::kAppended)
      << error;
  EXPECT_EQ(FileBytes(file), expected);
  EXPECT_EQ(FileBytes(Path("second.d")), before);
}

// Reading every record of a long journal once is enough: the file keeps
// what was learnt (an extended attribute) for as long as its size and
// modification time are unchanged, and a later check, even by another
// program, reads only the header. Any write changes them, and the file is
// read through again.
TEST_F(TableFileOpsTest, AFileIsReadThroughOnceUntilItsSizeOrTimeChanges) {
  const std::string file = Path("oper.d");
  MakeFile(file, 30);
  dunor::TableFileScan scan;
  ASSERT_TRUE(dunor::ScanTableFile(file, 30, scan));
  // A record spoilt behind the engine's back, the size and time put back:
  // nothing tells it from the file that was read, and it is not read again.
  std::string bytes = FileBytes(file);
  const struct stat before = StatOf(file);
  bytes[static_cast<size_t>(scan.RecordsStart) + 200] ^= 0x40;
  {
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_TRUE(dunor::ScanTableFile(file, 30, scan));
  // Its time changed: read through, and the spoilt record found.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), nullptr, 0), 0);
  EXPECT_FALSE(dunor::ScanTableFile(file, 30, scan));
}
