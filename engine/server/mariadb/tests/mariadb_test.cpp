// The hall store on a real MariaDB server that this test binary starts (one
// per run, a fresh database per test): the station cases, every type, the
// hall's layout, and a loopback proxy that refuses, resets, stalls and cuts
// connections around a COMMIT.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "mariadb_environment.h"
#include "rtl/datetime.h"
#include "server/mariadb/mariadb_store.h"
#include "server/row_codec.h"
#include "station_cases.h"
#include "tcp_proxy.h"

namespace {

MariaDbServer& Server() { return TestServer(); }

// Short time-outs: a test of a stalled server ends in seconds.
dunor::StoreOptions QuickOptions() {
  dunor::StoreOptions o;
  o.connectTimeoutS = 2;
  o.readTimeoutS = 2;
  o.writeTimeoutS = 2;
  return o;
}

HallBackend MariaDbBackend() {
  auto database = std::make_shared<std::string>();
  auto station = [database] {
    return std::shared_ptr<dunor::HallStore>(
        std::make_shared<dunor::MariaDbHallStore>(Server().Config(*database), QuickOptions()));
  };
  return {"MariaDB",
          [database, station] {
            *database = Server().NewDatabaseName();
            return station();
          },
          station};
}

class MariaDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_THROW(Server()) << TestServerFailure();
    database = Server().NewDatabaseName();
  }
  std::shared_ptr<dunor::MariaDbHallStore> Store(const std::string& server = {}) {
    dunor::HallConfig c = Server().Config(database);
    if (!server.empty()) {
      std::string error;
      std::vector<std::string> params = {"Server=" + server, "DatabaseName=" + database, "UserName=root", "Password="};
      EXPECT_TRUE(dunor::HallConfig::FromParams(params, c, error)) << error;
    }
    return std::make_shared<dunor::MariaDbHallStore>(c, QuickOptions());
  }
  std::string database;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(MariaDB, StationTest, ::testing::Values(MariaDbBackend()),
                         [](const auto& p) { return p.param.name; });

