/*
 * Tests TDunorCursor's table image reader and writer against a fixed worked example, round trips,
 * and hand-made or damaged input. The fixture gives each test a scratch directory and three
 * helpers. Read parses bytes from a memory stream, then reads the same bytes from a file through
 * several window sizes and requires the same result, message and content each time. Write
 * serialises through WriteTable, and MakeExample builds a small two-field table. Image assembles
 * an unprotected header around a hand-written field section, so reader cases can target one
 * descriptor or one record byte.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <tuple>

#include "DunorConst.h"
#include "rtl/cp1251.h"
#include "table/DunorCursor.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

// A whole unprotected image, 53 bytes in all. Reading it and writing it back must reproduce it
// exactly, and so must building the same table with MakeExample.
const char* const kWorkedExample =
    "35000000"
    "53"
    "01000000"
    "02000000"
    "17000000"
    "5858582e6964206912"
    "5858582e6e616d65207334301214"
    "0404"
    "07000000"
    "03000000546561";

// Header bytes of an unprotected image around a given field section.
std::vector<uint8_t> Image(int32_t records, int32_t fields, std::string_view section, std::string_view body = {}) {
  // The header is written in order: a leading int32 written here as zero, the kind byte 'S', the
  // record count, the declared field count and the section length. The section and body bytes
  // follow unchanged. So byte 4 is the kind and bytes 5 to 8 are the record count, which later
  // tests patch directly. The header alone is 17 bytes.
  rtl::TMemoryStream s;
  s.WriteValue<int32_t>(0);
  s.WriteValue<uint8_t>('S');
  s.WriteValue<int32_t>(records);
  s.WriteValue<int32_t>(fields);
  s.WriteValue<int32_t>(static_cast<int32_t>(section.size()));
  s.Write(section.data(), static_cast<int64_t>(section.size()));
  s.Write(body.data(), static_cast<int64_t>(body.size()));
  return s.ToVector();
}

class TableFileTest : public ::testing::Test {
 protected:
  // Each test gets its own directory, removed with everything in it afterwards, so backups and
  // saved files never carry over between tests.
  void SetUp() override { dir = ScratchDir("tablefile"); }
  void TearDown() override { fs::remove_all(dir); }

  // Reads `bytes` as a stream, and checks that the same bytes read from a
  // file a window at a time give the same table, or the same message.
  bool Read(TDunorCursor& t, std::vector<uint8_t> bytes) {
    // The password is taken before the stream read, so every file reader below starts with what
    // the caller set on t.
    const std::string password = t.Password;
    rtl::TMemoryStream s(bytes);
    const bool ok = t.ReadTable(s, err);
    const fs::path file = dir / "windows.d";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Windows of 1 and 7 bytes split multi-byte values across reads, and 4096 is a common page
    // size. 1 << 19 is 524288 bytes, more than any image built in these tests, so that window
    // reads each file in one go.
    for (size_t window : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 19}) {
      SCOPED_TRACE("read from a file " + std::to_string(window) + " bytes at a time");
      TDunorCursor f;
      f.Password = password;
      f.PartialOpen = t.PartialOpen;
      std::string fileError;
      // Starts at -1 so the check below proves that ReadTable wrote 0, rather than the variable
      // keeping its initial value.
      int ioError = -1;
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      // The file path must agree with the stream path on success or failure, and on the exact
      // message. Error cases therefore check both readers at once.
      EXPECT_EQ(f.ReadTable(fd, fileError, ioError, window), ok);
      ::close(fd);
      EXPECT_EQ(ioError, 0);
      EXPECT_EQ(fileError, err);
      EXPECT_TRUE(SameContent(t, f));
    }
    return ok;
  }
  std::vector<uint8_t> Write(TDunorCursor& t) {
    rtl::TMemoryStream s;
    // WriteTable reports failure with a negative result (see the short-string size test), so any
    // value from zero up counts as success.
    EXPECT_GE(t.WriteTable(s, err), 0) << err;
    return s.ToVector();
  }
  std::vector<uint8_t> FileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The example table: id Integer, name String(40), one record 7 / "Tea".
  void MakeExample(TDunorCursor& t) {
    // id is the first field, so its four bytes are copied straight to the start of the buffer. The
    // string goes through SetString.
    t.DefineFields({Field("id", dtInteger), Field("name", dtString, 40)});
    dunor::RecordBuffer buf = t.AllocRecordBuffer();
    int32_t id = 7;
    std::memcpy(buf.Data(), &id, 4);
    t.SetString(buf.Data(), *t.Fields(1), "Tea");
    // nullptr appends a new record. The string-over-8191 case passes an existing record instead,
    // and its error names record 1 of a one-record table.
    ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, err));
  }

  fs::path dir;
  std::string err;
};

}  // namespace

// The read-back checks pin the layout. The record takes the last 13 bytes of the image, and
// EstimateImageSize must come out at exactly the image length.
TEST_F(TableFileTest, WorkedExampleReadsAndWritesByteForByte) {
  TDunorCursor t;
  ASSERT_TRUE(Read(t, FromHex(kWorkedExample))) << err;
  ASSERT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(t.Fields(0)->FieldType, dtInteger);
  EXPECT_EQ(t.Fields(1)->Size, 40);
  EXPECT_EQ(t.Records(0)->StoredSize, 13);
  EXPECT_EQ(t.EstimateImageSize(), 53);
  EXPECT_EQ(t.GetString(t.Records(0)->Values, *t.Fields(1)), "Tea");
  EXPECT_EQ(ToHex(Write(t)), kWorkedExample);

  TDunorCursor built;
  MakeExample(built);
  // Building the table through the API must give the same bytes as reading it, so the writer's
  // output depends only on fields and values.
  EXPECT_EQ(ToHex(Write(built)), kWorkedExample);
}

// FixedGuid makes a protected save reproducible, so it can be compared with a literal. Without it,
// every save differs, as the next test shows.
TEST_F(TableFileTest, ProtectedWorkedExampleWithFixedGuid) {
  TDunorCursor t;
  MakeExample(t);
  t.Password = rtl::Utf8ToAnsi("Пароль");
  t.FixedGuid = "{00000000-0000-0000-0000-000000000000}";
  auto bytes = Write(t);
  EXPECT_EQ(ToHex(bytes),
            "5d0000005080b1a29f9d70b38e4e565aa7cd9ac281fb692e09824b0a38d88148ccc88052db840e1145719667ab01000000020000"
            "00170000005858582e69642069125858582e6e616d65207334301214cce4356d5c106c5a68c5e51ad9");

  TDunorCursor back;
  back.Password = t.Password;
  ASSERT_TRUE(Read(back, bytes)) << err;
  EXPECT_TRUE(back.Protected);
  EXPECT_EQ(back.GetString(back.Records(0)->Values, *back.Fields(1)), "Tea");

  TDunorCursor wrong;
  // A password that differs only in letter case is refused, so the comparison is on exact ANSI
  // bytes.
  wrong.Password = rtl::Utf8ToAnsi("пароль");
  EXPECT_FALSE(Read(wrong, bytes));
  EXPECT_EQ(err, DunorConst::SInvalidPassword);
  // A protected image read with no password at all gets the same message as a wrong one.
  TDunorCursor none;
  EXPECT_FALSE(Read(none, bytes));
  EXPECT_EQ(err, DunorConst::SInvalidPassword);
}

TEST_F(TableFileTest, ProtectedSavesDifferEachTimeAndClearingThePasswordUnprotects) {
  TDunorCursor t;
  MakeExample(t);
  t.Password = "pw";
  auto first = Write(t), second = Write(t);
  // Two saves of the same protected table must differ.
  EXPECT_NE(first, second);
  for (const auto& bytes : {first, second}) {
    TDunorCursor back;
    back.Password = "pw";
    EXPECT_TRUE(Read(back, bytes)) << err;
    EXPECT_EQ(back.RecordCount(), 1);
  }
  t.Password.clear();
  auto plain = Write(t);
  // Clearing the password makes the next save unprotected: the kind byte at offset 4 is 'S' again,
  // and Protected is reset by the write.
  EXPECT_EQ(plain[4], 'S');
  EXPECT_FALSE(t.Protected);
  TDunorCursor back;
  EXPECT_TRUE(Read(back, plain)) << err;
}

TEST_F(TableFileTest, EmptyTableAndNotes) {
  TDunorCursor t;
  t.DefineFields({Field("id", dtInteger)});
  const size_t l = t.FieldSection.size();
  // With no records and no notes, the image is just the 17-byte header plus the field section.
  EXPECT_EQ(Write(t).size(), 17 + l);
  t.Notes = "abc";
  auto bytes = Write(t);
  // Three notes characters add six bytes: the '*' marker, a 16-bit length and the text. This is
  // the same framing as the "*\1\0n" notes block used further down.
  EXPECT_EQ(bytes.size(), 23 + l);
  TDunorCursor back;
  ASSERT_TRUE(Read(back, bytes)) << err;
  EXPECT_EQ(back.Notes, "abc");
}

TEST_F(TableFileTest, DescriptorsReadAsTheyShould) {
  TDunorCursor t;
  // Byte 0x12 ends a descriptor and 0x14 ends the section. 's' with no digits reads as a String of
  // size 100. A short-string size is one character: '2' gives 2, and past 'Z' at 35 each further
  // character adds one, so 'h' gives 49. The third descriptor carries the qualifier Q, the default
  // 7 and the extra text x.
  std::string section =
      "XXX.note s\x12XXX.code h\x12Q.my_name i~7~x\x12"
      "2xyz\x12\x14";
  ASSERT_TRUE(Read(t, Image(0, 4, section))) << err;
  ASSERT_EQ(t.FieldCount(), 4);
  EXPECT_EQ(t.Fields(0)->FieldType, dtString);
  EXPECT_EQ(t.Fields(0)->Size, 100);
  EXPECT_EQ(t.Fields(1)->FieldType, dtSmallStr);
  EXPECT_EQ(t.Fields(1)->Size, 49);
  EXPECT_EQ(t.Fields(2)->Qualifier, "Q");
  EXPECT_EQ(t.Fields(2)->DefaultValue, "7");
  EXPECT_EQ(t.Fields(2)->Extra, "x");
  EXPECT_EQ(t.Fields(2)->Alignment, 1);
  // No blank: the head is empty and the first character is the type letter.
  EXPECT_EQ(t.Fields(3)->FieldName, "");
  EXPECT_EQ(t.Fields(3)->FieldType, dtSmallStr);
  EXPECT_EQ(t.Fields(3)->Size, 2);
  t.BuildFieldSection();
  // Rebuilding the section writes the implied size out, so "s" becomes "s100".
  EXPECT_EQ(t.FieldSection.substr(0, 15), "XXX.note s100\x12X");
}

// A blank separates the name from the type letter in a descriptor, so a blank inside a name is
// written as '_' and read back that way.
TEST_F(TableFileTest, BlanksInNamesBecomeUnderscores) {
  TDunorCursor t;
  t.DefineFields({Field("my name", dtInteger)});
  TDunorCursor back;
  ASSERT_TRUE(Read(back, Write(t))) << err;
  EXPECT_EQ(back.Fields(0)->FieldName, "my_name");
}

TEST_F(TableFileTest, EveryTypeRoundTrips) {
  TDunorCursor t;
  t.DefineFields({Field("si", dtSmallInt), Field("i", dtInteger), Field("i64", dtInt64), Field("b", dtBoolean),
                  Field("f", dtDouble), Field("c", dtCurrency), Field("d", dtDate), Field("tm", dtTime),
                  Field("dt", dtDateTime), Field("a", dtAutoInc), Field("ss", dtSmallStr, 35),
                  Field("s", dtString, 8191), Field("o", dtBLOB), Field("m", dtMemo), Field("r", dtFmtMemo),
                  Field("g", dtGraphic)});
  // Fixed-size values are copied raw at each field's Offset. The strings and blobs go through
  // SetString and SetBlob: 8191 is the longest string the writer accepts, and 70000 is more than
  // 16 bits can count.
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  int16_t si = -5, b = -1;
  int32_t i = INT32_MIN, d = 730120, tm = 1;
  int64_t i64 = (int64_t{1} << 32) + 5;
  double f = -0.1, c = 1e300, dt = 1.5;
  auto put = [&](const char* n, const void* v, size_t size) {
    std::memcpy(buf.Data() + t.FieldByName(n)->Offset, v, size);
  };
  put("si", &si, 2);
  put("b", &b, 2);
  put("i", &i, 4);
  put("d", &d, 4);
  put("tm", &tm, 4);
  put("i64", &i64, 8);
  put("f", &f, 8);
  put("c", &c, 8);
  put("dt", &dt, 8);
  t.SetString(buf.Data(), *t.FieldByName("ss"), std::string(35, 'z'));
  t.SetString(buf.Data(), *t.FieldByName("s"), std::string(8191, 's'));
  t.SetBlob(buf.Data(), *t.FieldByName("o"), std::string("\0\1\2", 3));
  t.SetBlob(buf.Data(), *t.FieldByName("g"), std::string(70000, 'g'));
  // The same buffer is posted twice, giving two identical records, so the AutoIncCounter check
  // below expects 2.
  ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, err));
  ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, err));
  auto bytes = Write(t);
  // For a table of every type, the size estimate must still match the written length exactly.
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), t.EstimateImageSize());
  TDunorCursor back;
  ASSERT_TRUE(Read(back, bytes)) << err;
  ASSERT_EQ(back.RecordCount(), 2);
  EXPECT_EQ(back.RecordSize(), t.RecordSize());
  // Every byte before the offset of 's' must come back unchanged; the longer values are checked
  // one by one below.
  EXPECT_EQ(std::memcmp(back.Records(1)->Values, t.Records(1)->Values, static_cast<size_t>(t.FieldByName("s")->Offset)),
            0);
  EXPECT_EQ(back.GetString(back.Records(1)->Values, *back.FieldByName("s")).size(), 8191u);
  EXPECT_EQ(back.GetBlob(back.Records(1)->Values, *back.FieldByName("o")), std::string("\0\1\2", 3));
  EXPECT_EQ(back.GetBlob(back.Records(1)->Values, *back.FieldByName("g")).size(), 70000u);
  EXPECT_EQ(back.AutoIncCounter, 2);
  // Writing what was read must give the original bytes back.
  EXPECT_EQ(Write(back), bytes);
}

// Each case reads a damaged image and expects one exact message. Byte offsets into the worked
// example follow the header layout from Image. The record starts at byte 40, its first byte is the
// length code of id, and bytes 46 and 47 are the low bytes of the name's length.
TEST_F(TableFileTest, ReaderMessages) {
  auto example = FromHex(kWorkedExample);
  auto cut = example;
  cut.pop_back();
  auto wrongCode = example;
  wrongCode[40] = 5;
  auto longString = example;
  longString[46] = 0x00;
  longString[47] = 0x20;  // 8192
  auto twoDeclared = example;
  twoDeclared[5] = 2;
  auto kind = example;
  kind[4] = 'X';
  // An image of kind 'E' carries a message instead of a table. The text runs up to the NUL, so the
  // trailing junk is never shown.
  std::string errorImage = std::string("\0\0\0\0E", 5) + "Table is busy" + std::string("\0junk", 5);
  const std::string kindE("\0\0\0\0E", 5);
  // The name and the error text are stored in the tables' ANSI code page. The expected messages
  // are UTF-8, so the reader must convert both.
  auto cyrillicName = Image(1, 1, rtl::Utf8ToAnsi("XXX.цена i\x12\x14"), "\x05");
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // The section-size cases show that a size must be all digits and within range; twenty digits
  // must not overflow into an accepted value.
  const Case cases[] = {
      {"cut in the last value", cut, DunorConst::SUnexpectedEnd},
      {"length code too big", wrongCode, DunorConst::WrongFieldLength("id", 5, 1)},
      {"string too long", longString, DunorConst::WrongStringLength("name", 8192, 1)},
      {"fewer records than declared", twoDeclared, DunorConst::RecordCountMismatch(1, 2)},
      {"unknown kind", kind, DunorConst::SBufferCorruption},
      {"error image", Bytes(errorImage), "Table is busy"},
      {"error image in the tables' code page", Bytes(kindE + rtl::Utf8ToAnsi("Таблица занята: Ёлка")),
       "Таблица занята: Ёлка"},
      {"error image whose text is empty", Bytes(kindE + std::string("\0junk", 5)), DunorConst::SEmptyErrorImage},
      {"error image that ends at its kind", Bytes(kindE), DunorConst::SEmptyErrorImage},
      {"a Cyrillic field name in a message", cyrillicName, "Field 'цена' has wrong length 5 in record 1"},
      {"section too long", Image(0, 1, std::string(100000, 'x')), DunorConst::SBufferCorruption},
      {"descriptor not closed", Image(0, 1, "XXX.id i"), DunorConst::SFieldSectionError},
      {"empty descriptor", Image(0, 1, "\x12\x14"), DunorConst::SFieldSectionError},
      {"string size not a number", Image(0, 1, "XXX.s s4x\x12\x14"), DunorConst::SBufferCorruption},
      {"string size too big", Image(0, 1, "XXX.s s65536\x12\x14"), DunorConst::SBufferCorruption},
      {"string size of twenty digits", Image(0, 1, "XXX.s s99999999999999999999\x12\x14"),
       DunorConst::SBufferCorruption},
      {"blank at the end", Image(0, 1, "XXX.s \x12\x14"), DunorConst::SBufferCorruption},
      {"type below '0'", Image(0, 1, "XXX.s #\x12\x14"), DunorConst::SBufferCorruption},
      {"'~' before the type letter", Image(0, 1, "XXX.a~b i\x12\x14"), DunorConst::SBufferCorruption},
      {"smallstr code equal to its slot",
       Image(1, 1, "XXX.s 2\x12\x14",
             "\x03"
             "abc"),
       DunorConst::WrongFieldLength("s", 3, 1)},
      {"blob length negative", Image(1, 1, "XXX.o o\x12\x14", std::string("\x04\xff\xff\xff\xff", 5)),
       DunorConst::WrongBlobLength("o", -1, 1)},
      {"header cut", FromHex("3500000053010000"), DunorConst::SBufferCorruption},
      {"no fields, two billion records", Image(2000000000, 0, ""), DunorConst::SBufferCorruption},
      {"a field declared, none described, one record", Image(1, 1, "", std::string(1, '\0')),
       DunorConst::SBufferCorruption},
      {"negative notes length", Image(0, 1, "XXX.id i\x12\x14", std::string("*\xff\xff", 3)),
       DunorConst::SStreamReadError},
  };
  // A failed read must leave the cursor empty, with neither fields nor records.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDunorCursor t;
    EXPECT_FALSE(Read(t, c.bytes));
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.FieldCount(), 0);
  }
}

// Bytes from offset 40 to the end are one whole record. Appending a copy beyond the declared count
// is ignored, not treated as an error.
TEST_F(TableFileTest, ExtraRecordsAfterTheDeclaredCountAreIgnored) {
  auto bytes = FromHex(kWorkedExample);
  auto record = std::vector<uint8_t>(bytes.begin() + 40, bytes.end());
  bytes.insert(bytes.end(), record.begin(), record.end());
  TDunorCursor t;
  ASSERT_TRUE(Read(t, bytes)) << err;
  EXPECT_EQ(t.RecordCount(), 1);
}

// With PartialOpen, a short image still opens. The message is still reported, and the one record
// that was read stays.
TEST_F(TableFileTest, PartialOpenKeepsWhatItReadAndTheFirstError) {
  auto bytes = FromHex(kWorkedExample);
  bytes[5] = 2;
  TDunorCursor t;
  t.PartialOpen = true;
  EXPECT_TRUE(Read(t, bytes));
  EXPECT_EQ(err, DunorConst::RecordCountMismatch(1, 2));
  EXPECT_EQ(t.RecordCount(), 1);

  // A bad descriptor after a good one, then a record cut short: the
  // descriptor's error is the one reported.
  TDunorCursor p;
  p.PartialOpen = true;
  // The second descriptor has a non-numeric size, and the one-byte body also cuts the record
  // short. Only the first error is kept, and the good descriptor survives.
  EXPECT_TRUE(Read(p, Image(1, 2, "XXX.id i\x12XXX.s s4x\x12\x14", "\x04")));
  EXPECT_EQ(err, DunorConst::SBufferCorruption);
  EXPECT_EQ(p.FieldCount(), 1);
}

// PartialOpen cannot rescue an image whose header or section is incomplete. Both modes must fail
// with the same message and leave DeclaredFieldCount at zero.
TEST_F(TableFileTest, AHeaderCutShortFailsAlsoWithPartialOpen) {
  const auto section = Image(0, 1, "XXX.id i\x12\x14");
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"negative record count, cut after the field count", FromHex("00000000"
                                                                   "53"
                                                                   "ffffffff"
                                                                   "01000000")},
      {"negative field count, cut after it", FromHex("00000000"
                                                     "53"
                                                     "00000000"
                                                     "ffffffff")},
      {"cut after the kind", FromHex("00000000"
                                     "53")},
      {"cut inside the section", std::vector<uint8_t>(section.begin(), section.end() - 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool partial : {false, true}) {
      SCOPED_TRACE(partial ? "partial open" : "whole open");
      TDunorCursor t;
      t.PartialOpen = partial;
      EXPECT_FALSE(Read(t, c.bytes));
      EXPECT_EQ(err, DunorConst::SBufferCorruption);
      EXPECT_EQ(t.FieldCount(), 0);
      EXPECT_EQ(t.DeclaredFieldCount, 0);
    }
  }
}

// What the reader accepts is written back so that it reads the same, and
// writing that again gives the same bytes.
TEST_F(TableFileTest, WhatTheReaderAcceptsIsWrittenBackUnchanged) {
  // 42 is the byte '*', which also starts a notes block. A record whose first length code is 42
  // must therefore still be read as record data.
  const std::string letters42(42, 'q');
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // '~' separates annotations and is also the size character for a short string of 71. "~~d~"
  // means: type '~', default d, extra text empty.
  const Case cases[] = {
      {"short string of size 71, whose letter is the annotation mark", Image(0, 1, "XXX.a ~~~x\x12\x14")},
      {"the same with a default and no extra", Image(0, 1, "XXX.a ~~d~\x12\x14")},
      {"the same without annotations", Image(0, 1, "XXX.a ~\x12\x14")},
      {"first length code 42 after an empty notes block",
       Image(1, 1, "XXX.a h\x12\x14", std::string("*\0\0", 3) + "*" + letters42)},
      {"first length code 42 after notes", Image(1, 1, "XXX.a h\x12\x14", std::string("*\1\0n", 4) + "*" + letters42)},
      {"short string sizes from letters above Z", Image(0, 3, "XXX.a [\x12XXX.b h\x12XXX.c \xff\x12\x14")},
      {"an extra text holding '~' and byte 20", Image(0, 1, "XXX.a i~d~x~y\x14z\x12\x14")},
      {"a name holding byte 20", Image(0, 1,
                                       "XXX.a\x14"
                                       "b i\x12\x14")},
  };
  // Each accepted image is read, written, and read again. Names, types, sizes, default values,
  // extra texts, the first field's values and the notes must all survive the trip. The second
  // write must also equal the first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDunorCursor first;
    ASSERT_TRUE(Read(first, c.bytes)) << err;
    const auto written = Write(first);
    TDunorCursor again;
    ASSERT_TRUE(Read(again, written)) << err;
    ASSERT_EQ(again.FieldCount(), first.FieldCount());
    for (int i = 0; i < first.FieldCount(); ++i) {
      const TDunorField &a = *first.Fields(i), &b = *again.Fields(i);
      EXPECT_EQ(std::tie(b.FieldName, b.FieldType, b.Size, b.DefaultValue, b.Extra),
                std::tie(a.FieldName, a.FieldType, a.Size, a.DefaultValue, a.Extra));
    }
    ASSERT_EQ(again.RecordCount(), first.RecordCount());
    for (int r = 0; r < first.RecordCount(); ++r)
      EXPECT_EQ(again.GetString(again.Records(r)->Values, *again.Fields(0)),
                first.GetString(first.Records(r)->Values, *first.Fields(0)));
    EXPECT_EQ(again.Notes, first.Notes);
    EXPECT_EQ(Write(again), written);
  }
}

TEST_F(TableFileTest, AnnotationsOfAShortStringOfSize71ReadBack) {
  TDunorField f = Field("a", dtSmallStr, 71);
  f.Extra = "x";
  TDunorCursor t;
  t.DefineFields({f});
  // The writer gives the size character first, then an empty default and the extra text, each
  // after a '~'.
  EXPECT_EQ(t.FieldSection, "XXX.a ~~~x\x12\x14");
  TDunorCursor back;
  ASSERT_TRUE(Read(back, Write(t))) << err;
  EXPECT_EQ(back.Fields(0)->Size, 71);
  EXPECT_EQ(back.Fields(0)->DefaultValue, "");
  EXPECT_EQ(back.Fields(0)->Extra, "x");
}

TEST_F(TableFileTest, AFirstLengthCodeOf42IsNotTakenForNotes) {
  TDunorCursor t;
  t.DefineFields({Field("a", dtSmallStr, 49)});
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  // The first record's length code is 42, the notes marker. Notes must still read back empty, and
  // the record must keep all 42 characters.
  for (size_t length : {42, 7}) {
    t.SetString(buf.Data(), *t.Fields(0), std::string(length, 'q'));
    ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, err));
  }
  TDunorCursor back;
  ASSERT_TRUE(Read(back, Write(t))) << err;
  ASSERT_EQ(back.RecordCount(), 2);
  EXPECT_EQ(back.GetString(back.Records(0)->Values, *back.Fields(0)), std::string(42, 'q'));
  EXPECT_EQ(back.Notes, "");
}

TEST_F(TableFileTest, WriterFieldCountStaysWithinTheKnownFields) {
  for (int declared : {-1, 0, 1, 2}) {
    SCOPED_TRACE(declared);
    TDunorCursor t;
    t.DefineFields({Field("id", dtInteger)});
    t.DeclaredFieldCount = declared;
    TDunorCursor back;
    ASSERT_TRUE(Read(back, Write(t))) << err;
    // On write, the declared field count is clamped to the range from 0 to the number of defined
    // fields. -1 becomes 0, and 2 becomes 1.
    EXPECT_EQ(back.DeclaredFieldCount, std::clamp(declared, 0, 1));
  }
}

TEST_F(TableFileTest, FewerDescriptorsThanDeclaredSurviveARewrite) {
  // The section ends after one descriptor although two are declared.
  auto bytes = Image(1, 2, "XXX.id i\x12", std::string("\x04\x00\x07\x00\x00\x00", 6));
  TDunorCursor t;
  ASSERT_TRUE(Read(t, bytes)) << err;
  EXPECT_EQ(t.FieldCount(), 1);
  EXPECT_EQ(t.Records(0)->StoredSize, 6);
  auto again = Write(t);
  TDunorCursor back;
  ASSERT_TRUE(Read(back, again)) << err;
  // The rewrite declares only the field that was actually read.
  EXPECT_EQ(back.DeclaredFieldCount, 1);
  ASSERT_EQ(back.RecordCount(), 1);
  EXPECT_EQ(back.Records(0)->Values[0], 7);
}

TEST_F(TableFileTest, ProgressIsReportedOncePerChange) {
  TDunorCursor t;
  t.DefineFields({Field("id", dtInteger)});
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, err));
  std::vector<int> seen;
  t.OnProgress = [&](int p) { seen.push_back(p); };
  auto bytes = Write(t);
  // Three records report (i + 1) * 100 / 3 rounded, giving 33, 67 and 100, each value once, on
  // write and on read alike.
  EXPECT_EQ(seen, (std::vector<int>{33, 67, 100}));
  TDunorCursor back;
  std::vector<int> readSeen;
  back.OnProgress = [&](int p) { readSeen.push_back(p); };
  ASSERT_TRUE(Read(back, bytes));
  EXPECT_EQ(readSeen, (std::vector<int>{33, 67, 100}));
}

TEST_F(TableFileTest, SaveProgressCountsOnlyWrittenRecords) {
  // Four entries; the marked ones are gone (deleted, or removed for good)
  // and report nothing.
  struct Case {
    const char* name;
    std::vector<int> deleted, removed;
    std::vector<int> seen;
  };
  // Percentages follow each entry's position among all four entries, with skipped entries
  // reporting nothing. That is why "last removed" stops at 75 and "first two gone" starts at 75.
  const Case cases[] = {
      {"all written", {}, {}, {25, 50, 75, 100}},
      {"second deleted", {1}, {}, {25, 75, 100}},
      {"last removed", {}, {3}, {25, 50, 75}},
      {"first two gone", {0}, {1}, {75, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDunorCursor t;
    t.DefineFields({Field("id", dtInteger)});
    dunor::RecordBuffer buf = t.AllocRecordBuffer();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, err));
    // Removals run before CommitAll and deletions after it. In "first two gone", removing entry 1
    // first leaves Records(0) still pointing at the original first entry.
    for (int i : c.removed) ASSERT_TRUE(t.DeleteRecord(t.Records(i), err));  // inserted: removed at once
    t.CommitAll();
    for (int i : c.deleted) ASSERT_TRUE(t.DeleteRecord(t.Records(i), err));
    std::vector<int> seen;
    t.OnProgress = [&](int p) { seen.push_back(p); };
    Write(t);
    EXPECT_EQ(seen, c.seen);
  }
}

TEST_F(TableFileTest, WriterRefusesWhatItsReaderWouldNotRead) {
  const fs::path file = dir / "T.d";
  const std::string name = file.string();
  const char* kFile = name.c_str();
  struct Case {
    const char* name;
    std::function<void(TDunorCursor&)> spoil;
    std::string message;
  };
  // Each change breaks something the reader would refuse, such as a '~' or 0x12 inside a text or a
  // '.' or blank in a qualifier. The messages name the file.
  const Case cases[] = {
      {"string over 8191",
       [](TDunorCursor& t) {
         dunor::RecordBuffer b = t.AllocRecordBuffer();
         t.SetString(b.Data(), *t.Fields(1), std::string(8192, 'x'));
         std::string e;
         EXPECT_TRUE(t.PostRecord(b.Data(), t.Records(0), e)) << e;
       },
       DunorConst::StringTooLong(kFile, "name", 1, 8192)},
      {"tilde in a name", [](TDunorCursor& t) { t.Fields(0)->FieldName = "a~b"; },
       DunorConst::BadFieldText(kFile, "a~b")},
      {"separator in a default", [](TDunorCursor& t) { t.Fields(0)->DefaultValue = "\x12"; },
       DunorConst::BadFieldText(kFile, "id")},
      {"dot in a qualifier", [](TDunorCursor& t) { t.Fields(0)->Qualifier = "A.B"; },
       DunorConst::BadQualifier(kFile, "id")},
      {"blank in a qualifier", [](TDunorCursor& t) { t.Fields(0)->Qualifier = "A B"; },
       DunorConst::BadQualifier(kFile, "id")},
      {"tilde in a default", [](TDunorCursor& t) { t.Fields(0)->DefaultValue = "a~b"; },
       DunorConst::BadFieldText(kFile, "id")},
      {"separator in an extra text", [](TDunorCursor& t) { t.Fields(0)->Extra = "a\x12"; },
       DunorConst::BadFieldText(kFile, "id")},
      {"notes too long", [](TDunorCursor& t) { t.Notes.assign(32768, 'n'); }, DunorConst::NotesTooLong(32768)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDunorCursor t;
    MakeExample(t);
    // A good save is made first, so the test can show that a refused save leaves the earlier file
    // byte for byte.
    ASSERT_TRUE(t.SaveToFile(file.string(), 0, false, "", err)) << err;
    auto before = FileBytes(file);
    c.spoil(t);
    EXPECT_FALSE(t.SaveToFile(file.string(), 0, false, "", err));
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(FileBytes(file), before);
  }
  TDunorCursor ok;
  MakeExample(ok);
  // 32767 notes characters are the most accepted; 32768 is refused.
  ok.Notes.assign(32767, 'n');
  EXPECT_TRUE(ok.SaveToFile((dir / "notes.d").string(), 0, false, "", err)) << err;
}

TEST_F(TableFileTest, ShortStringSizesWithoutALetterOfTheirOwnAreRefused) {
  // Sizes above 35 take the characters after "Z"; where that character is
  // another type's letter, or past the last byte, no letter is left.
  struct Case {
    int size;
    bool writable;
  };
  const Case cases[] = {{35, true},  {36, true}, {41, true},  {42, false}, {49, true},
                        {50, false}, {71, true}, {200, true}, {201, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TDunorCursor t;
    t.DefineFields({Field("s", dtSmallStr, static_cast<uint16_t>(c.size))});
    rtl::TMemoryStream s;
    // Writable sizes must read back with the same type and size. Refused ones write nothing, and
    // their message uses "(memory)" in place of a file name.
    if (c.writable) {
      ASSERT_GE(t.WriteTable(s, err), 0) << err;
      TDunorCursor back;
      ASSERT_TRUE(Read(back, s.ToVector())) << err;
      EXPECT_EQ(back.Fields(0)->FieldType, dtSmallStr);
      EXPECT_EQ(back.Fields(0)->Size, c.size);
    } else {
      EXPECT_LT(t.WriteTable(s, err), 0);
      EXPECT_EQ(err, DunorConst::ShortStringSize("(memory)", "s", c.size));
      EXPECT_EQ(s.Size(), 0);
    }
  }
}

TEST_F(TableFileTest, SaveMakesTheBackupAndLeavesNoTemporaryFiles) {
  const fs::path file = dir / "menu.d";
  TDunorCursor t;
  MakeExample(t);
  ASSERT_TRUE(t.SaveToFile(file.string(), savAutoBackup, false, "", err)) << err;
  // The first save has no previous file to keep, so no backup appears.
  EXPECT_FALSE(fs::exists(dir / "menu.~d"));
  auto first = FileBytes(file);
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, err));
  ASSERT_TRUE(t.SaveToFile(file.string(), savAutoBackup, false, "", err)) << err;
  // The second save keeps the previous contents in menu.~d. The directory then holds only the
  // table and its backup, so no temporary files remain.
  EXPECT_EQ(FileBytes(dir / "menu.~d"), first);
  EXPECT_NE(FileBytes(file), first);
  size_t entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 2u);

  // Saving into a folder that does not exist fails, and the message includes the path.
  EXPECT_FALSE(t.SaveToFile((dir / "missing" / "x.d").string(), 0, false, "", err));
  EXPECT_NE(err.find("missing/x.d"), std::string::npos) << err;
}

// The reader treats every file as hostile: no truncation and no flipped byte
// of a valid image may crash it or read outside the bytes (the sanitizer
// build checks the second part).
TEST_F(TableFileTest, TruncatedAndCorruptedImagesNeverCrash) {
  TDunorCursor t;
  t.DefineFields({Field("i", dtInteger), Field("s", dtString, 20), Field("ss", dtSmallStr, 4), Field("m", dtMemo),
                  Field("d", dtDouble)});
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  for (int k = 0; k < 5; ++k) {
    t.SetString(buf.Data(), *t.Fields(1), std::string(static_cast<size_t>(k + 1), 'a'));
    t.SetString(buf.Data(), *t.Fields(2), "ab");
    t.SetBlob(buf.Data(), *t.Fields(3), "memo");
    ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, err));
  }
  t.Notes = "n";
  const auto image = Write(t);
  // Every proper prefix of the image, down to zero bytes, must fail to read.
  for (size_t n = 0; n < image.size(); ++n) {
    TDunorCursor r;
    EXPECT_FALSE(Read(r, std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(n)))) << n;
  }
  // A fixed seed makes the 3000 rounds repeatable. Each round changes three random bytes and
  // alternates PartialOpen. Only the absence of a crash matters, so the result is ignored.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    auto bytes = image;
    for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    TDunorCursor r;
    r.PartialOpen = (round & 1) != 0;
    Read(r, bytes);
  }
}

TEST_F(TableFileTest, AFileThatCannotBeReadIsNoTable) {
  struct Case {
    const char* name;
    fs::path path;
    int ioError;
  };
  const Case cases[] = {
      {"missing", dir / "missing.d", ENOENT},
      {"a folder", dir, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDunorCursor t;
    t.PartialOpen = true;
    int ioError = 0;
    // A file that cannot be opened or read reports its errno through ioError and leaves err empty,
    // even with PartialOpen set.
    EXPECT_FALSE(t.ReadTableFile(c.path.string(), err, ioError));
    EXPECT_EQ(ioError, c.ioError);
    EXPECT_EQ(err, "");
    EXPECT_EQ(t.FieldCount(), 0);
  }
  // Read from the offset it is at, the identity of the file as opened.
  const auto example = FromHex(kWorkedExample);
  const fs::path file = dir / "offset.d";
  std::ofstream(file, std::ios::binary)
      .write("xyz", 3)
      .write(reinterpret_cast<const char*>(example.data()), static_cast<std::streamsize>(example.size()));
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // The example starts after three leading bytes. Reading from the descriptor at offset 3 must
  // succeed, so ReadTable starts where the descriptor points.
  ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
  TDunorCursor t;
  int ioError = -1;
  EXPECT_TRUE(t.ReadTable(fd, err, ioError)) << err;
  ::close(fd);
  EXPECT_EQ(t.RecordCount(), 1);
  rtl::FileIdentity identity;
  TDunorCursor whole;
  // Opened by path, the same file starts with the three extra bytes and fails. The identity of the
  // opened file is still filled in.
  EXPECT_FALSE(whole.ReadTableFile(file.string(), err, ioError, &identity));
  EXPECT_EQ(err, DunorConst::SBufferCorruption);
  EXPECT_EQ(identity, rtl::FileIdentity::OfPath(file.string()));
}
