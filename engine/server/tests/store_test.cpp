// The dataset layer on a hall store, against the in-memory store: the
// station cases, and the faults only the in-memory store can stage exactly.
#include <gtest/gtest.h>

#include <filesystem>

#include "server/hall_config.h"
#include "server/memory_store.h"
#include "server/row_codec.h"
#include "station_cases.h"

namespace {

// The shared holder keeps the store made last; freshHall replaces it, and station returns that
// same store object again, so all stations of one test share its in-memory state.
HallBackend MemoryBackend() {
  auto hall = std::make_shared<std::shared_ptr<dunor::MemoryHallStore>>();
  // Both lambdas own a copy of the holder, which keeps it alive for as long as the backend's
  // factories exist.
  return {"Memory", [hall] { return *hall = std::make_shared<dunor::MemoryHallStore>(); },
          [hall] { return std::shared_ptr<dunor::HallStore>(*hall); }};
}

// Each test gets its own in-memory store holding the small hall, reachable through `store` so the
// test can set its fault flags and read its counters.
class MemoryHallTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateSmallHall(*store); }
  std::shared_ptr<dunor::MemoryHallStore> store = std::make_shared<dunor::MemoryHallStore>();
};

}  // namespace

// Runs every station case against the in-memory store, with "Memory" as the name of the instance.
INSTANTIATE_TEST_SUITE_P(Memory, StationTest, ::testing::Values(MemoryBackend()),
                         [](const auto& p) { return p.param.name; });

TEST_F(MemoryHallTest, ACommitWhoseReplyWasLostIsAskedAboutAndNeverAppliedTwice) {
  Station a(store);
  a.zal.Append();
  a.zal.FieldByName("bname")->SetAsString("Pie");
  a.zal.Post();
  ASSERT_TRUE(Station::Go(a.zal, "Tea"));
  a.zal.Edit();
  a.zal.FieldByName("kol")->SetAsInteger(8);
  a.zal.Post();
  ASSERT_TRUE(Station::Go(a.zal, "Soup"));
  a.zal.Delete();
  // The next commit goes through, but its reply is dropped, so the station cannot tell whether its
  // save landed.
  store->LoseNextCommitReply = true;
  EXPECT_EQ(ErrorText([&] { a.zal.FlushChanges(); }), std::string("tZal: ") + DunorConst::SSaveOutcomeUnknown);
  EXPECT_EQ(store->Commits(), 1) << "it did commit";
  // The insert, the edit and the delete all stay pending while the outcome is unknown.
  EXPECT_TRUE(a.zal.HasChanges()) << "kept until the outcome is known";
  // More work while the outcome is open; the next save asks first and sends
  // only what the lost set did not hold.
  ASSERT_TRUE(Station::Go(a.zal, "Pie"));
  a.zal.Edit();
  a.zal.FieldByName("kol")->SetAsInteger(2);
  a.zal.Post();
  // This save first asks whether the lost set landed and then sends only the new edit of Pie,
  // which is why exactly one more commit is counted.
  a.zal.FlushChanges();
  EXPECT_EQ(store->Commits(), 2);
  EXPECT_FALSE(a.zal.HasChanges());
  Station b(store);
  // The result of both sets: Soup deleted, Tea at kol 8 and Pie at kol 2, with nothing applied
  // twice.
  EXPECT_EQ(Station::Names(b.zal), "Tea Pie ");
  ASSERT_TRUE(Station::Go(b.zal, "Pie"));
  EXPECT_EQ(b.zal.FieldByName("kol")->AsInteger(), 2);
  ASSERT_TRUE(Station::Go(b.zal, "Tea"));
  EXPECT_EQ(b.zal.FieldByName("kol")->AsInteger(), 8);
}

