/*
 * Tests the record ordering code of a TDunorCursor: the per-type value comparison, sorting on one
 * or more fields, field-list parsing, duplicate search, insert position and key search over a view
 * of records, text-to-value conversion and a save that sorts. The fixture defines one field of
 * each kind and two record buffers, a and b. Put and Get copy raw values at a field's offset, and
 * Post adds a record built by a callback. The last test holds the key-based sort against
 * CompareValues on random records.
 */
#include "order/DunorOrder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "rtl/cp1251.h"
#include "rtl/format_settings.h"
#include "test_util.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, so only its direction is checked.
int Sign(int v) { return (v > 0) - (v < 0); }

// One table holding a field of every kind the comparisons care about.
class OrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // s holds 30 characters and ss 5; the conversion cases rely on both sizes.
    t.DefineFields({Field("i", dtInteger), Field("i64", dtInt64), Field("b", dtBoolean), Field("f", dtDouble),
                    Field("s", dtString, 30), Field("ss", dtSmallStr, 5), Field("m", dtMemo), Field("o", dtBLOB),
                    Field("si", dtSmallInt), Field("d", dtDate), Field("tm", dtTime), Field("dt", dtDateTime)});
    // ownedA and ownedB own the buffers; a and b are raw pointers into them, valid as long as the
    // fixture.
    ownedA = t.AllocRecordBuffer();
    ownedB = t.AllocRecordBuffer();
    a = ownedA.Data();
    b = ownedB.Data();
  }
  template <typename T>
  void Put(uint8_t* buf, const char* field, T v) {
    // T must have the field's stored width, such as int16_t for the boolean b and the smallint si,
    // since exactly sizeof(T) bytes are copied at the offset.
    std::memcpy(buf + t.FieldByName(field)->Offset, &v, sizeof v);
  }
  template <typename T>
  T Get(const uint8_t* buf, const char* field) {
    T v;
    std::memcpy(&v, buf + t.FieldByName(field)->Offset, sizeof v);
    return v;
  }
  // Fills a temporary buffer, posts it through PostRecord and returns the record the cursor
  // stored, reporting the error text if posting fails.
  TDunorRecord* Post(std::function<void(uint8_t*)> fill) {
    dunor::RecordBuffer buf = t.AllocRecordBuffer();
    fill(buf.Data());
    TDunorRecord* e = nullptr;
    std::string err;
    EXPECT_TRUE(t.PostRecord(buf.Data(), nullptr, err, &e)) << err;
    return e;
  }
  std::string S(const char* utf8) { return rtl::Utf8ToAnsi(utf8); }

  TDunorCursor t;
  dunor::RecordBuffer ownedA, ownedB;  // what the tests write through `a` and `b`
  uint8_t* a = nullptr;
  uint8_t* b = nullptr;
};

}  // namespace

