// `dunor hall-init`, and `dunor dump` / `check` of a hall's table, against a
// MariaDB server the test starts itself: a cafe folder whose tables hold a
// field of every type and every 1251 byte goes onto the server, and each
// server table dumps exactly as its file does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../commands.h"
#include "mariadb_server.h"
#include "schema.h"
#include "table/DunorCursor.h"

namespace fs = std::filesystem;

namespace {

// Shared by every test of the suite; stays null when the server could not start.
MariaDbServer* server = nullptr;

class HallCliTest : public ::testing::Test {
 protected:
  // A server that fails to start is not rethrown. Its message is kept in `failure`, so each test
  // fails in SetUp with that reason.
  static void SetUpTestSuite() {
    try {
      server = new MariaDbServer();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  // Each run gets a fresh folder cafe1, cafe2 and so on with demo data, a new database name, and a
  // hall.conf naming it.
  void SetUp() override {
    ASSERT_NE(server, nullptr) << failure;
    dir = fs::path(server->Dir()) / ("cafe" + std::to_string(++folders));
    ASSERT_EQ(schema::CreateDataFolder(dir.string(), true), "");
    database = server->NewDatabaseName();
    WriteConf(database);
  }
  void WriteConf(const std::string& db) {
    std::ofstream(dir / "hall.conf") << "Server=" << server->Socket() << "\nDatabaseName=" << db
                                     << "\nUserName=root\nPassword=\n";
    ::chmod((dir / "hall.conf").c_str(), 0600);
  }
  // Exit code, and what went to standard output and to standard error.
  struct Result {
    int code;
    std::string out, err;
  };
  // Calls RunDunor in-process and captures both streams.
  static Result Dunor(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunDunor(args, out, err);
    return {code, out.str(), err.str()};
  }
  std::string Path(const char* name) const { return (dir / name).string(); }

  inline static std::string failure;
  inline static int folders = 0;
  fs::path dir;
  std::string database;
};

// zal.d gains a field of every type after its own fields, with records at
// the edges of each type.
void AddEveryType(const std::string& file) {
  // Rewrites the file with its own fields plus one field per type from dtSmallInt to dtGraphic,
  // each named "x" and the type name. It writes four records: the file's first four values of its
  // own fields, and edge values of the new ones.
  TDunorCursor t;
  rtl::TMemoryStream s;
  std::string error;
  ASSERT_TRUE(s.LoadFromFile(file));
  ASSERT_TRUE(t.ReadTable(s, error)) << error;
  std::vector<TDunorField> fields;
  for (int i = 0; i < t.FieldCount(); ++i) fields.push_back(*t.Fields(i));
  for (int type = dtSmallInt; type <= dtGraphic; ++type) {
    TDunorField f;
    f.FieldName = "x" + std::string(dunor::DunorTypeNames[type]);
    f.FieldType = static_cast<uint8_t>(type);
    f.Size = type == dtSmallStr ? 35 : type == dtString ? 300 : 0;
    fields.push_back(f);
  }
  TDunorCursor wide;
  wide.DefineFields(fields);
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  const int32_t kInt[] = {0, -1, 2147483647, -2147483647 - 1};
  const double kReal[] = {0, 0.1, -1e308, 1.0 / 3};
  for (int r = 0; r < 4; ++r) {
    dunor::RecordBuffer b = wide.AllocRecordBuffer();
    for (int i = 0; i < wide.FieldCount(); ++i) {
      const TDunorField& f = *wide.Fields(i);
      uint8_t* slot = b.Data() + f.Offset;
      if (i < t.FieldCount()) {
        // Original fields of records beyond the file's count stay zero. Referenced types are
        // copied as strings, and the rest as raw DataSize bytes.
        if (r < t.RecordCount()) {
          if (dunor::IsReferencedType(f.FieldType))
            wide.SetString(b.Data(), f, t.GetString(t.Records(r)->Values, *t.Fields(i)));
          else
            std::memcpy(slot, t.Records(r)->Values + f.Offset, f.DataSize);
        }
        continue;
      }
      switch (f.FieldType) {
        case dtSmallInt:
        case dtBoolean: {
          // SmallInt and Boolean take the high 16 bits: 0, -1, 2147483647 and the minimum give 0,
          // -1, 32767 and -32768.
          const int16_t v = static_cast<int16_t>(kInt[r] >> 16);
          std::memcpy(slot, &v, 2);
          break;
        }
        case dtInteger:
        case dtAutoInc: std::memcpy(slot, &kInt[r], 4); break;
        case dtInt64: {
          const int64_t v = int64_t{kInt[r]} << 31;
          std::memcpy(slot, &v, 8);
          break;
        }
        case dtDouble:
        case dtCurrency: std::memcpy(slot, &kReal[r], 8); break;
        case dtDate: {
          const int32_t v = r * 1217000;
          std::memcpy(slot, &v, 4);
          break;
        }
        case dtTime: std::memcpy(slot, &kInt[r], 4); break;
        case dtDateTime: {
          const double v = r * 730120.0 * 86400000 + r * 1234;
          std::memcpy(slot, &v, 8);
          break;
        }
        // The 255 bytes 1..255 are cut into 35-byte SmallStr slices starting at 0, 60, 120 and
        // 180. String gets all of them, except record 0, which gets an empty string.
        case dtSmallStr: wide.SetString(b.Data(), f, all.substr(static_cast<size_t>(r) * 60, 35)); break;
        case dtString: wide.SetString(b.Data(), f, r ? all : ""); break;
        // Blobs of records 1-3 hold r*1000 zero bytes followed by all 255 bytes; record 0's blob
        // is empty.
        default: wide.SetBlob(b.Data(), f, r ? std::string(r * 1000, '\0') + all : "");
      }
    }
    ASSERT_TRUE(wide.PostRecord(b.Data(), nullptr, error)) << error;
  }
  ASSERT_TRUE(wide.SaveToFile(file, 0, false, "", error)) << error;
}

}  // namespace

TEST_F(HallCliTest, EveryTableDumpsFromTheServerExactlyAsFromItsFile) {
  AddEveryType(Path("zal.d"));
  const Result init = Dunor({"hall-init", dir.string()});
  ASSERT_EQ(init.code, 0) << init.err;
  // The output must start with the database name and the 9 table count.
  EXPECT_EQ(init.out.rfind("created hall \"" + database + "\": 9 tables, ", 0), 0u) << init.out;
  for (const schema::TableSpec& spec : schema::Tables()) {
    // Drops the ".d" suffix to get the hall's table name.
    const std::string table = std::string(spec.file).substr(0, std::strlen(spec.file) - 2);
    SCOPED_TRACE(table);
    const Result file = Dunor({"dump", Path(spec.file)});
    const Result hall = Dunor({"dump", Path("hall.conf"), table});
    ASSERT_EQ(hall.code, 0) << hall.err;
    // The server's dump of each table must equal the file's dump byte for byte, head line
    // included.
    EXPECT_EQ(hall.out, file.out);
    EXPECT_EQ(Dunor({"check", Path("hall.conf"), table}).out, Dunor({"check", Path(spec.file)}).out);
  }
  // The filtered dump goes through a table component on the server.
  EXPECT_EQ(Dunor({"dump", Path("hall.conf"), "menu", "--filter", "price > 100"}).out,
            Dunor({"dump", Path("menu.d"), "--filter", "price > 100"}).out);
  // The demo folder's 3 templates must all be stored on the server.
  EXPECT_EQ(server->Sql(database, "SELECT COUNT(*) FROM _templates"), std::vector<std::string>{"3"});
}

TEST_F(HallCliTest, ASecondHallInitIsRefusedNamingWhatItFound) {
  ASSERT_EQ(Dunor({"hall-init", dir.string()}).code, 0);
  const Result again = Dunor({"hall-init", dir.string()});
  // The first hall-init must have succeeded, so the second one fails on the hall it finds.
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(again.err, "dunor: Database \"" + database +
                           "\" already holds a hall (it has table \"_hall\"); nothing was changed\n");
}

TEST_F(HallCliTest, WhatHallInitAndDumpRefuse) {
  // "DIR" in the arguments and the message stands for each case's own folder.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  const Case kCases[] = {
      {"a line out of order",
       [](const fs::path& d) { std::ofstream(d / "hall.conf") << "DatabaseName=x\nServer=\nUserName=\nPassword=\n"; },
       {"hall-init", "DIR"},
       1,
       "dunor: DIR/hall.conf: line 1 must start with \"Server=\"\n"},
      {"no database",
       [](const fs::path& d) { std::ofstream(d / "hall.conf") << "Server=\nDatabaseName=\nUserName=\nPassword=\n"; },
       {"hall-init", "DIR"},
       1,
       "dunor: DIR/hall.conf names no database (DatabaseName=)\n"},
      {"a table file missing",
       [](const fs::path& d) { fs::remove(d / "oper.d"); },
       {"hall-init", "DIR"},
       1,
       "dunor: cannot read DIR/oper.d: No such file or directory\n"},
      {"a template missing",
       [](const fs::path& d) { fs::remove(d / "dayrep.frf"); },
       {"hall-init", "DIR"},
       1,
       "dunor: cannot read DIR/dayrep.frf: No such file or directory\n"},
      {"dump without a table", nullptr, {"dump", "DIR/hall.conf"}, 2, "dunor: dump takes hall.conf and a table name\n"},
      {"a copy from a hall",
       nullptr,
       {"copy", "DIR/hall.conf", "DIR/zal.d"},
       2,
       "dunor: copy takes table files; a hall's table is read with dump\n"},
      {"a table the hall lacks",
       nullptr,
       {"dump", "DIR/hall.conf", "kitchen"},
       1,
       "dunor: The hall has no table \"kitchen\"\n"},
  };
  auto expand = [this](std::string s) {
    for (size_t at; (at = s.find("DIR")) != std::string::npos;) s.replace(at, 3, dir.string());
    return s;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // SetUp is called again so each case gets its own folder and database. The missing-table case
    // needs a hall to exist first, and `prepare` then changes the folder before the command runs.
    SetUp();
    if (c.name == std::string("a table the hall lacks")) {
      ASSERT_EQ(Dunor({"hall-init", dir.string()}).code, 0);
    }
    if (c.prepare) c.prepare(dir);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    const Result r = Dunor(args);
    EXPECT_EQ(r.code, c.code);
    // Only the start of err is compared, because usage errors (code 2) print kUsage after the
    // message.
    EXPECT_EQ(r.err.substr(0, expand(c.err).size()), expand(c.err));
  }
}
