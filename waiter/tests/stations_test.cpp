// Several real stations on one hall: station processes (station_process,
// the station as garc starts it) in folders of their own holding only
// hall.conf, on a MariaDB server this test starts, one of them behind a
// loopback proxy that refuses, resets, stalls and cuts its connections; the
// stations work with the stations' account of the README.
#include <gtest/gtest.h>

#include "DunorMariaDb.h"
#include "cafe_folder.h"
#include "hall_messages.h"
#include "mariadb_environment.h"
#include "rtl/format_settings.h"
#include "server_hall.h"
#include "station_process.h"
#include "tcp_proxy.h"

namespace {

class StationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_THROW(TestServer()) << TestServerFailure();
    hall = std::make_unique<ServerHall>(TestServer(), cafe.Path());
    proxy = std::make_unique<TcpProxy>(TestServer().Socket());
  }

  // A new terminal with the stations' account (what they do needs no
  // more), on the server's socket or through the proxy; the station
  // started in it.
  std::unique_ptr<StationProcess> Station(const std::string& name, bool throughProxy = false) {
    auto s = hall->Station(name, throughProxy ? "127.0.0.1:" + std::to_string(proxy->Port()) : "");
    const std::string started = s->Started();
    EXPECT_EQ(started.rfind("ok started", 0), 0u) << started;
    return s;
  }
  std::vector<std::string> ServerLines(const std::string& file) { return hall->ServerLines(file); }
  std::vector<std::string> FileLines(const std::string& station, const std::string& file) {
    return hall->FileLines(station, file);
  }

  rtl::ScopedFormatSettings russian{rtl::RussianFormatSettings()};
  CafeFolder cafe;
  std::unique_ptr<ServerHall> hall;
  std::unique_ptr<TcpProxy> proxy;
};

}  // namespace

TEST_F(StationsTest, TwoStationsSeeEachOthersLinesBillsAndShiftClose) {
  auto a = Station("a"), b = Station("b");
  ASSERT_EQ(a->Send("open 12 111"), "ok table");
  ASSERT_EQ(a->Send("add Борщ 2"), "ok ");
  ASSERT_EQ(b->Send("open 12 222"), "ok table");
  // Polling brings it in while the window is open.
  EXPECT_EQ(b->Await("lines", "ok Борщ 2"), "ok Борщ 2");
  // A line entered on one shows in the other's open table window.
  ASSERT_EQ(a->Send("add Хлеб 1"), "ok ");
  EXPECT_EQ(b->Await("lines", "ok Борщ 2;Хлеб 1"), "ok Борщ 2;Хлеб 1");
  ASSERT_EQ(b->Send("close"), "ok ");
  EXPECT_EQ(b->Await("hall 12", "ok Анна|370 р."), "ok Анна|370 р.");
  // Settled on one: gone from the other's hall map and window.
  ASSERT_EQ(a->Send("settle"), "ok ");
  EXPECT_EQ(b->Await("hall 12", "ok |"), "ok |");
  ASSERT_EQ(b->Send("open 12 222"), "ok table");
  EXPECT_EQ(b->Send("lines"), "ok ");
  ASSERT_EQ(b->Send("close"), "ok ");
  ASSERT_EQ(a->Send("close"), "ok ");
  EXPECT_EQ(ServerLines("smena.d"), (std::vector<std::string>{"12 Борщ 2", "12 Хлеб 1"}));
  // The shift close on one empties both.
  const size_t journal = ServerLines("oper.d").size();
  ASSERT_EQ(b->Send("shift"), "ok ");
  EXPECT_EQ(ServerLines("smena.d"), std::vector<std::string>{});
  EXPECT_EQ(ServerLines("oper.d").size(), journal + 2);
  using Lines = std::vector<std::string>;
  EXPECT_EQ(Eventually<Lines>([&] { return FileLines("a", "smena.d"); }, Lines{}), Lines{});
  EXPECT_EQ(Eventually<size_t>([&] { return FileLines("a", "oper.d").size(); }, journal + 2), journal + 2);
  EXPECT_EQ(FileLines("b", "oper.d"), ServerLines("oper.d"));
  a->Quit();
  b->Quit();
}

TEST_F(StationsTest, ATableBeingSettledElsewhereIsRefusedWithTheStationsName) {
  auto a = Station("a");
  ASSERT_EQ(a->Send("open 3 111"), "ok table");
  ASSERT_EQ(a->Send("add Борщ 1"), "ok ");
  auto other = dunor::MakeMariaDbHallStore(hall->Root());
  ASSERT_EQ(other->TryLock("stol3", hall::msg::Holder("kassa:/cafe", "Вера")).status, dunor::LockResult::kTaken);
  const std::string busy =
      "ok " + StationProcess::OneLine(hall::msg::TableBusy(3, hall::msg::Holder("kassa:/cafe", "Вера")));
  EXPECT_EQ(a->Send("settle"), busy);
  EXPECT_EQ(a->Send("del Борщ"), busy) << "a deletion waits for the bill too";
  EXPECT_EQ(a->Send("lines"), "ok Борщ 1");
  other->Unlock("stol3");
  EXPECT_EQ(a->Send("settle"), "ok ");
  EXPECT_EQ(ServerLines("smena.d"), std::vector<std::string>{"3 Борщ 1"});
  ASSERT_EQ(a->Send("close"), "ok ");
  a->Quit();
}