TEST_F(OrderTest, CompareValuesPerType) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    const char* field;
    std::function<void()> fill;
    bool ci;
    int sign;
  };
  const Case cases[] = {
      {"integer extremes", "i",
       [&] {
         Put(a, "i", INT32_MIN);
         Put(b, "i", INT32_MAX);
       },
       false, -1},
      {"int64 extremes", "i64",
       [&] {
         Put(a, "i64", INT64_MAX);
         Put(b, "i64", INT64_MIN);
       },
       false, 1},
      {"true before false", "b",
       [&] {
         // Booleans are 16-bit with -1 as true; true orders first, and any non-zero counts as
         // true, so -1 and 1 compare equal.
         Put(a, "b", int16_t{-1});
         Put(b, "b", int16_t{0});
       },
       false, -1},
      {"any non-zero is true", "b",
       [&] {
         Put(a, "b", int16_t{-1});
         Put(b, "b", int16_t{1});
       },
       false, 0},
      {"NaN equals everything", "f",
       [&] {
         // NaN compares equal to any double, so the sort test below checks NaN placement
         // separately.
         Put(a, "f", nan);
         Put(b, "f", 1.0);
       },
       false, 0},
      {"doubles", "f",
       [&] {
         Put(a, "f", -0.5);
         Put(b, "f", 0.25);
       },
       false, -1},
      {"null before text", "s", [&] { t.SetString(b, *t.FieldByName("s"), "a"); }, false, -1},
      {"two nulls", "s", [] {}, false, 0},
      {"case-sensitive by bytes", "s",
       [&] {
         // Byte order puts lowercase after uppercase: 'a' is 0x61, 'A' 0x41.
         t.SetString(a, *t.FieldByName("s"), "abc");
         t.SetString(b, *t.FieldByName("s"), "ABC");
       },
       false, 1},
      {"case-insensitive Latin", "s",
       [&] {
         t.SetString(a, *t.FieldByName("s"), "abc");
         t.SetString(b, *t.FieldByName("s"), "ABC");
       },
       true, 0},
      {"case-insensitive Cyrillic", "s",
       [&] {
         // Case folding covers the Cyrillic letters of code page 1251 too.
         t.SetString(a, *t.FieldByName("s"), S("Яблоко"));
         t.SetString(b, *t.FieldByName("s"), S("ЯБЛОКО"));
       },
       true, 0},
      {"prefix first", "s",
       [&] {
         t.SetString(a, *t.FieldByName("s"), "abc");
         t.SetString(b, *t.FieldByName("s"), "ab");
       },
       false, 1},
      {"left smallstr by text", "ss",
       [&] {
         // A left-aligned smallstr compares as text, so '10' precedes '9'.
         t.SetString(a, *t.FieldByName("ss"), "10");
         t.SetString(b, *t.FieldByName("ss"), "9");
       },
       false, -1},
      {"memo null before empty", "m", [&] { t.SetBlob(b, *t.FieldByName("m"), "", true); }, false, -1},
      {"memo empty before text", "m",
       [&] {
         // With the true flag SetBlob leaves an empty memo that is not null; it orders after null
         // and before any text.
         t.SetBlob(a, *t.FieldByName("m"), "", true);
         t.SetBlob(b, *t.FieldByName("m"), "a");
       },
       false, -1},
      {"memo up to its zero byte", "m",
       [&] {
         // A memo compares only up to its first zero byte, so 'ab' plus a zero byte and 'z' equals
         // 'ab'.
         t.SetBlob(a, *t.FieldByName("m"), std::string("ab\0z", 4));
         t.SetBlob(b, *t.FieldByName("m"), "ab");
       },
       false, 0},
      {"blobs always equal", "o", [&] { t.SetBlob(a, *t.FieldByName("o"), "x"); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs on the previous case's contents before the memset wipes the references held in the
    // buffers.
    t.FreeValues(a);
    t.FreeValues(b);
    // Zeroing makes every field a case does not fill null or zero; 'two nulls' relies on it.
    std::memset(a, 0, static_cast<size_t>(t.RecordSize()));
    std::memset(b, 0, static_cast<size_t>(t.RecordSize()));
    c.fill();
    const TDunorField& f = *t.FieldByName(c.field);
    // Swapping the operands must flip the sign, which checks antisymmetry.
    EXPECT_EQ(Sign(CompareValues(t, a + f.Offset, b + f.Offset, f, c.ci)), c.sign);
    EXPECT_EQ(Sign(CompareValues(t, b + f.Offset, a + f.Offset, f, c.ci)), -c.sign);
  }
}

TEST_F(OrderTest, RightAlignedSmallStrOrdersByLengthFirst) {
  for (const char* text : {"100", "9", "10"}) Post([&](uint8_t* buf) { t.SetString(buf, *t.FieldByName("ss"), text); });
  auto order = [&] {
    std::string out;
    for (int i = 0; i < t.RecordCount(); ++i)
      out += std::string(t.GetString(t.Records(i)->Values, *t.FieldByName("ss"))) + " ";
    return out;
  };
  // Left-aligned, the values sort as text: '10', '100', '9'.
  t.SortRecords("ss", false);
  EXPECT_EQ(order(), "10 100 9 ");
  // With Alignment 1 the shorter value comes first and equal lengths fall back to text, giving 9,
  // 10, 100.
  t.FieldByName("ss")->Alignment = 1;
  t.SortRecords("ss", false);
  EXPECT_EQ(order(), "9 10 100 ");
}

TEST_F(OrderTest, BuildFieldListSkipsUnknownAndBlobFields) {
  TKeyFieldList list;
  // Names are trimmed of spaces and tabs and matched without case; 'nope' is unknown, o and m are
  // skipped, and the repeated i is kept, leaving i, s, i.
  BuildFieldList(t, list, " I ; nope;o;m;\ts\t;i");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->FieldName, "i");
  EXPECT_EQ(list[1]->FieldName, "s");
  EXPECT_EQ(list[2]->FieldName, "i");
}