// A table with a field of every type and records at the edges of each.
TEST_F(MariaDbTest, EveryTypeRoundTripsBitForBit) {
  TDunorCursor t;
  std::vector<TDunorField> fields;
  for (int type = dtSmallInt; type <= dtGraphic; ++type)
    fields.push_back(Field("f" + std::to_string(type), static_cast<uint8_t>(type), type == dtSmallStr ? 35 : 8191));
  fields[0].DefaultValue = "7";
  fields[0].Qualifier = "ABC";
  fields[1].Extra = "extra";
  t.DefineFields(std::move(fields));
  t.Notes = "Заметки";
  std::string all;  // every byte but the zero one: 1251 texts
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  const double kDoubles[] = {0.1, -1.0 / 3, 1e308, -std::numeric_limits<double>::denorm_min(), 0};
  const int32_t kDates[] = {1, 693594, 730120, 3652059, 0};
  const int32_t kTimes[] = {1, 86399999, -5, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
  const double kDateTimes[] = {86400000.0, 693594.0 * 86400000 + 1, 3652059.0 * 86400000 + 86399999, 0,
                               730120.0 * 86400000};
  const int64_t kInts[] = {std::numeric_limits<int64_t>::min(), -1, 4294967301, std::numeric_limits<int64_t>::max(), 0};
  const int16_t kSmall[] = {-32768, 32767, -1, 5, 0};
  for (int r = 0; r < 5; ++r) {
    dunor::RecordBuffer b = t.AllocRecordBuffer();
    for (int i = 0; i < t.FieldCount(); ++i) {
      const TDunorField& f = *t.Fields(i);
      uint8_t* slot = b.Data() + f.Offset;
      switch (f.FieldType) {
        case dtSmallInt:
        case dtBoolean: std::memcpy(slot, &kSmall[r], 2); break;
        case dtInteger:
        case dtAutoInc: {
          const int32_t v = static_cast<int32_t>(kInts[r] >> (r == 2 ? 0 : 32));
          std::memcpy(slot, &v, 4);
          break;
        }
        case dtInt64: std::memcpy(slot, &kInts[r], 8); break;
        case dtDouble:
        case dtCurrency: std::memcpy(slot, &kDoubles[r], 8); break;
        case dtDate: std::memcpy(slot, &kDates[r], 4); break;
        case dtTime: std::memcpy(slot, &kTimes[r], 4); break;
        case dtDateTime: std::memcpy(slot, &kDateTimes[r], 8); break;
        case dtSmallStr: t.SetString(b.Data(), f, all.substr(static_cast<size_t>(r) * 50 + 1, 35)); break;
        case dtString: t.SetString(b.Data(), f, r == 4 ? std::string() : all + std::string(r * 1000, '\x98')); break;
        default:
          t.SetBlob(b.Data(), f, r == 4 ? std::string() : std::string(static_cast<size_t>(r) * 300000 + 3, '\0') + all);
      }
    }
    std::string error;
    ASSERT_TRUE(t.PostRecord(b.Data(), nullptr, error)) << error;
  }
  t.CommitAll();
  auto store = Store();
  dunor::HallContent content;
  content.tables = {{"types", &t}};
  std::string error;
  ASSERT_TRUE(store->CreateHall(content, error)) << error;

  TDunorCursor back;
  uint64_t revision = 0;
  dunor::TableBuilder builder(back, nullptr);
  ASSERT_TRUE(Store()->LoadTable("types", builder, revision, error)) << error;
  builder.Finish();
  EXPECT_EQ(revision, 1u);
  ASSERT_EQ(back.FieldCount(), t.FieldCount());
  EXPECT_EQ(back.Notes, t.Notes);
  ASSERT_EQ(back.RecordCount(), 5);
  for (int i = 0; i < t.FieldCount(); ++i) {
    const TDunorField &a = *t.Fields(i), &z = *back.Fields(i);
    SCOPED_TRACE(dunor::DunorTypeNames[a.FieldType]);
    EXPECT_EQ(std::tie(a.FieldName, a.Qualifier, a.FieldType, a.Size, a.DefaultValue, a.Extra),
              std::tie(z.FieldName, z.Qualifier, z.FieldType, z.Size, z.DefaultValue, z.Extra));
  }
  std::vector<dunor::StoredValue> want, got;
  for (int r = 0; r < 5; ++r) {
    SCOPED_TRACE("record " + std::to_string(r + 1));
    dunor::EncodeRow(t, t.Records(r)->Values, want);
    dunor::EncodeRow(back, back.Records(r)->Values, got);
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(dunor::DunorTypeNames[t.Fields(static_cast<int>(i))->FieldType]);
      EXPECT_EQ(want[i].i, got[i].i);
      EXPECT_EQ(std::memcmp(&want[i].d, &got[i].d, 8), 0) << want[i].d << " came back as " << got[i].d;
      EXPECT_TRUE(want[i].bytes == got[i].bytes);
    }
  }
  // A plain SELECT shows exactly the fields and the records.
  EXPECT_EQ(Server().Sql(database, "SELECT COUNT(*) FROM types"), std::vector<std::string>{"5"});
  EXPECT_EQ(Server().Sql(database, "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = '" + database +
                                       "' AND table_name = 'types' AND extra NOT LIKE '%INVISIBLE%'"),
            std::vector<std::string>{std::to_string(t.FieldCount())});
  EXPECT_EQ(Server().Sql(database, "SELECT f7 FROM types LIMIT 3"),
            (std::vector<std::string>{"0001-01-01", "1899-12-30", "2000-01-01"}));
}