TEST_F(StationsTest, AStationCutOffSellsOnAndEveryLineLandsOnce) {
  enum Cut { kRefused, kReset, kStalled, kCutAfterCommit };
  struct Case {
    const char* name;
    Cut cut;
  };
  const Case kCases[] = {
      {"refused", kRefused}, {"reset", kReset}, {"stalled", kStalled}, {"cut after commit", kCutAfterCommit}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();  // a hall and a proxy of its own
    auto s = Station("cut-" + std::to_string(c.cut), true);
    ASSERT_EQ(s->Send("open 13 111"), "ok table");
    ASSERT_EQ(s->Send("add Борщ 1"), "ok ");
    switch (c.cut) {
      case kRefused:
        proxy->SetRefusing(true);
        proxy->ResetAll();
        break;
      case kReset: proxy->ResetAll(); break;
      case kStalled: proxy->SetStalled(true); break;
      case kCutAfterCommit:
        // The next save commits, and its answer never comes back.
        proxy->Arm(TcpProxy::kCutAfterCommit);
        proxy->SetRefusing(true);
        break;
    }
    ASSERT_EQ(s->Send("add Хлеб 2", 60000), "ok ");
    if (c.cut == kReset) {
      // A reset alone is a blip: the station connects again and goes on.
      EXPECT_EQ(ServerLines("zal.d"), (std::vector<std::string>{"13 Борщ 1", "13 Хлеб 2"}));
    } else {
      EXPECT_EQ(s->Await("status", "ok " + hall::msg::Offline(1), 15000), "ok " + hall::msg::Offline(1));
    }
    ASSERT_EQ(s->Send("settle", 60000), "ok ");
    ASSERT_EQ(s->Send("close"), "ok ");
    proxy->SetRefusing(false);
    proxy->SetStalled(false);
    proxy->ResetAll();
    EXPECT_EQ(
        Eventually<std::vector<std::string>>([&] { return ServerLines("smena.d"); }, {"13 Борщ 1", "13 Хлеб 2"}, 20000),
        (std::vector<std::string>{"13 Борщ 1", "13 Хлеб 2"}));
    EXPECT_EQ(ServerLines("zal.d"), std::vector<std::string>{});
    // It says it is back, and how many changes went (the line and the bill).
    // A reset is a blip: a slow machine may notice it between two polls, and
    // then nothing was waiting to be sent.
    if (c.cut == kReset) {
      const std::string status = s->Await("status", "ok ");
      EXPECT_TRUE(status == "ok " || status == "ok " + hall::msg::BackOnline(0)) << status;
    } else {
      const std::string back = "ok " + hall::msg::BackOnline(2);
      EXPECT_EQ(s->Await("status", back), back);
    }
    // Its local copy is the server's again.
    const std::string folder = "cut-" + std::to_string(c.cut);
    EXPECT_EQ(FileLines(folder, "smena.d"), ServerLines("smena.d"));
    EXPECT_EQ(FileLines(folder, "zal.d"), ServerLines("zal.d"));
    s->Quit();
  }
}

TEST_F(StationsTest, AStationKilledWhileOfflineSendsItsChangesAtItsNextStart) {
  auto s = Station("k", true);
  ASSERT_EQ(s->Send("open 14 111"), "ok table");
  proxy->SetRefusing(true);
  proxy->ResetAll();
  ASSERT_EQ(s->Send("add Борщ 3", 60000), "ok ");
  ASSERT_EQ(s->Send("settle", 60000), "ok ");
  ASSERT_EQ(s->Send("add Хлеб 1", 60000), "ok ");
  EXPECT_EQ(s->Await("status", "ok " + hall::msg::Offline(3), 15000), "ok " + hall::msg::Offline(3));
  s->Kill();
  EXPECT_EQ(ServerLines("smena.d"), std::vector<std::string>{});
  proxy->SetRefusing(false);
  auto again = hall->Station("k", "127.0.0.1:" + std::to_string(proxy->Port()));
  EXPECT_EQ(again->Started().rfind("ok started", 0), 0u);
  EXPECT_EQ(ServerLines("smena.d"), std::vector<std::string>{"14 Борщ 3"});
  EXPECT_EQ(ServerLines("zal.d"), std::vector<std::string>{"14 Хлеб 1"});
  EXPECT_EQ(again->Send("hall 14"), "ok |10 р.");
  again->Quit();
}

// The README's accounts: each program's account may change its own tables
// and no other; the server itself refuses.
TEST_F(StationsTest, EachAccountMayChangeOnlyItsProgramsTables) {
  struct Case {
    const char* account;
    const char* file;
    bool allowed;
  };
  const Case kCases[] = {
      {"garc", "zal.d", true},        {"garc", "menu.d", false},     {"garc", "garc.d", false},
      {"garcadmin", "menu.d", true},  {"garcadmin", "garc.d", true}, {"garcadmin", "zal.d", false},
      {"garcadmin", "oper.d", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.account) + " " + c.file);
    TDunorDatabase db;
    db.SetDriverName(vdnMySQL);
    db.Params() = hall->Account(c.account).Params();
    TDunorTable t;
    t.SetDatabase(&db);
    t.SetTableName(c.file);
    t.Open();
    t.Insert();
    t.Post();
    std::string error;
    try {
      t.FlushChanges();
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (c.allowed) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find("INSERT command denied to user '" + hall->Database() + "_" + c.account + "'"),
                std::string::npos)
          << error;
      t.CancelChanges();
    }
  }
}