TEST_F(OrderTest, SortHandlesNaNsAndDeadEntriesUnderAStrictOrder) {
  std::mt19937 rng(1);
  std::string err;
  // Every seventh record gets a NaN and every third is deleted after posting, spreading NaN and
  // dead entries over 100000 records.
  for (int i = 0; i < 100000; ++i) {
    TDunorRecord* e = Post([&](uint8_t* buf) {
      Put(buf, "f", i % 7 == 0 ? std::nan("") : static_cast<double>(rng() % 1000));
      t.SetString(buf, *t.FieldByName("s"), std::to_string(rng() % 5000));
    });
    if (i % 3 == 0) {
      ASSERT_TRUE(t.DeleteRecord(e, err));
    }
  }
  // NaN equal to everything is no consistent order by itself; the sort must still put NaNs before
  // numbers and dead entries last.
  t.SortRecords("f;s", true);
  bool seenDead = false, seenNumber = false;
  for (int i = 0; i < t.RecordCount(); ++i) {
    const TDunorRecord* e = t.Records(i);
    const bool dead = e->State == rsDeleted || e->State == rsRemoved;
    if (dead) {
      seenDead = true;
      continue;
    }
    // Once a dead entry is seen, every following entry must be dead too.
    ASSERT_FALSE(seenDead) << "live entry after a dead one at " << i;
    const double v = Get<double>(e->Values, "f");
    if (std::isnan(v)) {
      ASSERT_FALSE(seenNumber) << "NaN after a number at " << i;
    } else {
      seenNumber = true;
    }
    // A previous entry in rsDeleted or a later state is skipped, so order is checked only between
    // live neighbours.
    if (i > 0 && !(t.Records(i - 1)->State >= rsDeleted)) {
      const double p = Get<double>(t.Records(i - 1)->Values, "f");
      if (!std::isnan(p) && !std::isnan(v)) {
        ASSERT_LE(p, v);
      }
    }
  }
  EXPECT_TRUE(seenDead);
}

TEST_F(OrderTest, FindDuplicate) {
  std::string err;
  TDunorRecord* first = Post([&](uint8_t* buf) { Put(buf, "i", 1); });
  Put(a, "i", 1);
  EXPECT_TRUE(t.FindDuplicate(a, nullptr, "i"));
  // The second argument is a record left out of the search, so excluding first leaves no match.
  EXPECT_FALSE(t.FindDuplicate(a, first, "i"));
  Put(a, "i", 2);
  EXPECT_FALSE(t.FindDuplicate(a, nullptr, "i"));
  // An empty key list makes every other live record a duplicate.
  EXPECT_TRUE(t.FindDuplicate(a, nullptr, "nope"));
  // BuildFieldList drops o and m, so this key list is empty as well.
  EXPECT_TRUE(t.FindDuplicate(a, nullptr, "o;m"));
  // With first excluded no other live record remains, so even the empty key list finds nothing.
  EXPECT_FALSE(t.FindDuplicate(a, first, "nope"));
  // Deleted records are not seen.
  Put(a, "i", 1);
  ASSERT_TRUE(t.DeleteRecord(first, err));
  EXPECT_FALSE(t.FindDuplicate(a, nullptr, "i"));
}

