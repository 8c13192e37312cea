// Telling whether a table image is exactly what the writer would write for
// its values: only such an image may grow by appending bytes.
#include <gtest/gtest.h>

#include "rtl/memory_stream.h"
#include "table/DunorCursor.h"
#include "table/table_scan.h"
#include "test_util.h"

namespace {

// A two-field section, 23 bytes long, shared by most cases below. Cases about the section itself
// pass a variant in its place.
constexpr std::string_view kSection = "XXX.id i\x12XXX.name s40\x12\x14";
// One record: id 7, name "Tea".
constexpr std::string_view kTea =
    "0404"
    "07000000"
    "03000000546561";

// Builds an image from a 17-byte header (a zero int32, the kind byte, then the record count, field
// count and section length as int32), the section bytes, and the body given in hex. The counts are
// written as given, so a case can declare more records or fields than the body holds.
std::string Image(char kind, int32_t records, int32_t fields, std::string_view section, std::string_view bodyHex) {
  rtl::TMemoryStream s;
  s.WriteValue<int32_t>(0);
  s.WriteValue<uint8_t>(static_cast<uint8_t>(kind));
  s.WriteValue<int32_t>(records);
  s.WriteValue<int32_t>(fields);
  s.WriteValue<int32_t>(static_cast<int32_t>(section.size()));
  s.Write(section.data(), static_cast<int64_t>(section.size()));
  std::vector<uint8_t> body = FromHex(bodyHex);
  s.Write(body.data(), static_cast<int64_t>(body.size()));
  std::vector<uint8_t> v = s.ToVector();
  return {v.begin(), v.end()};
}

}  // namespace

