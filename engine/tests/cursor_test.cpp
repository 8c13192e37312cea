/*
 * Drives the record cursor directly, without the dataset layer, to check field layout, name
 * lookup, posting, auto-increment numbering, record states, stored sizes, heap accounting and
 * per-type text. SetUp defines the four fields once and allocates one record buffer from the
 * cursor. Add fills id, qty and name in that shared buffer and posts it as a new record, so every
 * test builds its records through the same bytes. Int and Name read values back from a posted
 * record's own Values. Tests that expect no live heap blocks first reset the fixture's buffer.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DunorConst.h"
#include "rtl/cp1251.h"
#include "rtl/format_settings.h"
#include "table/DunorCursor.h"
#include "test_util.h"

namespace {

class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 40-character string takes a 4-byte slot, like the integers, as the layout test shows.
    t.DefineFields(
        {Field("id", dtAutoInc), Field("name", dtString, 40), Field("qty", dtInteger), Field("memo", dtMemo)});
    owned = t.AllocRecordBuffer();
    buf = owned.Data();
  }

  TDunorRecord* Add(std::string_view name, int32_t qty, int32_t id = 0) {
    std::memset(buf + t.FieldByName("id")->Offset, 0, 4);
    // The caller's id is written, but posting a new record replaces it with the cursor's counter.
    std::memcpy(buf + t.FieldByName("id")->Offset, &id, 4);
    std::memcpy(buf + t.FieldByName("qty")->Offset, &qty, 4);
    // An empty name is stored as the null reference, not as an empty block.
    t.SetString(buf, *t.FieldByName("name"), name);
    TDunorRecord* e = nullptr;
    std::string err;
    // A null target makes PostRecord append a new record and hand it back through e. EXPECT rather
    // than ASSERT lets the helper return, so a failed post yields nullptr to the test.
    EXPECT_TRUE(t.PostRecord(buf, nullptr, err, &e)) << err;
    return e;
  }
  int32_t Int(const TDunorRecord* e, const char* field) {
    int32_t v;
    // memcpy reads the 4 bytes at the field's offset without assuming their alignment.
    std::memcpy(&v, e->Values + t.FieldByName(field)->Offset, 4);
    return v;
  }
  std::string Name(const TDunorRecord* e) { return std::string(t.GetString(e->Values, *t.FieldByName("name"))); }

  TDunorCursor t;
  dunor::RecordBuffer owned;  // what the tests write through `buf`
  uint8_t* buf = nullptr;
  std::string err;
};

}  // namespace

// Offsets 0, 4, 8 and 12 give a record size of 20. Fields returns nullptr for -1 and for
// FieldCount, and FieldByName ignores case.
TEST_F(CursorTest, LayoutFollowsTheSlotWidths) {
  EXPECT_EQ(t.FieldCount(), 4);
  EXPECT_EQ(t.Fields(1)->Offset, 4);
  EXPECT_EQ(t.Fields(2)->Offset, 8);
  EXPECT_EQ(t.Fields(3)->Offset, 12);
  EXPECT_EQ(t.RecordSize(), 20);
  EXPECT_EQ(t.Fields(-1), nullptr);
  EXPECT_EQ(t.Fields(t.FieldCount()), nullptr);
  EXPECT_EQ(t.FieldByName("NAME"), t.Fields(1));
  EXPECT_EQ(t.FieldByName("nope"), nullptr);
}

TEST_F(CursorTest, FieldByNameFoldsCyrillic) {
  TDunorCursor c;
  // The name is stored in cp1251, and the lookup still folds its Cyrillic capitals.
  c.DefineFields({Field(rtl::Utf8ToAnsi("Цена"), dtDouble)});
  EXPECT_NE(c.FieldByName(rtl::Utf8ToAnsi("ЦЕНА")), nullptr);
}

// Add passes 77 for a but gets 1, and b gets 2. Re-posting a with 50 keeps 50, and the record
// stays rsInserted because nothing was committed.
TEST_F(CursorTest, NewRecordsAreNumberedByTheCounterOverTheCallersValue) {
  TDunorRecord* a = Add("a", 1, 77);
  TDunorRecord* b = Add("b", 2);
  EXPECT_EQ(Int(a, "id"), 1);
  EXPECT_EQ(Int(b, "id"), 2);
  EXPECT_EQ(a->State, rsInserted);
  // Posting an existing record keeps its number.
  t.CopyValues(a->Values, buf);
  int32_t other = 50;
  std::memcpy(buf + t.FieldByName("id")->Offset, &other, 4);
  ASSERT_TRUE(t.PostRecord(buf, a, err));
  EXPECT_EQ(Int(a, "id"), 50);
  EXPECT_EQ(a->State, rsInserted);
}

TEST_F(CursorTest, AutoIncRecountSortsAndContinuesAfterTheLargest) {
  for (int id : {3, 9, 5}) {
    TDunorRecord* e = Add("x", 0);
    // The ids are written straight into Values, bypassing the counter, in the order 3, 9, 5.
    std::memcpy(e->Values + t.FieldByName("id")->Offset, &id, 4);
  }
  // With 0, the records come back sorted by id and the next Add gets 10. With 100, the counter
  // reads 100.
  t.RecomputeAutoInc(0);
  EXPECT_EQ(Int(t.Records(0), "id"), 3);
  EXPECT_EQ(Int(t.Records(1), "id"), 5);
  EXPECT_EQ(Int(t.Records(2), "id"), 9);
  EXPECT_EQ(Int(Add("y", 0), "id"), 10);
  t.RecomputeAutoInc(100);
  EXPECT_EQ(t.AutoIncCounter, 100);
}

// The null reference covers both the scratch buffer and the posted copy.
TEST_F(CursorTest, EmptyStringCopiesAsNullReference) {
  t.SetString(buf, *t.FieldByName("name"), "");
  EXPECT_TRUE(t.IsNullRef(buf, *t.FieldByName("name")));
  TDunorRecord* e = Add("", 0);
  EXPECT_TRUE(t.IsNullRef(e->Values, *t.FieldByName("name")));
}

// A record that was never committed is freed at once: Values and Data go to nullptr and the
// handler gets the Data pointer. The entry still counts in RecordCount, and any later delete or
// post on it fails with SRecordDeleted.
TEST_F(CursorTest, DeletingAnInsertedRecordReleasesItAtOnce) {
  std::vector<void*> released;
  t.OnDestroyRecordData = [&](void** data) { released.push_back(*data); };
  TDunorRecord* e = Add("tea", 1);
  int marker;
  e->Data = &marker;
  ASSERT_TRUE(t.DeleteRecord(e, err));
  EXPECT_EQ(e->State, rsRemoved);
  EXPECT_EQ(e->Values, nullptr);
  EXPECT_EQ(e->Data, nullptr);
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(released, std::vector<void*>{&marker});
  EXPECT_FALSE(t.DeleteRecord(e, err));
  EXPECT_EQ(err, DunorConst::SRecordDeleted);
  EXPECT_FALSE(t.PostRecord(buf, e, err));
  EXPECT_EQ(err, DunorConst::SRecordDeleted);
  // The handler captures a local vector, so it is cleared before that vector goes out of scope.
  t.OnDestroyRecordData = nullptr;
}

TEST_F(CursorTest, ForeignEntryIsNotFound) {
  // A record the cursor did not create is rejected by both PostRecord and DeleteRecord.
  TDunorRecord stranger;
  EXPECT_FALSE(t.PostRecord(buf, &stranger, err));
  EXPECT_EQ(err, DunorConst::SRecordNotFound);
  EXPECT_FALSE(t.DeleteRecord(&stranger, err));
  EXPECT_EQ(err, DunorConst::SRecordNotFound);
  EXPECT_FALSE(t.BeginEdit(nullptr));
}

TEST_F(CursorTest, EditDeleteThenCancelAllBringsBackTheOldValues) {
  TDunorRecord* e = Add("tea", 1);
  TDunorRecord* fresh = Add("new", 2);
  // After CommitAll both records are rsUnchanged, so BeginEdit starts keeping old values.
  t.CommitAll();
  (void)fresh;
  ASSERT_TRUE(t.BeginEdit(e));
  t.CopyValues(e->Values, buf);
  t.SetString(buf, *t.FieldByName("name"), "coffee");
  ASSERT_TRUE(t.PostRecord(buf, e, err));
  ASSERT_TRUE(t.BeginEdit(e));  // a second edit keeps the first copy
  EXPECT_EQ(e->State, rsModified);
  // Deleting a modified, committed record only marks it rsDeleted. CancelAll then restores "tea",
  // drops OldValues, and removes the record added after the commit.
  ASSERT_TRUE(t.DeleteRecord(e, err));
  EXPECT_EQ(e->State, rsDeleted);
  TDunorRecord* added = Add("gone", 3);
  t.CancelAll();
  EXPECT_EQ(e->State, rsUnchanged);
  EXPECT_EQ(Name(e), "tea");
  EXPECT_EQ(e->OldValues, nullptr);
  EXPECT_EQ(added->State, rsRemoved);
}

TEST_F(CursorTest, CommitAllRemovesDeletedAndForgetsOldValues) {
  TDunorRecord* a = Add("a", 1);
  TDunorRecord* b = Add("b", 2);
  t.CommitAll();
  ASSERT_TRUE(t.BeginEdit(a));
  ASSERT_TRUE(t.DeleteRecord(b, err));
  // Committing an edit that was begun but not posted leaves a unchanged with no old values. The
  // deleted b is released.
  t.CommitAll();
  EXPECT_EQ(a->State, rsUnchanged);
  EXPECT_EQ(a->OldValues, nullptr);
  EXPECT_EQ(b->State, rsRemoved);
  EXPECT_EQ(b->Values, nullptr);
}

TEST_F(CursorTest, RevertOfAnInsertedAndEditedRecordKeepsItAfterCancelAll) {
  TDunorRecord* e = Add("a", 1);
  ASSERT_TRUE(t.BeginEdit(e));
  // The revert turns the inserted record into rsUnchanged, so CancelAll no longer treats it as an
  // insert to remove.
  t.RevertRecord(e);
  EXPECT_EQ(e->State, rsUnchanged);
  t.CancelAll();
  EXPECT_EQ(e->State, rsUnchanged);
  EXPECT_EQ(Name(e), "a");
}

TEST_F(CursorTest, ClearSendsNoticesInReverseOrderAndKeepsThePassword) {
  std::vector<int> order;
  int ids[3] = {0, 1, 2};
  for (int& id : ids) Add("x", 0)->Data = &id;
  t.OnDestroyRecordData = [&](void** data) { order.push_back(*static_cast<int*>(*data)); };
  t.Password = "secret";
  owned.Reset();
  // Clear(true) notifies the three records last to first, as 2, 1, 0. It drops fields and records
  // but leaves Password.
  t.Clear(true);
  EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(t.Password, "secret");
  EXPECT_EQ(t.FieldCount(), 0);
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_EQ(t.Heap().LiveBlocks(), 0u);
}

TEST_F(CursorTest, StoredSizeFollowsEveryPostAndRevert) {
  TDunorRecord* e = Add("Tea", 7);
  // map 4 + id 4 + name 4+3 + qty 4
  EXPECT_EQ(e->StoredSize, 4 + 4 + 7 + 4);
  t.CommitAll();
  ASSERT_TRUE(t.BeginEdit(e));
  t.CopyValues(e->Values, buf);
  t.SetString(buf, *t.FieldByName("name"), "");
  t.SetBlob(buf, *t.FieldByName("memo"), "12345");
  ASSERT_TRUE(t.PostRecord(buf, e, err));
  // Now 4 + 4 + 4 + 9 = 21: the empty name no longer counts, and the five-byte memo counts 4 + 5,
  // following the name's 4 + 3 pattern. The revert brings back the 19 of "Tea".
  EXPECT_EQ(e->StoredSize, 4 + 4 + 4 + 9);
  t.RevertRecord(e);
  EXPECT_EQ(e->StoredSize, 4 + 4 + 7 + 4);
}

TEST_F(CursorTest, ValuesNeverLeakFromTheHeap) {
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 200; ++i) {
      // The names run from 1 to 50 bytes, and every third record is deleted at once. CancelAll
      // then removes the rest, since none were committed.
      TDunorRecord* e = Add(std::string(static_cast<size_t>(i % 50 + 1), 'x'), i);
      if (i % 3 == 0) {
        ASSERT_TRUE(t.DeleteRecord(e, err));
      }
    }
    t.CancelAll();
  }
  owned.Reset();
  EXPECT_EQ(t.Heap().LiveBlocks(), 0u);
}

TEST(ValueToTextTest, TextsPerType) {
  // Russian settings with '.' as the decimal separator. The scoped object restores the previous
  // settings when the test ends.
  rtl::FormatSettings fs = rtl::RussianFormatSettings();
  fs.DecimalSeparator = '.';
  rtl::ScopedFormatSettings scoped(fs);
  TDunorCursor t;
  t.DefineFields({Field("d", dtDate), Field("b", dtBoolean), Field("o", dtBLOB), Field("f", dtDouble),
                  Field("s", dtString, 10), Field("m", dtMemo), Field("ss", dtSmallStr, 5), Field("tm", dtTime),
                  Field("dt", dtDateTime)});
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  std::string err;
  TDunorRecord* e = nullptr;
  ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, err, &e));
  auto text = [&](const char* name) { return t.ValueToText(*t.FieldByName(name), e); };
  // On an all-zero record, dates, times, strings and memos print empty, the Boolean prints "No"
  // and the BLOB prints "Not Found".
  EXPECT_EQ(text("d"), "");
  EXPECT_EQ(text("b"), "No");
  EXPECT_EQ(text("o"), "Not Found");
  EXPECT_EQ(text("s"), "");
  EXPECT_EQ(text("m"), "");
  EXPECT_EQ(text("tm"), "");
  EXPECT_EQ(text("dt"), "");
  // The Boolean is a 2-byte value where -1 reads as "Yes". Day 730120 prints as 01.01.2000. The
  // milliseconds 14*3600000 + 5*60000 + 9000 = 50709000 print as 14:05:09.
  int16_t yes = -1;
  double f = 2.5;
  int32_t day = 730120, ms = 14 * 3600000 + 5 * 60000 + 9000;
  double dt = 730120.0 * 86400000.0;
  std::memcpy(buf.Data() + t.FieldByName("b")->Offset, &yes, 2);
  std::memcpy(buf.Data() + t.FieldByName("f")->Offset, &f, 8);
  std::memcpy(buf.Data() + t.FieldByName("d")->Offset, &day, 4);
  std::memcpy(buf.Data() + t.FieldByName("tm")->Offset, &ms, 4);
  std::memcpy(buf.Data() + t.FieldByName("dt")->Offset, &dt, 8);
  t.SetString(buf.Data(), *t.FieldByName("ss"), "abc");
  t.SetBlob(buf.Data(), *t.FieldByName("m"), "", /*keepEmpty=*/true);
  // The whole buffer is posted again onto the same record.
  ASSERT_TRUE(t.PostRecord(buf.Data(), e, err));
  EXPECT_EQ(text("b"), "Yes");
  EXPECT_EQ(text("f"), "2.5");
  EXPECT_EQ(text("d"), "01.01.2000");
  EXPECT_EQ(text("tm"), "14:05:09");
  EXPECT_EQ(text("dt"), "01.01.2000");
  EXPECT_EQ(text("ss"), "abc");
  EXPECT_EQ(text("m"), "");  // CopyValues drops an empty block
  f = 3.0;
  std::memcpy(buf.Data() + t.FieldByName("f")->Offset, &f, 8);
  ASSERT_TRUE(t.PostRecord(buf.Data(), e, err));
  // A whole double prints without a fraction, so 3.0 becomes "3".
  EXPECT_EQ(text("f"), "3");
}