TEST_F(OrderTest, InsertPositionAndBinaryKeySearch) {
  std::vector<TDunorRecord*> view;
  // The view holds records with keys 1, 3, 3, 5 in that order.
  for (int k : {1, 3, 3, 5}) view.push_back(Post([&](uint8_t* buf) { Put(buf, "i", k); }));
  TKeyFieldList list;
  BuildFieldList(t, list, "i");
  struct Case {
    int added;
    bool descending;
    int position;
  };
  // The new record goes last in a copy of the view and the result is where it belongs: 3 before
  // the first existing 3 at 1, 0 at the front, and 9 gives -1 because it already sits at its place
  // at the end.
  for (const Case& c : {Case{3, false, 1}, Case{9, false, -1}, Case{0, false, 0}}) {
    SCOPED_TRACE(c.added);
    auto v = view;
    v.push_back(Post([&](uint8_t* buf) { Put(buf, "i", c.added); }));
    EXPECT_EQ(FindInsertPosition(t, v, list, c.descending), c.position);
  }
  std::vector<TDunorRecord*> down(view.rbegin(), view.rend());  // 5 3 3 1
  down.push_back(Post([&](uint8_t* buf) { Put(buf, "i", 3); }));
  // In the descending view 5 3 3 1 a new 3 also goes to 1, before the equal keys.
  EXPECT_EQ(FindInsertPosition(t, down, list, true), 1);

  struct Find {
    int key;
    int start;
    bool binary;
    int position;
  };
  // The search returns the first equal key at or after start: 3 from 0 gives 1, not 2, and a
  // missing 4 gives -1. From index 3, where the 5 sits, no 3 is found.
  const Find finds[] = {{3, 0, true, 1},  {4, 0, true, -1}, {1, 0, true, 0},   {5, 0, true, 3},
                        {3, 0, false, 1}, {3, 2, false, 2}, {3, 3, false, -1}, {3, 2, true, 2}};
  for (const Find& f : finds) {
    SCOPED_TRACE(std::to_string(f.key) + (f.binary ? " binary from " : " linear from ") + std::to_string(f.start));
    Put(a, "i", f.key);
    EXPECT_EQ(FindKey(t, view, a, list, 1, f.start, f.binary), f.position);
  }
  Put(a, "i", 3);
  std::vector<TDunorRecord*> desc(view.rbegin(), view.rend());
  // The trailing true searches a descending view, where 5 3 3 1 gives the first 3 at 1.
  EXPECT_EQ(FindKey(t, desc, a, list, 1, 0, true, true), 1);
}