TEST_F(MariaDbTest, ValuesTheColumnsCannotHoldAreRefusedNamingThem) {
  TDunorCursor t;
  t.DefineFields({Field("d", dtDate), Field("dt", dtDateTime), Field("x", dtDouble)});
  dunor::HallContent content;
  content.tables = {{"t", &t}};
  std::string error;
  auto store = Store();
  ASSERT_TRUE(store->CreateHall(content, error)) << error;
  struct Case {
    int field;
    dunor::StoredValue value;
    const char* error;
  };
  const Case kCases[] = {
      {0,
       {-3, 0, {}},
       "Table \"t\", field 'd', record 1: the server cannot hold day number -3 (dates run from 0001-01-01 to "
       "9999-12-31)"},
      {1,
       {0, 0.5, {}},
       "Table \"t\", field 'dt', record 1: the server cannot hold a date and time that is not a whole millisecond "
       "from 0001-01-01 to 9999-12-31"},
      {2,
       {0, std::nan(""), {}},
       "Table \"t\", field 'x', record 1: the server cannot hold a number that is not finite"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    dunor::ChangeSet set;
    set.id = dunor::RecordId::New();
    dunor::RowChange row{dunor::RowChange::kInsert, dunor::RecordId::New(), 0, std::vector<dunor::StoredValue>(3)};
    row.values[static_cast<size_t>(c.field)] = c.value;
    set.tables.push_back({"t", {row}});
    const dunor::ApplyResult r = store->Apply(set);
    EXPECT_EQ(r.status, dunor::ApplyResult::kFailed);
    EXPECT_EQ(r.error, c.error);
  }
  EXPECT_EQ(Server().Sql(database, "SELECT revision FROM _hall"), std::vector<std::string>{"1"});
}

TEST_F(MariaDbTest, ADatabaseThatHoldsAHallIsRefusedAndLeftUntouched) {
  auto store = Store();
  CreateSmallHall(*store);
  TDunorCursor other;
  DefineOrderLines(other);
  dunor::HallContent content;
  content.tables = {{"zal", &other}};
  std::string error;
  EXPECT_FALSE(Store()->CreateHall(content, error));
  EXPECT_EQ(error, "Database \"" + database + "\" already holds a hall (it has table \"_hall\"); nothing was changed");
  EXPECT_EQ(Server().Sql(database, "SELECT bname FROM zal"), (std::vector<std::string>{"Tea", "Soup"}));
  // A database with only a table of that name is refused too.
  database = Server().NewDatabaseName();
  Server().Sql("", "CREATE DATABASE " + database);
  Server().Sql(database, "CREATE TABLE zal (x INT)");
  EXPECT_FALSE(Store()->CreateHall(content, error));
  EXPECT_EQ(error, "Database \"" + database + "\" already holds a hall (it has table \"zal\"); nothing was changed");
}

// --- another session holding rows a save needs -------------------------------

// A session of the test's own, as another program on the hall whose
// transaction holds rows.
class OtherSession {
 public:
  OtherSession(const MariaDbServer& server, const std::string& database) : m_(mysql_init(nullptr)) {
    if (!mysql_real_connect(m_, nullptr, "root", "", database.c_str(), 0, server.Socket().c_str(), 0))
      throw std::runtime_error(std::string("cannot connect: ") + mysql_error(m_));
  }
  ~OtherSession() { mysql_close(m_); }
  OtherSession(const OtherSession&) = delete;
  OtherSession& operator=(const OtherSession&) = delete;

  // Runs `sql` and reads its rows; the server's error number, 0 for none.
  unsigned Run(const std::string& sql) {
    if (mysql_query(m_, sql.c_str())) return mysql_errno(m_);
    if (MYSQL_RES* res = mysql_store_result(m_)) {
      const unsigned last = mysql_num_fields(res) - 1;
      while (MYSQL_ROW row = mysql_fetch_row(res)) lastValue_ = row[last] ? row[last] : "";
      mysql_free_result(res);
    }
    return 0;
  }
  // A counter of the server's, e.g. how often any session began to wait for
  // a row lock (Innodb_row_lock_waits).
  uint64_t Status(const std::string& name) {
    if (Run("SHOW GLOBAL STATUS LIKE '" + name + "'") != 0) throw std::runtime_error(mysql_error(m_));
    return std::stoull(lastValue_);
  }
  // Waits until `name` has grown to `count`, 30 seconds at the most.
  void AwaitStatus(const std::string& name, uint64_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Status(name) < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

 private:
  MYSQL* m_;
  std::string lastValue_;  // the last column of the last row read
};

class LockTest : public MariaDbTest {
 protected:
  void SetUp() override {
    MariaDbTest::SetUp();
    CreateSmallHall(*Store());
    dunor::StoreOptions o = QuickOptions();
    o.lockWaitTimeoutS = 1;
    o.attempts = 2;
    station = std::make_unique<Station>(std::make_shared<dunor::MariaDbHallStore>(Server().Config(database), o));
    ASSERT_TRUE(Station::Go(station->zal, "Soup"));
    station->zal.Edit();
    station->zal.FieldByName("kol")->SetAsInteger(6);
    station->zal.Post();
    other = std::make_unique<OtherSession>(Server(), database);
  }
  // The edit is on the server, saved once.
  void ExpectSavedOnce() {
    EXPECT_FALSE(station->zal.HasChanges());
    EXPECT_EQ(Server().Sql(database, "SELECT revision FROM _hall"), std::vector<std::string>{"2"});
    EXPECT_EQ(Server().Sql(database, "SELECT kol FROM zal WHERE bname = 'Soup'"), std::vector<std::string>{"6"});
  }
  std::unique_ptr<Station> station;
  std::unique_ptr<OtherSession> other;
};

TEST_F(LockTest, ASaveThatWaitsTooLongForALockIsTriedAgainAndAppliedOnce) {
  // The other session holds the revision row every writer passes first, as
  // a writer that has not committed yet does.
  ASSERT_EQ(other->Run("START TRANSACTION"), 0u);
  ASSERT_EQ(other->Run("SELECT revision FROM _hall WHERE k = 1 FOR UPDATE"), 0u);

  // Held past every attempt: the save fails with the server's reason and
  // keeps the change.
  const uint64_t waits = other->Status("Innodb_row_lock_waits");
  EXPECT_EQ(ErrorText([&] { station->zal.FlushChanges(); }),
            "tZal: The hall server could not take a revision: Lock wait timeout exceeded; try restarting transaction");
  EXPECT_EQ(other->Status("Innodb_row_lock_waits") - waits, 2u) << "one wait per attempt";
  EXPECT_TRUE(station->zal.HasChanges());
  EXPECT_EQ(Server().Sql(database, "SELECT revision FROM _hall"), std::vector<std::string>{"1"});

  // Released while the second attempt waits: that attempt goes through.
  std::thread release([&, then = waits + 2] {
    other->AwaitStatus("Innodb_row_lock_waits", then + 2);
    other->Run("ROLLBACK");
  });
  EXPECT_NO_THROW(station->zal.FlushChanges());
  release.join();
  ExpectSavedOnce();
}

TEST_F(LockTest, ASaveChosenAsADeadlocksVictimIsTriedAgainAndAppliedOnce) {
  // The other session has written much (so the server gives up the save's
  // transaction, the lighter one) and holds Soup's row; the save passes the
  // revision row and waits for Soup; then the other session asks for the
  // revision row: each waits for the other.
  ASSERT_EQ(other->Run("CREATE TABLE scratch (n INT)"), 0u);
  ASSERT_EQ(other->Run("START TRANSACTION"), 0u);
  ASSERT_EQ(other->Run("INSERT INTO scratch SELECT seq FROM seq_1_to_1000"), 0u);
  ASSERT_EQ(other->Run("SELECT kol FROM zal WHERE bname = 'Soup' FOR UPDATE"), 0u);
  const uint64_t waits = other->Status("Innodb_row_lock_waits"), deadlocks = other->Status("Innodb_deadlocks");
  unsigned otherError = 1;
  std::thread cross([&] {
    other->AwaitStatus("Innodb_row_lock_waits", waits + 1);
    otherError = other->Run("SELECT revision FROM _hall WHERE k = 1 FOR UPDATE");
    other->Run("ROLLBACK");
  });
  EXPECT_NO_THROW(station->zal.FlushChanges());
  cross.join();
  EXPECT_EQ(otherError, 0u) << "the other session was not the victim";
  EXPECT_EQ(other->Status("Innodb_deadlocks") - deadlocks, 1u);
  ExpectSavedOnce();
}

// --- through the proxy -------------------------------------------------------

class ProxyTest : public MariaDbTest {
 protected:
  void SetUp() override {
    MariaDbTest::SetUp();
    CreateSmallHall(*Store());
    proxy = std::make_unique<TcpProxy>(Server().Socket());
  }
  std::shared_ptr<dunor::MariaDbHallStore> ThroughProxy() {
    return Store("127.0.0.1:" + std::to_string(proxy->Port()));
  }
  // Moves Tea from zal to smena at station `s`, saved as one set.
  static void MoveTea(Station& s) {
    ASSERT_TRUE(Station::Go(s.zal, "Tea"));
    const dunor::RecordId id = s.zal.RecordIdentity();
    s.smena.Append();
    s.smena.SetRecordIdentity(id);
    for (const char* f : {"stol", "bname", "kol", "price", "date"})
      s.smena.FieldByName(f)->SetValue(s.zal.FieldByName(f)->Value());
    s.smena.Post();
    s.zal.Delete();
  }
  // Tea's move as a set that needs the lock of table 1, which `store` (the
  // station's own) has taken.
  static dunor::ChangeSet LockedMove(Station& s, std::shared_ptr<dunor::HallStore>& store) {
    MoveTea(s);
    dunor::ChangeSet set = TDunorDataset::PendingChangeSet({&s.smena, &s.zal});
    set.lock = "stol1";
    std::string error;
    store = s.db.Store(error);
    EXPECT_EQ(store->TryLock("stol1", "bar").status, dunor::LockResult::kTaken);
    return set;
  }
  // Where Tea is on the server: "zal", "smena" or both, and how often.
  std::string WhereIsTea() {
    std::string where;
    for (const char* table : {"zal", "smena"})
      for (const std::string& name : Server().Sql(database, std::string("SELECT bname FROM ") + table))
        if (name == "Tea") where += std::string(table) + " ";
    return where;
  }
  std::unique_ptr<TcpProxy> proxy;
};

TEST_F(ProxyTest, AMoveCutRightAfterCommitIsFoundCommittedAndNotRepeated) {
  Station s(ThroughProxy());
  MoveTea(s);
  proxy->Arm(TcpProxy::kCutAfterCommit);
  TDunorDataset::SaveTogether({&s.smena, &s.zal});
  EXPECT_TRUE(proxy->Fired());
  EXPECT_FALSE(s.zal.HasChanges());
  EXPECT_EQ(WhereIsTea(), "smena ");
  EXPECT_EQ(Server().Sql(database, "SELECT revision FROM _hall"), std::vector<std::string>{"2"}) << "applied once";
}

TEST_F(ProxyTest, AMoveCutBeforeTheCommitArrivedIsTriedAgain) {
  Station s(ThroughProxy());
  MoveTea(s);
  proxy->Arm(TcpProxy::kCutBeforeCommit);
  TDunorDataset::SaveTogether({&s.smena, &s.zal});
  EXPECT_TRUE(proxy->Fired());
  EXPECT_EQ(WhereIsTea(), "smena ");
  EXPECT_EQ(Server().Sql(database, "SELECT revision FROM _hall"), std::vector<std::string>{"2"});
}

TEST_F(ProxyTest, AnOutcomeUnknownWhileTheServerIsGoneIsResolvedByTheNextSave) {
  Station s(ThroughProxy());
  MoveTea(s);
  proxy->Arm(TcpProxy::kCutAfterCommit);
  proxy->SetRefusing(true);  // the reconnection finds nobody
  EXPECT_EQ(ErrorText([&] {
              TDunorDataset::SaveTogether({&s.smena, &s.zal});
            }),
            std::string("tSmena: ") + DunorConst::SSaveOutcomeUnknown);
  EXPECT_TRUE(s.zal.HasChanges());
  EXPECT_TRUE(s.smena.HasChanges());
  EXPECT_EQ(WhereIsTea(), "smena ") << "the commit landed: in exactly one place";
  proxy->SetRefusing(false);
  TDunorDataset::SaveTogether({&s.smena, &s.zal});
  EXPECT_FALSE(s.zal.HasChanges());
  EXPECT_EQ(WhereIsTea(), "smena ");
  EXPECT_EQ(Server().Sql(database, "SELECT revision FROM _hall"), std::vector<std::string>{"2"});
}

TEST_F(ProxyTest, RefusedResetAndStalledConnectionsEndWithinTheTimeOuts) {
  auto store = ThroughProxy();
  uint64_t revision = 0;
  std::string error;
  ASSERT_TRUE(store->Revision(revision, error)) << error;
  proxy->ResetAll();
  // The connection was reset: the next call notices and connects again.
  EXPECT_FALSE(store->Revision(revision, error));
  EXPECT_TRUE(store->Revision(revision, error)) << error;

  proxy->SetStalled(true);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(store->Revision(revision, error));
  EXPECT_NE(error.find("The hall server could not carry out a request"), std::string::npos) << error;
  // Within the read time-out, and a margin for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  std::unique_ptr<dunor::RevisionCheck> check = store->StartRevisionCheck();
  EXPECT_FALSE(WaitCheck(*check, revision, error));
  EXPECT_EQ(error, "Cannot reach the hall server 127.0.0.1:" + std::to_string(proxy->Port()) + ": no answer in time");
  check.reset();
  proxy->SetStalled(false);
  proxy->ResetAll();

  proxy->SetRefusing(true);
  store->Disconnect();
  EXPECT_FALSE(store->Revision(revision, error));
  EXPECT_EQ(error.rfind("Cannot reach the hall server 127.0.0.1:" + std::to_string(proxy->Port()) + ": ", 0), 0u)
      << error;
  proxy->SetRefusing(false);
  check = store->StartRevisionCheck();
  EXPECT_TRUE(WaitCheck(*check, revision, error)) << error;
  EXPECT_EQ(revision, 1u);
}

TEST_F(ProxyTest, AnUnreachableServerIsToldApartFromARefusal) {
  Station s(ThroughProxy());
  MoveTea(s);
  const dunor::ChangeSet set = TDunorDataset::PendingChangeSet({&s.smena, &s.zal});
  std::string error;
  auto store = s.db.Store(error);
  proxy->SetRefusing(true);
  proxy->ResetAll();
  dunor::ApplyResult r = store->Apply(set);
  EXPECT_EQ(r.status, dunor::ApplyResult::kFailed);
  EXPECT_TRUE(r.unreachable) << r.error;
  EXPECT_EQ(store->TryLock("stol1", "a").status, dunor::LockResult::kFailed);
  proxy->SetRefusing(false);
  dunor::ChangeSet stale = set;
  stale.id = dunor::RecordId::New();
  r = store->Apply(set);
  ASSERT_EQ(r.status, dunor::ApplyResult::kApplied) << r.error;
  r = store->Apply(stale);
  EXPECT_EQ(r.status, dunor::ApplyResult::kConflict);
  EXPECT_FALSE(r.unreachable);
}

TEST_F(ProxyTest, ALockLostWithItsConnectionRefusesTheSetThatNeededIt) {
  Station s(ThroughProxy());
  std::shared_ptr<dunor::HallStore> store;
  const dunor::ChangeSet set = LockedMove(s, store);
  proxy->ResetAll();
  // Meanwhile another station takes the lock the server let go, once the
  // server has seen the reset session end (later on a loaded machine).
  auto other = Store();
  dunor::LockResult taken = other->TryLock("stol1", "hall");
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       taken.status == dunor::LockResult::kBusy && std::chrono::steady_clock::now() < deadline;
       taken = other->TryLock("stol1", "hall"))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(taken.status, dunor::LockResult::kTaken);
  const dunor::ApplyResult r = store->Apply(set);
  EXPECT_EQ(r.status, dunor::ApplyResult::kConflict);
  EXPECT_EQ(r.error, "The lock \"stol1\" was lost with the connection to the hall server; nothing was saved");
  EXPECT_EQ(WhereIsTea(), "zal ");
  const dunor::LockResult busy = store->TryLock("stol1", "bar");
  EXPECT_EQ(busy.status, dunor::LockResult::kBusy);
  EXPECT_EQ(busy.holder, "hall");
}

// A station whose connection was cut while it held a table's lock may come
// back before the server has seen that session go: the lock, held under its
// own name, is its own to take over. Another station is still told who
// holds it.
TEST_F(ProxyTest, ALockLeftWithAFormerSessionOfTheSameHolderIsTakenOver) {
  auto before = Store(), now = Store(), other = Store();
  ASSERT_EQ(before->TryLock("stol1", "bar").status, dunor::LockResult::kTaken);
  const dunor::LockResult again = now->TryLock("stol1", "bar");
  EXPECT_EQ(again.status, dunor::LockResult::kTaken) << again.error;
  const dunor::LockResult busy = other->TryLock("stol1", "hall");
  EXPECT_EQ(busy.status, dunor::LockResult::kBusy);
  EXPECT_EQ(busy.holder, "bar");
}

// A settlement whose client was cut as its COMMIT went out, on a server that
// reads that COMMIT late: the store's retry waits for the old transaction
// (both pass the revision row) and then finds the set applied, never "lock
// lost". When the COMMIT never arrives, the set is not applied and the lock
// is lost with its session.
class HeldCommitTest : public ProxyTest {
 protected:
  dunor::ApplyResult SettleWithCommitHeld(bool delivered) {
    Station s(ThroughProxy());
    std::shared_ptr<dunor::HallStore> store;
    const dunor::ChangeSet set = LockedMove(s, store);
    proxy->Arm(TcpProxy::kHoldCommit);
    std::thread release([&] {
      while (!proxy->Fired()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      proxy->ReleaseHeldCommit(delivered);
    });
    const dunor::ApplyResult r = store->Apply(set);
    release.join();
    return r;
  }
};

TEST_F(HeldCommitTest, ACommitTheServerReadsLateIsFoundApplied) {
  const dunor::ApplyResult r = SettleWithCommitHeld(true);
  EXPECT_TRUE(r.Ok()) << r.error;
  EXPECT_EQ(WhereIsTea(), "smena ");
  EXPECT_EQ(Server().Sql(database, "SELECT revision FROM _hall"), std::vector<std::string>{"2"}) << "applied once";
}

TEST_F(HeldCommitTest, ACommitThatNeverArrivesLeavesTheSetUnappliedAndTheLockLost) {
  const dunor::ApplyResult r = SettleWithCommitHeld(false);
  EXPECT_EQ(r.status, dunor::ApplyResult::kConflict) << r.error;
  EXPECT_EQ(WhereIsTea(), "zal ");
}
