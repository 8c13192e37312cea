// Table files worked on without their records in memory (DunorFile.h): a
// table opened on the header alone, the check of a file's records, and the
// append that copies the old records as bytes.
#include <gtest/gtest.h>

#include <cerrno>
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
