// The station on a hall without windows, against the in-memory store: saves
// to the server and the copy, the locks, conflicts, selling on without the
// server and sending what waited, the start without it, the shift close.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cafe_folder.h"
#include "hall.h"
#include "hall_fixture.h"
#include "hall_messages.h"
#include "order_lines.h"
#include "refusal.h"
#include "rtl/format_settings.h"
#include "server/memory_store.h"
#include "shift.h"
#include "station_hall.h"
#include "station_messages.h"

using namespace waiter;

namespace {

// "stol bname kol" of every line of an open table.
std::vector<std::string> Lines(TDunorTable& t) {
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next())
    out.push_back(t.FieldByName("stol")->AsString() + " " + t.FieldByName("bname")->AsString() + " " +
                  t.FieldByName("kol")->AsString());
  return out;
}

// The same of a table as the server holds it now.
std::vector<std::string> ServerLines(std::shared_ptr<dunor::HallStore> store, const std::string& file) {
  // A new database on the shared store for each call, so the lines are what the server holds now,
  // not what any station has in memory. DatabaseName matches HallConfOf("hall").
  TDunorDatabase db;
  db.SetDriverName(vdnMySQL);
  db.Params() = {"Server=", "DatabaseName=hall", "UserName=", "Password="};
  db.SetStore(std::move(store));
  TDunorTable t;
  t.SetDatabase(&db);
  t.SetTableName(file);
  t.Open();
  return Lines(t);
}

// Opens the table file of that name in the current directory: the station's local copy.
std::vector<std::string> FileLines(const std::string& file) {
  TDunorTable t;
  t.SetTableName(file);
  t.Open();
  return Lines(t);
}

// Gives what() of a Refusal, or "(no refusal)" when the body returns normally. Other exceptions
// pass on.
std::string Refused(const std::function<void()>& body) {
  try {
    body();
  } catch (const Refusal& r) {
    return r.what();
  }
  return "(no refusal)";
}

// One station's run: its tables on the hall, opened by a StationHall.
struct StationRun {
  // Each StationRun is one station start in the current folder. The station is named "bar:/cafe",
  // the tables get their file names, and hall.Open opens all five together. The journal reaches
  // oper.d through oper.
  explicit StationRun(std::shared_ptr<dunor::HallStore> store) : hall(HallConfOf("hall"), std::move(store)) {
    hall.SetStationName("bar:/cafe");
    // The filter reads stolNo each time it runs, so Add and Settle set stolNo before turning
    // filtering on.
    zal.OnFilterRecord = [this](TDataSet& d, bool& accept) { accept = d.FieldByName("stol")->AsInteger() == stolNo; };
    for (auto [t, f] : {std::pair{&menu, "menu.d"}, {&garc, "garc.d"}, {&zal, "zal.d"}, {&smena, "smena.d"}})
      t->SetTableName(f);
    oper.SetTableName("oper.d");
    hall.Open({menu, garc, zal, smena, journal});
  }
  // At table `stol`: `kol` portions of the first menu item named `name`.
  void Add(int stol, const std::string& name, int kol) {
    stolNo = stol;
    zal.SetFiltered(true);
    // Checked before adding; for a table of another station while offline, this refuses (see the
    // test below).
    hall.CheckMayAdd(stol);
    ASSERT_TRUE(menu.Locate("name", TVariant(name), 0)) << name;
    AddOrderLine(zal, menu, stol, "Анна", kol, Now());
  }
  void Settle(int stol) {
    stolNo = stol;
    zal.SetFiltered(true);
    // The lock lives until Settle returns, so SettleTable runs while the table is held.
    auto lock = hall.BeginTableChange(stol, "Анна");
    SettleTable(zal, smena, Now());
  }
  void Sync() {
    uint64_t revision = 0;
    std::string error;
    // A read revision goes to Checked; a failure, for example with store->Unreachable set, goes to
    // ServerLost with its error. Then Sync runs and its result is kept in last.
    if (hall.Store().Revision(revision, error))
      hall.Checked(revision);
    else
      hall.ServerLost(error);
    last = hall.Sync();
  }
  int stolNo = 0;
  TDunorTable menu{"tMenu"}, garc{"tGarc"}, zal{"tZal"}, smena{"tSmena"}, oper{"tOper"};
  SalesJournal journal{oper};
  StationHall hall;
  StationHall::SyncResult last;
};

class StationHallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The demo cafe: a menu, waiters, closed shifts, no open lines.
    CreateHallFromFolder(*store);
    WriteHallConf(HallConfOf("hall"));
  }
  rtl::ScopedFormatSettings russian{rtl::RussianFormatSettings()};
  CafeFolder cafe;
  std::shared_ptr<dunor::MemoryHallStore> store = std::make_shared<dunor::MemoryHallStore>();
};

}  // namespace

TEST_F(StationHallTest, ALineGoesToTheServerAndThenToTheCopy) {
  StationRun a(store);
  EXPECT_TRUE(a.hall.Online());
  a.Add(5, "Борщ", 2);
  EXPECT_EQ(ServerLines(store, "zal.d"), std::vector<std::string>{"5 Борщ 2"});
  EXPECT_EQ(FileLines("zal.d"), std::vector<std::string>{"5 Борщ 2"});
  // After a save the station's state file exists, and with the server reached nothing is left
  // waiting.
  EXPECT_TRUE(std::filesystem::exists(kStateFile));
  EXPECT_EQ(a.hall.Waiting(), 0);
}

TEST_F(StationHallTest, ASettlementIsOneSetAndEachLineKeepsItsIdentity) {
  StationRun a(store);
  a.Add(5, "Борщ", 2);
  a.Add(5, "Хлеб", 1);
  a.Add(6, "Борщ", 3);
  a.stolNo = 5;
  a.zal.SetFiltered(true);
  a.zal.First();
  // The identity of table 5's first line is taken before settling. The first smena row on the
  // server must carry the same identity.
  const dunor::RecordId tea = a.zal.RecordIdentity();
  const int commits = store->Commits();
  a.Settle(5);
  // Both lines move out of zal.d and into smena.d in one commit.
  EXPECT_EQ(store->Commits(), commits + 1) << "one transaction";
  EXPECT_EQ(ServerLines(store, "zal.d"), std::vector<std::string>{"6 Борщ 3"});
  EXPECT_EQ(ServerLines(store, "smena.d"), (std::vector<std::string>{"5 Борщ 2", "5 Хлеб 1"}));
  EXPECT_EQ(store->Rows("smena")[0].id, tea);
  EXPECT_EQ(FileLines("smena.d"), (std::vector<std::string>{"5 Борщ 2", "5 Хлеб 1"}));
}

TEST_F(StationHallTest, AChangeAnotherStationMadeFirstIsAPlainMessageAndNothingIsLost) {
  StationRun a(store);
  a.Add(5, "Борщ", 2);
  OtherStation b(store);
  b.Settle(5);
  // The station still shows the line; deleting it meets the settlement.
  a.stolNo = 5;
  a.zal.SetFiltered(true);
  ASSERT_EQ(a.zal.ViewCount(), 1);
  // b settled table 5 first, so a's delete meets the settlement. a gets a plain refusal, keeps the
  // line in view, and holds no unsaved change.
  EXPECT_EQ(Refused([&] { DeleteOrderLine(a.zal); }), hall::msg::ChangedElsewhere(msg::LineNotDeleted()));
  EXPECT_EQ(a.zal.ViewCount(), 1) << "memory as before the deletion";
  EXPECT_FALSE(a.zal.HasChanges());
  // Only the sync brings b's settlement into a's view; smena still holds the line once.
  a.Sync();
  EXPECT_TRUE(a.last.changed);
  EXPECT_EQ(a.zal.ViewCount(), 0);
  EXPECT_EQ(ServerLines(store, "smena.d"), std::vector<std::string>{"5 Борщ 2"}) << "billed once";
}

