// In a sanitizer build the pools mark what nobody may touch, so an access
// one byte past a value, a record or a stream's end is reported as it would
// be on the C++ heap. Elsewhere these tests have nothing to look at.
#include <gtest/gtest.h>

#include <cstring>

#include "rtl/memory_stream.h"
#include "rtl/poison.h"
#include "table/DunorCursor.h"
#include "table/value_heap.h"
#include "test_util.h"

namespace {

class PoisonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!rtl::kPoisoning) GTEST_SKIP() << "not a sanitizer build";
  }
  // Expects the first and the last of `live` bytes at p addressable, and
  // the byte after them poisoned.
  static void ExpectEndsAt(const void* p, size_t live) {
    const auto* b = static_cast<const uint8_t*>(p);
    EXPECT_FALSE(rtl::IsPoisoned(b));
    EXPECT_FALSE(rtl::IsPoisoned(b + live - 1));
    EXPECT_TRUE(rtl::IsPoisoned(b + live));
  }
};

}  // namespace

TEST_F(PoisonTest, ValueHeapBlocksEndWhereTheirBytesEnd) {
  dunor::ValueHeap heap;
  const auto a = heap.Alloc(5), b = heap.Alloc(8), big = heap.Alloc((size_t{1} << 20) + 3);
  ExpectEndsAt(heap.Ptr(a), 5);
  ExpectEndsAt(heap.Ptr(b), 8);  // the rest of the chunk is unused
  ExpectEndsAt(heap.Ptr(big), (size_t{1} << 20) + 3);
  heap.Free(a, 5);
  EXPECT_TRUE(rtl::IsPoisoned(heap.Ptr(a)));
  const auto again = heap.Alloc(5);  // the freed block, handed out again
  EXPECT_EQ(again, a);
  ExpectEndsAt(heap.Ptr(again), 5);
  heap.Free(again, 5);
  heap.Free(b, 8);
  heap.Free(big, (size_t{1} << 20) + 3);
}

TEST_F(PoisonTest, TextsEndAfterTheirZeroByte) {
  TDunorCursor t;
  t.DefineFields({Field("s", dtString, 40)});
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  t.SetString(buf.Data(), *t.Fields(0), "abc");
  ExpectEndsAt(t.GetString(buf.Data(), *t.Fields(0)).data(), 4);
}

TEST_F(PoisonTest, RecordsEndWithTheirValuesAndRemovedOnesAreGone) {
  TDunorCursor t;
  t.DefineFields({Field("i", dtInteger), Field("s", dtSmallStr, 2)});  // 7 bytes a record
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  std::string err;
  ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, err));
  ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, err));
  ExpectEndsAt(t.Records(0)->Values, 7);
  ExpectEndsAt(t.Records(1)->Values, 7);
  EXPECT_TRUE(rtl::IsPoisoned(t.Records(1)->Values + 8));  // the next block, not handed out
  const uint8_t* values = t.Records(1)->Values;
  ASSERT_TRUE(t.DeleteRecord(t.Records(1), err));  // inserted: removed at once
  EXPECT_TRUE(rtl::IsPoisoned(values));
  EXPECT_FALSE(rtl::IsPoisoned(&t.Records(1)->State));
}

TEST_F(PoisonTest, StreamsEndAtTheirSize) {
  rtl::TMemoryStream s;
  s.Write("abc", 3);
  s.Reserve(4096);
  ExpectEndsAt(s.Memory(), 3);
  s.SetSize(4000);
  ExpectEndsAt(s.Memory(), 4000);
  s.SetSize(10);
  ExpectEndsAt(s.Memory(), 10);
  rtl::TMemoryStream big;
  big.SetSize(3 << 20);  // mapped
  big.SetSize((3 << 20) - 1);
  ExpectEndsAt(big.Memory() + (3 << 20) - 9, 8);
}
