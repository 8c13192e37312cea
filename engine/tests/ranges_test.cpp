/*
 * Tests TDunorTable searching, ranges, master-detail links, BLOB streams and clones on small
 * tables built in each test. The RangesTest fixture opens an in-memory table of four fields; Add
 * appends a record, and Column walks the visible records from the first to the end, so its text
 * shows whatever range or master filter is in force. Locate and Lookup are checked for where they
 * leave the cursor, and ranges and master links for which records stay visible and which values a
 * new record receives. BLOB cases write through the stream that CreateBlobStream returns and check
 * what the field holds after Post.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DunorTbl.h"
#include "db/DataSource.h"
#include "test_util.h"

namespace {

// An in-memory table: n Integer, m Integer, s String(40), b BLOB.
class RangesTest : public ::testing::Test {
 protected:
  // The field definitions must be added before Open, and their order is the order of values in
  // AppendRecord.
  void SetUp() override {
    t.FieldDefs.Add("n", ftInteger);
    t.FieldDefs.Add("m", ftInteger);
    t.FieldDefs.Add("s", ftString, 40);
    t.FieldDefs.Add("b", ftBlob);
    t.Open();
  }
  // Gives values only for n, m and s, so b is never set by Add.
  void Add(int n, int m, const std::string& s) {
    t.AppendRecord({TFieldValue::OfInt(n), TFieldValue::OfInt(m), TFieldValue::OfText(s)});
  }
  // Leaves the cursor at the end; each value is followed by a space, e.g. "1 2 3 ".
  std::string Column(const char* field) {
    std::string out;
    for (t.First(); !t.Eof(); t.Next()) out += t.FieldByName(field)->AsString() + " ";
    return out;
  }
  // The name "tLines" is the prefix of this table's error messages, as in "tLines: Circular data
  // link".
  TDunorTable t{"tLines"};
};

}  // namespace

TEST_F(RangesTest, LocateScansWithOptions) {
  Add(1, 0, "120");
  Add(2, 0, "12");
  Add(3, 0, "1234");
  Add(4, 0, "Ivanov");
  struct Case {
    const char* field;
    TVariant value;
    TLocateOptions options;
    int recNo;
  };
  // recNo 0 means no match. A partial "12" finds "120" at record 1 before "12" itself; an empty
  // partial key matches nothing; case only matters without loCaseInsensitive; an integer key can
  // also be given inside an array variant.
  const Case cases[] = {
      {"s", "12", loPartialKey, 1},
      {"s", "", loPartialKey, 0},
      {"s", "12", 0, 2},
      {"s", "IVANOV", loCaseInsensitive, 4},
      {"s", "IVANOV", 0, 0},
      {"s", "ivan", loCaseInsensitive | loPartialKey, 4},
      {"n", TVariant{3}, loPartialKey, 3},
      {"n", TVariant({TVariant(2)}), loPartialKey, 2},
      {"n", TVariant(7), loPartialKey, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value.Text() + " options " + std::to_string(c.options));
    // Starting from the last record makes a hit show as a move, and a miss show as staying on
    // record 4.
    t.Last();
    const bool found = t.Locate(c.field, c.value, c.options);
    EXPECT_EQ(found, c.recNo > 0);
    EXPECT_EQ(t.RecNo(), c.recNo > 0 ? c.recNo : 4);  // not found: stays put
  }
}

TEST_F(RangesTest, KeySearchFindsTheFirstOfEqualKeysBinaryOrNot) {
  // n is 5, 3, 1, 3, 3 and m is n * 10, so three records share the key 3.
  for (int n : {5, 3, 1, 3, 3}) Add(n, n * 10, "x" + std::to_string(n));
  t.Edit();
  // Changes m of the current record only, which puts that 3 in a different place in the "n;m"
  // order.
  t.FieldByName("m")->SetAsInteger(99);  // marks one of the 3s apart
  t.Post();
  // No index, then an index on n alone, then on n and m; in every case Locate must land on the
  // first record with n = 3 in view order.
  for (const char* index : {"", "n", "n;m"}) {
    SCOPED_TRACE(index);
    t.SetIndexFieldNames(index);
    t.Last();
    ASSERT_TRUE(t.Locate("n", TVariant(3), 0));
    // The first 3 in view order, as the scan would find it.
    int firstThree = 0;
    // Finds the expected record by walking the view; RecNo counts from 1, hence row + 1.
    for (int row = 0; row < t.ViewCount(); ++row) {
      if (t.RowValue(row, *t.FieldByName("n")).Int == 3) {
        firstThree = row + 1;
        break;
      }
    }
    EXPECT_EQ(t.RecNo(), firstThree);
    EXPECT_FALSE(t.Locate("n", TVariant(4), 0));
  }
}

TEST_F(RangesTest, LookupDoesNotMove) {
  Add(1, 10, "one");
  Add(2, 20, "two");
  t.First();
  int scrolls = 0;
  // Counts scroll events, so any cursor move made inside Lookup would show up.
  t.AfterScroll = [&](TDataSet&) { ++scrolls; };
  EXPECT_EQ(t.Lookup("n", TVariant(2), "s"), TVariant("two"));
  // Several result fields separated by ";" come back as an array variant, with the integer m as an
  // int64.
  EXPECT_EQ(t.Lookup("n", TVariant(2), "s;m"), TVariant::Array({TVariant("two"), TVariant(int64_t{20})}));
  // A key that is not found gives a null variant.
  EXPECT_TRUE(t.Lookup("n", TVariant(9), "s").IsNull());
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_EQ(scrolls, 0);
}

TEST_F(RangesTest, RangesAreInclusiveAndPartial) {
  // n runs from 0 to 4 and m from 7 down to 3, so each value of n has its own m.
  for (int n : {0, 1, 2, 3, 4}) Add(n, 7 - n, "r");
  t.SetRangeFieldNames("n");
  // Each bound lists one value per range field, each ending in a tab; both bounds are inclusive,
  // so 1 and 3 are shown.
  t.SetRange("1\t", "3\t");
  EXPECT_EQ(Column("n"), "1 2 3 ");
  // With an empty start value the record with n = 0 is still shown.
  t.SetRange("", "3\t");
  EXPECT_EQ(Column("n"), "0 1 2 3 ");
  t.CancelRange();
  EXPECT_EQ(Column("n"), "0 1 2 3 4 ");
  // Two range fields; the first value empty: that field stays zero.
  t.SetRangeFieldNames("n;m");
  // n is given as empty, so it is 0, and m as 7: the only record with n 0 and m 7 is the first.
  t.SetRange("\t7\t", "\t7\t");
  EXPECT_EQ(Column("n"), "0 ");
}

TEST_F(RangesTest, ABadRangeListLeavesTheOldOne) {
  for (int n : {1, 2, 3}) Add(n, 0, "r");
  t.SetRangeFieldNames("n");
  // A BLOB field cannot be a range field; the error carries the table name, and the earlier list
  // is kept.
  EXPECT_EQ(ErrorText([&] { t.SetRangeFieldNames("b"); }),
            "tLines: There are calc or BLOB fields in list of key fields");
  EXPECT_EQ(t.RangeFieldNames(), "n");
  t.SetRange("2\t", "2\t");
  EXPECT_EQ(Column("n"), "2 ");
}

TEST_F(RangesTest, ApplyRangePostsAModifiedRecordFirst) {
  Add(1, 0, "a");
  t.SetRangeFieldNames("n");
  t.Edit();
  t.FieldByName("s")->SetAsString("changed");
  // Setting a range while editing posts the edit first: the table is back in browse mode and the
  // new text is kept.
  t.SetRange("1\t", "1\t");
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(t.FieldByName("s")->AsString(), "changed");
}

TEST_F(RangesTest, RangesNeedAnOpenTable) {
  TDunorTable closed("tClosed");
  // ApplyRange and CancelRange both refuse to run on a closed table.
  EXPECT_EQ(ErrorText([&] { closed.ApplyRange(); }), "tClosed: Cannot do this operation on closed dataset");
  EXPECT_EQ(ErrorText([&] { closed.CancelRange(); }), "tClosed: Cannot do this operation on closed dataset");
}

TEST_F(RangesTest, DetailFollowsItsMaster) {
  TDunorTable orders("tOrders");
  orders.FieldDefs.Add("num", ftInteger);
  orders.Open();
  for (int n : {1, 2}) orders.AppendRecord({TFieldValue::OfInt(n)});
  // Five detail lines, where n is the order number and m the item, added in this order.
  for (auto [order, item] : {std::pair{1, 11}, {2, 21}, {1, 12}, {2, 22}, {3, 31}}) Add(order, item, "line");
  TDataSource source(&orders);
  t.SetRangeFieldNames("n");
  // Range fields first, then the master source, then the master fields that supply the range
  // values.
  t.SetMasterSource(&source);
  t.SetMasterFields("num");
  orders.First();
  // With the master on order 1, the detail shows only its items, in the order they were added.
  EXPECT_EQ(Column("m"), "11 12 ");
  orders.Next();
  EXPECT_EQ(Column("m"), "21 22 ");
  // A new detail record takes the master's current key in its range field.
  t.Append();
  EXPECT_EQ(t.FieldByName("n")->AsInteger(), 2);  // the master's key
  t.Cancel();
  orders.Close();
  // Closing the master lifts the filter, and all lines appear in the order they were added.
  EXPECT_EQ(Column("m"), "11 21 12 22 31 ");
  // A closed master has no values to give: a new line starts without them.
  t.Append();
  EXPECT_EQ(t.FieldByName("n")->AsInteger(), 0);
  t.FieldByName("m")->SetAsInteger(41);
  t.Post();
  EXPECT_EQ(Column("m"), "11 21 12 22 31 41 ");
}

// However the master went away, the detail shows all its records and a new
// one leaves its range fields null (types whose zero reads as null; an
// Integer zero is a value), while the other fields still take their defaults.
TEST(MasterDetailTest, ANewDetailRecordOfAClosedMasterHasNullRangeFields) {
  // The ways of ending the link between detail and master that are tested here.
  enum Way {
    kMasterClosed,
    kMasterClosedBeforeLinking,
    kClosedWhileControlsDisabled,
    kClosedAndControlsEnabled,
    kSourceDataSetCleared,
    kSourceCleared,
    kMasterFieldsCleared,
  };
  struct Case {
    TFieldType detailType;
    int size;
    TFieldType masterType;
    TFieldValue masterValue;
    TFieldValue detailValue;  // the same key in the detail's type
  };
  // The detail key types are Largeint, Date and String; the last case has an Integer master and a
  // String detail, where the key 7 appears as the text "7".
  const Case cases[] = {
      {ftLargeint, 0, ftInteger, TFieldValue::OfInt(7), TFieldValue::OfInt(7)},
      {ftLargeint, 0, ftLargeint, TFieldValue::OfInt(7), TFieldValue::OfInt(7)},
      {ftDate, 0, ftDate, TFieldValue::OfInt(738000), TFieldValue::OfInt(738000)},
      {ftString, 10, ftString, TFieldValue::OfText("k7"), TFieldValue::OfText("k7")},
      {ftString, 10, ftInteger, TFieldValue::OfInt(7), TFieldValue::OfText("7")},
  };
  for (const Case& c : cases) {
    for (Way way : {kMasterClosed, kMasterClosedBeforeLinking, kClosedWhileControlsDisabled, kClosedAndControlsEnabled,
                    kSourceDataSetCleared, kSourceCleared, kMasterFieldsCleared}) {
      SCOPED_TRACE("detail type " + std::to_string(c.detailType) + ", master type " + std::to_string(c.masterType) +
                   ", way " + std::to_string(way));
      TDunorTable orders("tOrders");
      // A String master key needs a size; the other types take 0.
      orders.FieldDefs.Add("num", c.masterType, c.masterType == ftString ? 10 : 0);
      orders.Open();
      orders.AppendRecord({c.masterValue});
      TDunorTable lines("tDetail");
      lines.FieldDefs.Add("n", c.detailType, c.size);
      lines.FieldDefs.Add("s", ftString, 10);
      lines.Open();
      lines.AppendRecord({c.detailValue});
      // A second detail record whose key is null and which has text in s, so it falls outside the
      // master's range.
      lines.AppendRecord({TFieldValue::Null(), TFieldValue::OfText("other")});
      TDataSource source(&orders);
      if (way == kMasterClosedBeforeLinking) orders.Close();
      lines.SetRangeFieldNames("n");
      lines.SetMasterSource(&source);
      lines.SetMasterFields("num");
      lines.FieldByName("s")->DefaultExpression = "new";
      // While the master is open only the matching record shows; a master closed before the link
      // is made filters nothing, so both show.
      ASSERT_EQ(lines.RecordCount(), way == kMasterClosedBeforeLinking ? 2 : 1);
      switch (way) {
        case kMasterClosed: orders.Close(); break;
        case kMasterClosedBeforeLinking: break;
        case kClosedWhileControlsDisabled:
          orders.DisableControls();
          orders.Close();
          break;
        case kClosedAndControlsEnabled:
          orders.DisableControls();
          orders.Close();
          orders.EnableControls();
          break;
        case kSourceDataSetCleared: source.SetDataSet(nullptr); break;
        case kSourceCleared: lines.SetMasterSource(nullptr); break;
        case kMasterFieldsCleared: lines.SetMasterFields(""); break;
      }
      // Every way of ending the link shows both detail records again.
      EXPECT_EQ(lines.RecordCount(), 2);
      lines.Append();
      // The key stays null after Append, while the default expression still fills s.
      EXPECT_TRUE(lines.FieldByName("n")->IsNull()) << lines.FieldByName("n")->AsString();
      EXPECT_EQ(lines.FieldByName("s")->AsString(), "new");
      lines.Post();
      EXPECT_TRUE(lines.FieldByName("n")->IsNull()) << lines.FieldByName("n")->AsString();
      EXPECT_EQ(lines.RecordCount(), 3);
    }
  }
}

TEST_F(RangesTest, MasterSourceChecks) {
  // A data source over the table itself cannot be its master.
  TDataSource own(&t);
  EXPECT_EQ(ErrorText([&] { t.SetMasterSource(&own); }), "tLines: Circular data link");
  struct Plain : TDunorTable {};
  TDunorTable other("tOther");
  other.FieldDefs.Add("n", ftInteger);
  // other is linked to t as its master, so making other the master of t would close a loop.
  TDataSource back(&t);
  other.SetMasterSource(&back);
  TDataSource toOther(&other);
  EXPECT_EQ(ErrorText([&] { t.SetMasterSource(&toOther); }), "tLines: Circular data link");
  // After the refused links t has no master at all.
  EXPECT_EQ(t.MasterSource(), nullptr);
}

TEST_F(RangesTest, BlobStreams) {
  Add(1, 0, "a");
  t.First();
  // A write stream needs the record in edit or insert mode.
  EXPECT_EQ(ErrorText([&] { t.CreateBlobStream(t.FieldByName("b"), bmWrite); }),
            "tLines: Table is not in edit or insert mode");
  t.Edit();
  {
    // The stream is destroyed at the closing brace, before Post, and the read afterwards shows the
    // three bytes were kept.
    auto w = t.CreateBlobStream(t.FieldByName("b"), bmWrite);
    w->Write("\x01\x02\x03", 3);
  }
  t.Post();
  {
    auto r = t.CreateBlobStream(t.FieldByName("b"), bmRead);
    ASSERT_EQ(r->Size(), 3);
    EXPECT_EQ(r->Memory()[2], 3);
  }
  t.Edit();
  { auto w = t.CreateBlobStream(t.FieldByName("b"), bmWrite); }
  t.Post();
  EXPECT_TRUE(t.FieldByName("b")->IsNull());
  t.FieldByName("b")->ReadOnly = true;
  t.Edit();
  // A read-only field refuses a read-write stream even in edit mode.
  EXPECT_EQ(ErrorText([&] { t.CreateBlobStream(t.FieldByName("b"), bmReadWrite); }), "tLines: Field 'b' is read only!");
  t.Cancel();
}

TEST_F(RangesTest, EveryWayOfWritingABlobStreamIsStored) {
  // Each case writes through the plain memory stream the caller may hold.
  struct Case {
    const char* name;
    std::function<void(rtl::TMemoryStream&)> write;
    const char* stored;  // null: the field reads null
  };
  // Each case starts from "abc" opened read-write: writing "xy" at the start replaces two bytes;
  // writing at position 3 extends the value; SetSize cuts it; Clear makes it null; and writing
  // nothing keeps it.
  const Case cases[] = {
      {"Write", [](rtl::TMemoryStream& s) { s.Write("xy", 2); }, "xyc"},
      {"WriteValue at the end",
       [](rtl::TMemoryStream& s) {
         s.SetPosition(3);
         s.WriteValue<char>('d');
       },
       "abcd"},
      {"SetSize shorter", [](rtl::TMemoryStream& s) { s.SetSize(1); }, "a"},
      {"Clear", [](rtl::TMemoryStream& s) { s.Clear(); }, nullptr},
      {"nothing written", [](rtl::TMemoryStream&) {}, "abc"},
  };
  Add(1, 0, "a");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is freed either as itself or through a pointer to its base class, and both must
    // store the same value.
    for (bool freedThroughTheBase : {false, true}) {
      SCOPED_TRACE(freedThroughTheBase ? "freed through the base" : "freed as itself");
      t.First();
      t.Edit();
      t.FieldByName("b")->SetAsString("abc");
      std::unique_ptr<TDunorBlobStream> stream = t.CreateBlobStream(t.FieldByName("b"), bmReadWrite);
      c.write(*stream);
      if (freedThroughTheBase)
        std::unique_ptr<rtl::TMemoryStream>(stream.release()).reset();
      else
        stream.reset();
      t.Post();
      if (c.stored)
        EXPECT_EQ(t.FieldByName("b")->AsString(), c.stored);
      else
        EXPECT_TRUE(t.FieldByName("b")->IsNull());
    }
  }
}

TEST(ClonesWriteTest, AClonesChangesReachTheSourcesFileAndView) {
  // The table file is written into a scratch folder that exists only for this test.
  const ScratchFolder dir("clones");
  const std::string file = (dir / "zal.d").string();
  {
    TDunorTable maker;
    maker.FieldDefs.Add("n", ftInteger);
    maker.Open();
    maker.AppendRecord({TFieldValue::OfInt(1)});
    // Saves a table with one record to the file that source opens next.
    maker.SaveToFile(file);
  }
  TDunorTable source("tSource"), clone("tClone");
  source.SetTableName(file);
  source.Open();
  // The clone is tied to the source before it is opened.
  clone.SetCloneDS(&source);
  clone.Open();
  clone.AppendRecord({TFieldValue::OfInt(2)});
  // The clone's new record is not yet seen by the source.
  EXPECT_EQ(source.RecordCount(), 1);
  clone.FlushChanges();  // writes the source's file and shows the source the new record
  EXPECT_EQ(source.RecordCount(), 2);
  TDunorTable back;
  back.SetTableName(file);
  back.Open();
  // A third table that reopens the file sees both records, so the file was written.
  EXPECT_EQ(back.RecordCount(), 2);
  // Emptying through one empties what every sharer shows.
  source.EmptyTable();
  // Emptying the source also empties what the clone shows and leaves it at the end.
  EXPECT_EQ(clone.RecordCount(), 0);
  EXPECT_TRUE(clone.Eof());
  clone.Close();
}