TEST_F(StationHallTest, ATableBeingSettledElsewhereIsRefusedNamingTheStation) {
  StationRun a(store);
  a.Add(5, "Борщ", 2);
  // The lock is taken straight in the store. The refusal names the holder's station and waiter.
  ASSERT_EQ(store->TryLock("stol5", hall::msg::Holder("hall:/cafe", "Олег")).status, dunor::LockResult::kTaken);
  EXPECT_EQ(Refused([&] { a.hall.BeginTableChange(5, "Анна"); }),
            "Стол 5 сейчас рассчитывают: станция «hall:/cafe», официант Олег.\n"
            "Дождитесь, пока расчёт закончится, и повторите.");
  store->Unlock("stol5");
  a.Settle(5);
  EXPECT_EQ(ServerLines(store, "smena.d"), std::vector<std::string>{"5 Борщ 2"});
}

TEST_F(StationHallTest, WithoutTheServerTheStationSellsOnAndSendsEverythingOnceWhenItIsBack) {
  StationRun a(store);
  OtherStation b(store);
  b.AddLine(7, "Пирог", 1);
  a.Sync();
  store->Unreachable = true;
  a.Add(5, "Борщ", 2);
  EXPECT_FALSE(a.hall.Online());
  EXPECT_EQ(a.hall.Waiting(), 1);
  a.Add(5, "Хлеб", 1);
  a.Settle(5);
  a.Add(6, "Борщ", 1);
  // Worked: Борщ 1, Хлеб 2, the settlement of table 5 as one change 3, and table 6's Борщ 4.
  EXPECT_EQ(a.hall.Waiting(), 4);
  EXPECT_EQ(FileLines("smena.d"), (std::vector<std::string>{"5 Борщ 2", "5 Хлеб 1"}));
  EXPECT_EQ(FileLines("zal.d"), (std::vector<std::string>{"7 Пирог 1", "6 Борщ 1"}));
  // Another station's table and the shift close wait for the server.
  EXPECT_EQ(Refused([&] { a.Add(7, "Борщ", 1); }), hall::msg::ForeignTableOffline(7));
  EXPECT_EQ(Refused([&] { a.hall.BeginShiftClose("Анна"); }), hall::msg::ShiftNeedsServer());
  a.Sync();
  // Still unreachable, so no reconnection; the four changes keep waiting.
  EXPECT_FALSE(a.last.reconnected);
  store->Unreachable = false;
  a.Sync();
  EXPECT_TRUE(a.last.reconnected);
  // All four waiting changes go out once, and the server ends with the same lines as the local
  // files.
  EXPECT_EQ(a.last.sent, 4);
  EXPECT_EQ(a.last.notSent, "");
  EXPECT_TRUE(a.hall.Online());
  EXPECT_EQ(a.hall.Waiting(), 0);
  EXPECT_EQ(ServerLines(store, "zal.d"), (std::vector<std::string>{"7 Пирог 1", "6 Борщ 1"}));
  EXPECT_EQ(ServerLines(store, "smena.d"), (std::vector<std::string>{"5 Борщ 2", "5 Хлеб 1"}));
  // Online again: a new line goes straight to the server.
  a.Add(6, "Хлеб", 2);
  EXPECT_EQ(ServerLines(store, "zal.d").size(), 3u);
}

TEST_F(StationHallTest, AChangeWhoseAnswerWasLostIsNotAppliedTwice) {
  StationRun a(store);
  // The commit lands on the store, but the station gets no answer. It counts the change as waiting
  // and goes offline.
  store->LoseNextCommitReply = true;
  a.Add(5, "Борщ", 2);
  EXPECT_FALSE(a.hall.Online());
  EXPECT_EQ(a.hall.Waiting(), 1);
  EXPECT_EQ(ServerLines(store, "zal.d"), std::vector<std::string>{"5 Борщ 2"}) << "it did land";
  a.Sync();
  EXPECT_TRUE(a.last.reconnected);
  // On reconnecting, the waiting change must be recognized as already on the server and not
  // applied a second time.
  EXPECT_EQ(ServerLines(store, "zal.d"), std::vector<std::string>{"5 Борщ 2"}) << "once";
}