TEST_F(MemoryHallTest, AnUnreachableServerKeepsThePendingChangesForTheNextSave) {
  Station a(store);
  a.zal.Append();
  a.zal.FieldByName("bname")->SetAsString("Pie");
  a.zal.Post();
  // While the flag is set, both saving and refreshing fail with the same error text.
  store->Unreachable = true;
  EXPECT_EQ(ErrorText([&] { a.zal.FlushChanges(); }),
            "tZal: Cannot reach the hall server memory: the store is set unreachable");
  EXPECT_EQ(ErrorText([&] { a.zal.Refresh(); }),
            "tZal: Cannot reach the hall server memory: the store is set unreachable");
  EXPECT_TRUE(a.zal.HasChanges());
  // Once the store can be reached again, the same pending changes save without being built anew.
  store->Unreachable = false;
  a.zal.FlushChanges();
  Station b(store);
  EXPECT_EQ(Station::Names(b.zal), "Tea Soup Pie ");
}

TEST_F(MemoryHallTest, AReplayedSetChangesNothing) {
  std::vector<dunor::StoredRow> rows = store->Rows("zal");
  dunor::ChangeSet set;
  set.id = dunor::RecordId::New();
  // The row change lists its kind, the row id, the version read from the store and no values,
  // which is enough for a delete.
  set.tables.push_back({"zal", {{dunor::RowChange::kDelete, rows[0].id, rows[0].version, {}}}});
  dunor::ApplyResult first = store->Apply(set);
  ASSERT_EQ(first.status, dunor::ApplyResult::kApplied) << first.error;
  // Applying the same set, with the same id, a second time reports kAlreadyApplied with the first
  // revision and makes no second commit.
  dunor::ApplyResult again = store->Apply(set);
  EXPECT_EQ(again.status, dunor::ApplyResult::kAlreadyApplied);
  EXPECT_EQ(again.revision, first.revision);
  EXPECT_EQ(store->Commits(), 1);
  EXPECT_EQ(store->Rows("zal").size(), 1u);
}

TEST_F(MemoryHallTest, ASecondHallOnTheSameStoreIsRefused) {
  std::string error;
  dunor::HallContent none;
  // Even empty content is refused once the store holds a hall, and nothing is changed.
  EXPECT_FALSE(store->CreateHall(none, error));
  EXPECT_EQ(error, "Database \"memory\" already holds a hall (it has table \"_hall\"); nothing was changed");
}

TEST(HallValuesTest, EveryTypeGoesThroughStoredValuesUnchanged) {
  TDunorCursor t;
  std::vector<TDunorField> fields;
  // Every type from dtSmallInt to dtGraphic, both included, gets one field; dtSmallStr gets size
  // 35 and every other type size 100.
  for (int type = dtSmallInt; type <= dtGraphic; ++type)
    fields.push_back(Field("f" + std::to_string(type), static_cast<uint8_t>(type), type == dtSmallStr ? 35 : 100));
  t.DefineFields(std::move(fields));
  dunor::RecordBuffer in = t.AllocRecordBuffer(), out = t.AllocRecordBuffer();
  for (int i = 0; i < t.FieldCount(); ++i) {
    const TDunorField& f = *t.Fields(i);
    if (f.FieldType == dtSmallStr || f.FieldType == dtString) {
      std::string all;
      // The characters run from 1 to 255, so no byte is zero; dtSmallStr gets the 35 characters
      // starting at index 200.
      for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
      t.SetString(in.Data(), f, f.FieldType == dtSmallStr ? all.substr(200, 35) : all);
    } else if (dunor::IsBlobType(f.FieldType)) {
      // The explicit length keeps the embedded zero byte, which a plain C-string constructor would
      // stop at.
      t.SetBlob(in.Data(), f, std::string("\0\1\2\xff", 4));
    } else {
      // A fill that differs per byte and per field, so a value decoded into the wrong place or
      // order shows up; for example field 0 gets 0x81 and then 0x88.
      for (int b = 0; b < f.DataSize; ++b) in.Data()[f.Offset + b] = static_cast<uint8_t>(0x81 + 7 * b + i);
    }
  }
  std::vector<dunor::StoredValue> row;
  dunor::EncodeRow(t, in.Data(), row);
  // Decoding goes into a second buffer, so nothing left over from `in` can make the comparison
  // pass.
  dunor::DecodeRow(t, row, out.Data());
  for (int i = 0; i < t.FieldCount(); ++i) {
    const TDunorField& f = *t.Fields(i);
    SCOPED_TRACE(dunor::DunorTypeNames[f.FieldType]);
    // For types that IsReferencedType picks out, the value is compared through GetString; every
    // other type is compared byte for byte over its DataSize.
    if (dunor::IsReferencedType(f.FieldType))
      EXPECT_EQ(t.GetString(out.Data(), f), t.GetString(in.Data(), f));
    else
      EXPECT_EQ(ToHex(out.Data() + f.Offset, f.DataSize), ToHex(in.Data() + f.Offset, f.DataSize));
  }
}