// Each case is one image and whether ScanWriterForm accepts it. Trailing bytes after the declared
// records still pass, while notes, other kinds, short records and values the writer would spell
// differently fail.
TEST(TableScanTest, OnlyTheWritersOwnFormCounts) {
  const std::string tea(kTea);
  const struct {
    const char* what;
    char kind;
    int32_t records, fields;
    std::string_view section;
    std::string body;
    bool writerForm;
  } cases[] = {
      {"a record as the writer writes it", 'S', 1, 2, kSection, tea, true},
      {"null values", 'S', 2, 2, kSection, "0000" + tea, true},
      {"no records", 'S', 0, 2, kSection, "", true},
      {"bytes after the last record", 'S', 1, 2, kSection, tea + "ff00", true},
      {"a number shorter than its slot", 'S', 1, 2, kSection,
       "0104"
       "07"
       "03000000546561",
       false},
      {"a zero written as a value", 'S', 1, 2, kSection,
       "0404"
       "00000000"
       "03000000546561",
       false},
      {"an empty text written as a value", 'S', 1, 2, kSection,
       "0404"
       "07000000"
       "00000000",
       false},
      {"a zero byte inside a text", 'S', 1, 2, kSection,
       "0404"
       "07000000"
       "03000000540061",
       false},
      {"a record cut short", 'S', 1, 2, kSection,
       "0404"
       "07000000"
       "030000005465",
       false},
      {"fewer records than the count", 'S', 2, 2, kSection, tea, false},
      {"notes", 'S', 1, 2, kSection, "2a0300616263" + tea, false},
      {"a protected image", 'P', 1, 2, kSection, tea, false},
      {"an error image", 'E', 1, 2, kSection, tea, false},
      {"a descriptor without its qualifier", 'S', 1, 2, "id i\x12XXX.name s40\x12\x14", tea, false},
      {"a text size the writer spells out", 'S', 1, 2, "XXX.id i\x12XXX.name s\x12\x14", tea, false},
      {"more fields declared than described", 'S', 1, 3, kSection,
       "040400"
       "07000000"
       "03000000546561",
       false},
      {"an automatic number", 'S', 1, 2, "XXX.id a\x12XXX.name s40\x12\x14", tea, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string image = Image(c.kind, c.records, c.fields, c.section, c.body);
    dunor::ImageScan scan;
    EXPECT_EQ(dunor::ScanWriterForm(image, 0, scan), c.writerForm);
    if (!c.writerForm) continue;
    EXPECT_EQ(scan.RecordCount, c.records);
    // Records start right after the header and section, at 17 + 23 = 40 for kSection. With keep 0,
    // KeepEnd stays there.
    EXPECT_EQ(scan.RecordsStart, 17 + static_cast<int64_t>(c.section.size()));
    EXPECT_EQ(scan.KeepEnd, scan.RecordsStart);
  }
}

// Three records are declared (Tea, a record of two null bytes, Tea), followed by two stray bytes.
// KeepEnd must land after exactly keep records. Since kTea is 13 bytes, that gives 40, 53, 55 and
// 68 for keep 0 to 3. The stray bytes never count, and keeping a fourth record fails.
TEST(TableScanTest, KeepEndsAfterThatManyRecords) {
  const std::string tea(kTea);
  const std::string image = Image('S', 3, 2, kSection, tea + "0000" + tea + "ffff");
  const int64_t start = 17 + static_cast<int64_t>(kSection.size());
  const int64_t teaBytes = static_cast<int64_t>(tea.size() / 2);
  for (int32_t keep : {0, 1, 2, 3}) {
    SCOPED_TRACE(keep);
    dunor::ImageScan scan;
    ASSERT_TRUE(dunor::ScanWriterForm(image, keep, scan));
    const int64_t expected[] = {start, start + teaBytes, start + teaBytes + 2, start + 2 * teaBytes + 2};
    EXPECT_EQ(scan.KeepEnd, expected[keep]);
  }
  dunor::ImageScan scan;
  EXPECT_FALSE(dunor::ScanWriterForm(image, 4, scan));
}

// Whatever WriteTable produces for 50 records over twelve field types, some of them null, must
// scan as writer form. Keeping all 50 records must reach the very end of the stream, so the writer
// adds nothing after the last record.
TEST(TableScanTest, WhatTheWriterWritesIsInItsForm) {
  TDunorCursor t;
  t.DefineFields({Field("a", dtSmallInt), Field("b", dtInteger), Field("c", dtInt64), Field("d", dtBoolean),
                  Field("e", dtDouble), Field("f", dtDate), Field("g", dtDateTime), Field("h", dtSmallStr, 10),
                  Field("i", dtString, 60), Field("j", dtMemo), Field("k", dtTime), Field("l", dtCurrency)});
  for (int r = 0; r < 50; ++r) {
    dunor::RecordBuffer buf = t.AllocRecordBuffer();
    for (int k = 0; k < t.FieldCount(); ++k) {
      const TDunorField& f = *t.Fields(k);
      // A field is left unset, and so null, whenever r + k is a multiple of 3; for example, field
      // 2 of record 1.
      if ((r + k) % 3 == 0) continue;  // some nulls
      // Texts are 1 to 7 bytes long, and fixed slots are filled with byte r + 1 (1 to 50). So no
      // value set here is an empty text or an all-zero slot.
      if (f.FieldType == dtSmallStr || f.FieldType == dtString)
        t.SetString(buf.Data(), f, std::string(1 + r % 7, 'x'));
      else if (f.FieldType == dtMemo)
        t.SetBlob(buf.Data(), f, std::string(r + 1, '\0'));
      else
        std::memset(buf.Data() + f.Offset, r + 1, f.DataSize);
    }
    std::string err;
    ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, err)) << err;
  }
  rtl::TMemoryStream s;
  std::string err;
  ASSERT_GT(t.WriteTable(s, err), 0) << err;
  dunor::ImageScan scan;
  EXPECT_TRUE(
      dunor::ScanWriterForm({reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size())}, 50, scan));
  EXPECT_EQ(scan.KeepEnd, s.Size());
}