TEST_F(StationHallTest, AStationStoppedWhileOfflineSendsItsChangesAtItsNextStart) {
  {
    // Each block is a full station start and stop; the state file carries the waiting changes to
    // the next start.
    StationRun a(store);
    store->Unreachable = true;
    a.Add(5, "Борщ", 2);
    a.Settle(5);
  }
  // Started again without the server: from its own copy, still selling.
  {
    StationRun a(store);
    EXPECT_FALSE(a.hall.Online());
    // Worked: the add and the settlement make 2 waiting changes; the settled line is in the local
    // smena.
    EXPECT_EQ(a.hall.Waiting(), 2);
    EXPECT_EQ(a.smena.RecordCount(), 1);
    a.Add(5, "Хлеб", 1);
  }
  store->Unreachable = false;
  // Started online, the station sends every waiting change during the start itself, with no Sync
  // called, including the Хлеб added in the second run.
  StationRun a(store);
  EXPECT_TRUE(a.hall.Online());
  EXPECT_EQ(a.hall.Waiting(), 0);
  EXPECT_EQ(ServerLines(store, "smena.d"), std::vector<std::string>{"5 Борщ 2"});
  EXPECT_EQ(ServerLines(store, "zal.d"), std::vector<std::string>{"5 Хлеб 1"});
  EXPECT_EQ(FileLines("zal.d"), std::vector<std::string>{"5 Хлеб 1"});
}

TEST_F(StationHallTest, ASettlementSentLateMovesOnlyWhatIsStillOpenAndSaysWhatItLeft) {
  StationRun a(store);
  a.Add(5, "Борщ", 2);
  a.Add(5, "Хлеб", 1);
  OtherStation b(store);
  store->Unreachable = true;
  a.Settle(5);
  // Meanwhile another station, online, settled one of the lines.
  store->Unreachable = false;
  // b settles only Борщ, by hand: the same identity in smena, the line deleted from zal, and both
  // saved in one set.
  b.zal.Refresh();
  ASSERT_TRUE(b.zal.Locate("bname", TVariant("Борщ"), 0));
  b.smena.Append();
  b.smena.SetRecordIdentity(b.zal.RecordIdentity());
  for (const std::string& f : schema::OrderLineFields())
    b.smena.FieldByName(f)->SetValue(b.zal.FieldByName(f)->Value());
  b.smena.Post();
  b.zal.Delete();
  TDunorDataset::SaveTogether({&b.smena, &b.zal});
  a.Sync();
  EXPECT_TRUE(a.last.reconnected);
  // a's late settlement moves only Хлеб. The Борщ line is reported as not sent, with its row text
  // and "расчёт".
  EXPECT_EQ(a.last.notSent, hall::msg::NotSent(hall::msg::NotSentLine(hall::msg::RowText(5, "Борщ", 2), "расчёт")));
  EXPECT_EQ(ServerLines(store, "zal.d"), std::vector<std::string>{});
  EXPECT_EQ(ServerLines(store, "smena.d"), (std::vector<std::string>{"5 Борщ 2", "5 Хлеб 1"})) << "each line once";
}

TEST_F(StationHallTest, LinesMenuAndPricesOfOthersArriveAtTheNextSync) {
  StationRun a(store);
  OtherStation b(store);
  b.AddLine(3, "Пирог", 2);
  ASSERT_TRUE(b.menu.Locate("name", TVariant("Борщ"), 0));
  b.menu.Edit();
  b.menu.FieldByName("price")->SetAsFloat(77);
  b.menu.Post();
  // Flushing sends the menu change to the store, so a's next sync sees both the new line and the
  // price.
  b.menu.FlushChanges();
  a.Sync();
  EXPECT_TRUE(a.last.changed);
  EXPECT_EQ(a.zal.RecordCount(), 1);
  ASSERT_TRUE(a.menu.Locate("name", TVariant("Борщ"), 0));
  EXPECT_EQ(a.menu.FieldByName("price")->AsFloat(), 77);
  TDunorTable menuFile;
  menuFile.SetTableName("menu.d");
  menuFile.Open();
  ASSERT_TRUE(menuFile.Locate("name", TVariant("Борщ"), 0));
  EXPECT_EQ(menuFile.FieldByName("price")->AsFloat(), 77) << "the copy follows";
  // A second sync with nothing new must report no change.
  a.Sync();
  EXPECT_FALSE(a.last.changed) << "nothing new";
}