TEST(HallConfigTest, ServerLineTakenApart) {
  struct Case {
    const char* server;
    const char* host;
    unsigned port;
    const char* socket;
    const char* error;
  };
  const Case kCases[] = {
      {"", "", 0, "", ""},
      {"db.cafe", "db.cafe", 0, "", ""},
      {"10.0.0.5:3307", "10.0.0.5", 3307, "", ""},
      {"[::1]:3306", "::1", 3306, "", ""},
      {"/run/mysqld/mysqld.sock", "", 0, "/run/mysqld/mysqld.sock", ""},
      {"db:0", "", 0, "", "Server=db:0 is not a host, host:port or the absolute path of a socket"},
      {"db:70000", "", 0, "", "Server=db:70000 is not a host, host:port or the absolute path of a socket"},
      {"db:x", "", 0, "", "Server=db:x is not a host, host:port or the absolute path of a socket"},
      {":3306", "", 0, "", "Server=:3306 is not a host, host:port or the absolute path of a socket"},
      {"run/sock", "", 0, "", "Server=run/sock is not a host, host:port or the absolute path of a socket"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.server);
    dunor::HallConfig config;
    std::string error;
    // Only the Server= line changes between cases; the password "p=q" checks that a value may
    // itself hold '='.
    const bool ok = dunor::HallConfig::FromParams(
        {std::string("Server=") + c.server, "DatabaseName=cafe", "UserName=u", "Password=p=q"}, config, error);
    EXPECT_EQ(error, c.error);
    // A case is expected to succeed exactly when its error text is empty.
    EXPECT_EQ(ok, *c.error == '\0');
    if (!ok) continue;
    EXPECT_EQ(config.host, c.host);
    EXPECT_EQ(config.port, c.port);
    EXPECT_EQ(config.socket, c.socket);
    EXPECT_EQ(config.database, "cafe");
    EXPECT_EQ(config.password, "p=q");
  }
}

TEST(HallConfigTest, HallConfIsTheFourLinesInTheirOrder) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case kCases[] = {
      {"Server=/s\nDatabaseName=cafe\nUserName=u\nPassword=p\n", ""},
      {"Server=/s\r\nDatabaseName=cafe\r\nUserName=u\r\nPassword=p", ""},
      {"DatabaseName=cafe\nServer=/s\nUserName=u\nPassword=p\n", "hall.conf: line 1 must start with \"Server=\""},
      {"Server=/s\nDatabaseName=cafe\nUserName=u\n", "hall.conf: line 4 must start with \"Password=\""},
      {"Server=/s\nDatabaseName=cafe\nUserName=u\nPassword=p\nPort=1\n",
       "hall.conf: line 5 is more than the four lines Server=, DatabaseName=, UserName=, Password="},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    dunor::HallConfig config;
    std::string error;
    // Any line ending, CRLF or LF, is accepted, and so is a missing final newline; each error
    // names the source "hall.conf" and the line by its number counted from 1.
    EXPECT_EQ(dunor::HallConfig::Parse(c.text, "hall.conf", config, error), *c.error == '\0');
    EXPECT_EQ(error, c.error);
  }
}