TEST_F(OrderTest, TextToValue) {
  // The comma as decimal separator and dd.mm.yyyy dates that the cases below use come from these
  // settings.
  rtl::ScopedFormatSettings ru(rtl::RussianFormatSettings());
  t.FieldByName("s")->Size = 30;
  struct Case {
    const char* field;
    std::string text;
    std::function<void()> check;
  };
  // Buffer a is not cleared between cases, and a failed conversion stores zero, as '12 ' after '
  // 12' shows. '70000' in the 16-bit si wraps to 70000 - 65536 = 4464; 14:05:09 is (14 × 3600 + 5
  // × 60 + 9) × 1000 = 50709000 milliseconds; noon adds half a day to the date's 730120 before the
  // × 86400000.
  const Case cases[] = {
      {"i", " 12", [&] { EXPECT_EQ(Get<int32_t>(a, "i"), 12); }},
      {"i", "12 ", [&] { EXPECT_EQ(Get<int32_t>(a, "i"), 0); }},
      {"i", "$1F", [&] { EXPECT_EQ(Get<int32_t>(a, "i"), 31); }},
      {"i", "-0x10", [&] { EXPECT_EQ(Get<int32_t>(a, "i"), -16); }},
      {"si", "70000", [&] { EXPECT_EQ(Get<int16_t>(a, "si"), 4464); }},
      {"i64", "4294967301", [&] { EXPECT_EQ(Get<int64_t>(a, "i64"), 4294967301LL); }},
      {"b", S("да"), [&] { EXPECT_EQ(Get<int16_t>(a, "b"), -1); }},
      {"b", "true", [&] { EXPECT_EQ(Get<int16_t>(a, "b"), -1); }},
      {"b", "Y", [&] { EXPECT_EQ(Get<int16_t>(a, "b"), 0); }},
      {"f", "2,5", [&] { EXPECT_EQ(Get<double>(a, "f"), 2.5); }},
      {"f", "2.5x", [&] { EXPECT_EQ(Get<double>(a, "f"), 0.0); }},
      {"d", "01.01.2000", [&] { EXPECT_EQ(Get<int32_t>(a, "d"), 730120); }},
      {"d", "32.01.2000", [&] { EXPECT_EQ(Get<int32_t>(a, "d"), 0); }},
      {"tm", "14:05:09", [&] { EXPECT_EQ(Get<int32_t>(a, "tm"), 50709000); }},
      {"dt", "01.01.2000 12:00:00", [&] { EXPECT_EQ(Get<double>(a, "dt"), 730120.5 * 86400000.0); }},
      {"s", std::string(40, 'x'), [&] { EXPECT_EQ(t.GetString(a, *t.FieldByName("s")).size(), 30u); }},
      {"ss", "abcdefgh", [&] { EXPECT_EQ(t.GetString(a, *t.FieldByName("ss")), "abcde"); }},
      {"m", "text",
       [&] {
         // Text written to a memo leaves it non-null but empty, while a blob stays null.
         EXPECT_FALSE(t.IsNullRef(a, *t.FieldByName("m")));
         EXPECT_EQ(t.GetBlob(a, *t.FieldByName("m")), "");
       }},
      {"o", "text", [&] { EXPECT_TRUE(t.IsNullRef(a, *t.FieldByName("o"))); }},
      {"s", "", [&] { EXPECT_TRUE(t.IsNullRef(a, *t.FieldByName("s"))); }},
  };
  for (const Case& c : cases) {
    // substr keeps the trace short for the 40-character case.
    SCOPED_TRACE(std::string(c.field) + " <- '" + rtl::AnsiToUtf8(c.text.substr(0, 20)) + "'");
    // s is refilled each time, so the last case shows that empty text turns a filled string back
    // to null.
    t.SetString(a, *t.FieldByName("s"), "previous value");
    // Leading spaces and $ or 0x hex are accepted, trailing characters give zero, and text longer
    // than the field is cut to its size.
    TextToValue(t, a, c.text, *t.FieldByName(c.field));
    c.check();
  }
}

TEST(ExtractTabItemTest, WalksTheList) {
  const std::string text = "a\t\tlast";
  // pos is 1-based and moves past the tab ending each item; an empty item between two tabs comes
  // back as '', and after the last item pos is one past the end (8 for 7 characters), where
  // further calls return ''.
  int pos = 1;
  EXPECT_EQ(dunor::ExtractTabItem(text, pos), "a");
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(dunor::ExtractTabItem(text, pos), "");
  EXPECT_EQ(dunor::ExtractTabItem(text, pos), "last");
  EXPECT_EQ(pos, 8);
  EXPECT_EQ(dunor::ExtractTabItem(text, pos), "");
}