TEST_F(StationHallTest, TheShiftCloseMovesTheWholeHallsShiftInOneSet) {
  StationRun a(store);
  OtherStation b(store);
  a.Add(5, "Борщ", 2);
  a.Settle(5);
  b.AddLine(3, "Пирог", 1);
  b.Settle(3);
  const int commits = store->Commits();
  const int32_t before = a.journal.RecordCount();
  {
    // Under the shift-close lock, a's smena holds the whole hall's shift: its own line and b's.
    auto lock = a.hall.BeginShiftClose("Анна");
    EXPECT_EQ(a.smena.RecordCount(), 2) << "the other station's line too";
    CloseShift(a.smena, a.journal, ShiftNumber(a.smena, a.journal));
  }
  // The close moves both lines in one commit, and the server's oper ends with them in settling
  // order.
  EXPECT_EQ(store->Commits(), commits + 1);
  EXPECT_EQ(ServerLines(store, "smena.d"), std::vector<std::string>{});
  const std::vector<std::string> oper = ServerLines(store, "oper.d");
  ASSERT_GE(oper.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(oper.end() - 2, oper.end()), (std::vector<std::string>{"5 Борщ 2", "3 Пирог 1"}));
  EXPECT_EQ(a.journal.RecordCount(), before + 2) << "oper.d caught up";
  // The local oper.d matches the server's journal line for line.
  EXPECT_EQ(FileLines("oper.d"), oper);
  // A second close finds the shift gone: nothing moves twice.
  auto lock = a.hall.BeginShiftClose("Анна");
  EXPECT_EQ(a.smena.RecordCount(), 0);
}

TEST_F(StationHallTest, ANewTerminalFetchesTheHallFirst) {
  const std::string folder = cafe.Path().string() + "/new";
  std::filesystem::create_directory(folder);
  // A new terminal: a folder holding only hall.conf, made the current directory.
  std::filesystem::current_path(folder);
  WriteHallConf(HallConfOf("hall"));
  hall::Hall h(HallConfOf("hall"), store);
  // The first fetch fills the folder with every schema table and template file. The second finds
  // them and returns false.
  EXPECT_TRUE(h.FetchIfNew({"menu.d", "zal.d"}));
  for (const schema::TableSpec& spec : schema::Tables()) EXPECT_TRUE(std::filesystem::exists(spec.file)) << spec.file;
  for (const std::string& t : schema::TemplateFiles()) EXPECT_TRUE(std::filesystem::exists(t)) << t;
  EXPECT_FALSE(h.FetchIfNew({"menu.d", "zal.d"})) << "not new any more";
  // Returns to the cafe folder, where the other tests' relative file names point.
  std::filesystem::current_path(cafe.Path());
}

TEST_F(StationHallTest, HallConfIsRefusedWhenOthersMayReadIt) {
  struct Case {
    mode_t mode;
    const char* octal;
  };
  // Each mode lets the group or others read the file, and each must be refused with the octal
  // rights shown in the message.
  for (const Case& c : {Case{0644, "644"}, Case{0640, "640"}, Case{0604, "604"}}) {
    SCOPED_TRACE(c.octal);
    WriteHallConf(HallConfOf("hall"), ".", c.mode);
    EXPECT_EQ(Refused([] { hall::ReadConf(); }),
              std::string("Файл «hall.conf» могут читать не только его владелец (права ") + c.octal +
                  "), а в нём пароль к серверу зала.\nПрограмма не запущена. Оставьте чтение только владельцу:\n"
                  "    chmod 600 hall.conf\nи запустите программу снова.");
  }
  WriteHallConf(HallConfOf("hall"), ".", 0600);
  EXPECT_EQ(hall::ReadConf()->database, "hall");
  std::filesystem::remove("hall.conf");
  // With no hall.conf there is no refusal, only an empty result.
  EXPECT_FALSE(hall::ReadConf().has_value());
}

TEST_F(StationHallTest, ADamagedStateFileStopsTheStartSayingWhy) {
  { StationRun a(store); }
  // The first start wrote the state file; cutting 5 bytes off its end must make the next start
  // refuse and name the file.
  std::filesystem::resize_file(kStateFile, std::filesystem::file_size(kStateFile) - 5);
  EXPECT_EQ(Refused([&] { StationRun a(store); }), hall::msg::StateDamaged(kStateFile));
}