TEST(HallDatabaseTest, OnlyVdnMySQLWithADatabaseNameIsOnAServer) {
  TDunorDatabase db;
  EXPECT_FALSE(db.OnServer());
  db.SetDriverName(vdnMSSQL);
  // Index 1 of Params is the DatabaseName= line.
  db.Params()[1] = "DatabaseName=cafe";
  EXPECT_FALSE(db.OnServer());
  db.SetDriverName(vdnMySQL);
  // The driver alone is not enough while DatabaseName stays empty.
  EXPECT_FALSE(db.OnServer()) << "the template's DatabaseName= is empty";
  db.Params()[1] = "DatabaseName=cafe";
  EXPECT_TRUE(db.OnServer());
}

TEST(HallDatabaseTest, AnEmptyDatabaseNameKeepsTableFiles) {
  ScratchFolder dir("hall_files");
  TDunorCursor zal;
  DefineOrderLines(zal);
  AddLine(zal, 1, "Tea", 2, 1.5);
  std::string error;
  ASSERT_TRUE(zal.SaveToFile((dir / "zal.d").string(), 0, false, "", error)) << error;
  TDunorDatabase db;
  db.SetDriverName(vdnMySQL);
  // With no DatabaseName the table is read from the file under this path instead of from a server.
  db.SetDatabasePath((dir / "").string());
  TDunorTable t("tZal");
  t.SetDatabase(&db);
  t.SetTableName("zal.d");
  t.Open();
  // A table opened from a file has no server table, and its rows carry no identity.
  EXPECT_EQ(t.ServerTable(), nullptr);
  EXPECT_EQ(t.FieldByName("bname")->AsString(), "Tea");
  EXPECT_TRUE(t.RecordIdentity().Empty());
}

TEST(HallDatabaseTest, AServerDatabaseWithoutADriverSaysSo) {
  TDunorDatabase db;
  db.SetDriverName(vdnMySQL);
  db.Params() = {"Server=", "DatabaseName=cafe", "UserName=", "Password="};
  TDunorTable t("tZal");
  t.SetDatabase(&db);
  t.SetTableName("zal.d");
  // Server parameters with no hall driver make Open fail with this text.
  EXPECT_EQ(ErrorText([&] { t.Open(); }), "tZal: Error opening table: This program has no driver for a hall server");
}

TEST_F(MemoryHallTest, AFailureForWantOfTheServerSaysSoAndTheLocksGoWithIt) {
  Station a(store);
  a.zal.First();
  a.zal.Delete();
  const dunor::ChangeSet set = TDunorDataset::PendingChangeSet({&a.zal});
  ASSERT_EQ(store->TryLock("stol1", "a").status, dunor::LockResult::kTaken);
  store->Unreachable = true;
  // An unreachable store fails the apply as kFailed and marks it unreachable, and lock requests
  // fail as well.
  dunor::ApplyResult r = store->Apply(set);
  EXPECT_EQ(r.status, dunor::ApplyResult::kFailed);
  EXPECT_TRUE(r.unreachable);
  EXPECT_EQ(store->TryLock("stol2", "a").status, dunor::LockResult::kFailed);
  store->Unreachable = false;
  // The lock "a" held was dropped with the connection, so "b" can take it once the store is back.
  EXPECT_EQ(store->TryLock("stol1", "b").status, dunor::LockResult::kTaken) << "the lock went with the connection";
  store->LoseNextCommitReply = true;
  r = store->Apply(set);
  // A commit whose reply is lost is reported as kUnknown and also counts as unreachable.
  EXPECT_EQ(r.status, dunor::ApplyResult::kUnknown);
  EXPECT_TRUE(r.unreachable);
  dunor::ChangeSet other = set;
  other.id = dunor::RecordId::New();
  // The lost-reply apply did commit the delete, so the same delete under a new set id finds the
  // row already changed and is refused as a conflict, not as an outage.
  r = store->Apply(other);
  EXPECT_EQ(r.status, dunor::ApplyResult::kConflict);
  EXPECT_FALSE(r.unreachable) << "a conflict is no outage";
}