TEST_F(OrderTest, SaveWithSortOnIndexSortsMemoryAndFile) {
  for (int k : {3, 1, 2}) Post([&](uint8_t* buf) { Put(buf, "i", k); });
  const std::string file = ::testing::TempDir() + "sorted_save.d";
  std::string err;
  // savSortOnIndex with key i sorts the records in memory as well as in the file.
  ASSERT_TRUE(t.SaveToFile(file, savSortOnIndex, false, "i", err)) << err;
  EXPECT_EQ(Get<int32_t>(t.Records(0)->Values, "i"), 1);
  EXPECT_EQ(Get<int32_t>(t.Records(2)->Values, "i"), 3);
  TDunorCursor back;
  // The file is read back through a memory stream into a fresh cursor so its first record can be
  // checked.
  rtl::TMemoryStream s;
  ASSERT_TRUE(s.LoadFromFile(file));
  ASSERT_TRUE(back.ReadTable(s, err)) << err;
  std::memcpy(a, back.Records(0)->Values, 4);
  EXPECT_EQ(Get<int32_t>(a, "i"), 1);
  std::remove(file.c_str());
}

// The sort works on precomputed byte keys; hold it against the value
// comparison itself on random records of every sortable kind.
TEST_F(OrderTest, SortAgreesWithTheValueComparison) {
  std::mt19937 rng(5);
  // Letters in both cases, including ё/Ё and е/Е, plus two high bytes, bring case folding and
  // unsigned byte order into the keys.
  const std::string alphabet = S("aAbBzZ09 ёЁеЕжЖяЯ") + std::string("\xff\x80", 2);
  auto text = [&](size_t maxLen) {
    std::string s;
    for (size_t n = rng() % (maxLen + 1); n > 0; --n) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  // Right-aligning ss brings the length-first order into the keys.
  t.FieldByName("ss")->Alignment = 1;
  for (int i = 0; i < 3000; ++i) {
    Post([&](uint8_t* buf) {
      Put(buf, "i", static_cast<int32_t>(rng() % 7) - 3);
      Put(buf, "b", static_cast<int16_t>(rng() % 3 == 0 ? -1 : 0));
      // -0.0 appears beside the 0 that (rng() % 9 - 4) / 2 can give, so the keys meet a signed
      // zero.
      Put(buf, "f", rng() % 5 == 0 ? -0.0 : static_cast<double>(static_cast<int>(rng() % 9) - 4) / 2);
      Put(buf, "si", static_cast<int16_t>(rng() % 5));
      t.SetString(buf, *t.FieldByName("s"), text(4));
      t.SetString(buf, *t.FieldByName("ss"), text(3));
      // A quarter of the records leave the memo null; the rest set it with or without the flag
      // that keeps an empty memo non-null.
      if (rng() % 4) t.SetBlob(buf, *t.FieldByName("m"), text(3), rng() % 2 == 0);
    });
  }
  // BuildFieldList drops m, so 'm;b' sorts on b alone and 'f;ss;m;s' on f, ss and s.
  for (const char* fields : {"s", "ss;i", "m;b", "b;f;s", "si;s;i", "f;ss;m;s"}) {
    for (bool ci : {false, true}) {
      for (bool desc : {false, true}) {
        SCOPED_TRACE(std::string(fields) + (ci ? " nocase" : " case") + (desc ? " desc" : " asc"));
        TKeyFieldList list;
        BuildFieldList(t, list, fields);
        // SortEntries reorders this copy of the record list; neighbours are then compared field by
        // field, the first non-zero result deciding, as a multi-field key must.
        std::vector<TDunorRecord*> view(t.RecordList());
        dunor::SortEntries(t, view, list, ci, desc);
        for (size_t k = 1; k < view.size(); ++k) {
          int r = 0;
          for (const TDunorField* f : list) {
            r = CompareValues(t, view[k - 1]->Values + f->Offset, view[k]->Values + f->Offset, *f, ci);
            if (r) break;
          }
          // Ascending allows equal or increasing neighbours, descending equal or decreasing.
          ASSERT_TRUE(desc ? r >= 0 : r <= 0) << "out of order at " << k;
        }
      }
    }
  }
}
