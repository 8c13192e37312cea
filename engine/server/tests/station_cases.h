// Two or three stations on one hall, each a TDunorDatabase on a server with
// its own store, run against every store implementation: the test binary of
// each store instantiates StationTest with its backend.
//
//   INSTANTIATE_TEST_SUITE_P(Memory, StationTest, ::testing::Values(MemoryBackend()),
//                            [](const auto& p) { return p.param.name; });
#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "DunorTbl.h"
#include "server/hall_store.h"
#include "table/DunorCursor.h"
#include "test_util.h"

// Runs a non-blocking revision check to its end the way an event loop would:
// waiting on its socket for the events it asks for.
inline bool WaitCheck(dunor::RevisionCheck& check, uint64_t& revision, std::string& error) {
  // The first Continue call gets no events, so the check can start its work before anything is
  // polled; each later call gets what poll reported, and the loop ends as soon as Continue returns
  // true.
  for (int events = 0; !check.Continue(events);) {
    // The wanted events are rebuilt on every pass because the check may ask for reading in one
    // step and writing in the next.
    pollfd p{check.Socket(), 0, 0};
    if (check.WaitEvents() & dunor::RevisionCheck::kRead) p.events |= POLLIN;
    if (check.WaitEvents() & dunor::RevisionCheck::kWrite) p.events |= POLLOUT;
    // Only a positive TimeoutMs bounds the wait; zero or a negative value becomes -1, which makes
    // poll wait with no limit.
    const int n = ::poll(&p, 1, check.TimeoutMs() > 0 ? check.TimeoutMs() : -1);
    // poll returns 0 only when the wait ran out, so kTimeout is passed on just in that case;
    // otherwise the event bits start from nothing.
    events = n == 0 ? dunor::RevisionCheck::kTimeout : 0;
    // poll reports POLLHUP and POLLERR even when only POLLIN was asked for, so both are passed on
    // as kRead and the check still gets a turn on a closed or failed socket.
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) events |= dunor::RevisionCheck::kRead;
    if (p.revents & POLLOUT) events |= dunor::RevisionCheck::kWrite;
  }
  // Result fills either `revision` or `error`, and its return value says which.
  return check.Result(revision, error);
}

// One store implementation under test, given as a name plus two factories, so the same station
// cases run unchanged on each backend.
struct HallBackend {
  std::string name;
  // Makes a new, empty hall database and returns the store of its first station.
  std::function<std::shared_ptr<dunor::HallStore>()> freshHall;
  // A store of one more station on the hall freshHall made last.
  std::function<std::shared_ptr<dunor::HallStore>()> station;
};
// Lets gtest print a parameter by its name instead of dumping the object's bytes in failure
// messages.
inline void PrintTo(const HallBackend& b, std::ostream* out) { *out << b.name; }

// The order lines of a table: stol Integer, bname String(60), kol Integer,
// price Double, date Date.
inline void DefineOrderLines(TDunorCursor& t) {
  // The five fields are filled in the order of kFields, so field index 0 is stol, 1 bname, 2 kol,
  // 3 price and 4 date; AddLine depends on this order.
  std::vector<TDunorField> fields(5);
  const std::pair<const char*, uint8_t> kFields[] = {
      {"stol", dtInteger}, {"bname", dtString}, {"kol", dtInteger}, {"price", dtDouble}, {"date", dtDate}};
  for (size_t i = 0; i < fields.size(); ++i) {
    fields[i].FieldName = kFields[i].first;
    fields[i].FieldType = kFields[i].second;
    // Only the string field gets an explicit size of 60; every other field is left at 0.
    fields[i].Size = kFields[i].second == dtString ? 60 : 0;
  }
  // Fields(i)->Offset, which AddLine writes through, is read only after this call.
  t.DefineFields(std::move(fields));
}

// A line (stol, bname, kol, price) posted into `t`.
inline void AddLine(TDunorCursor& t, int stol, const char* bname, int kol, double price) {
  // Writes straight into a raw record buffer: stol and kol as four bytes each and price as eight,
  // in host byte order, while date is left as the buffer came.
  dunor::RecordBuffer b = t.AllocRecordBuffer();
  std::memcpy(b.Data() + t.Fields(0)->Offset, &stol, 4);
  // The name goes through SetString rather than memcpy so it is stored in the field's own string
  // form within its size of 60.
  t.SetString(b.Data(), *t.Fields(1), bname);
  std::memcpy(b.Data() + t.Fields(2)->Offset, &kol, 4);
  std::memcpy(b.Data() + t.Fields(3)->Offset, &price, 8);
  std::string error;
  // A fatal assertion here returns only from AddLine, not from the test that called it, so later
  // steps of that test still run after a failed post.
  ASSERT_TRUE(t.PostRecord(b.Data(), nullptr, error)) << error;
}

// A hall of two tables: zal with lines "Tea" (table 1) and "Soup" (table 2),
// and an empty smena.
inline void CreateSmallHall(dunor::HallStore& store) {
  // The cursors only have to live until CreateHall returns; the content holds nothing but pointers
  // to them.
  TDunorCursor zal, smena;
  DefineOrderLines(zal);
  DefineOrderLines(smena);
  AddLine(zal, 1, "Tea", 2, 1.5);
  AddLine(zal, 2, "Soup", 1, 4.25);
  dunor::HallContent content;
  // The names given here are the hall's table names, which the error texts below quote as "zal";
  // the template bytes are read back by TemplatesAreKeptWithTheHall.
  content.tables = {{"zal", &zal}, {"smena", &smena}};
  content.templates = {{"check.frf", "template bytes"}};
  std::string error;
  ASSERT_TRUE(store.CreateHall(content, error)) << error;
}

// One station: a database on the hall with zal and smena open.
struct Station {
  // Passing open = false leaves both tables closed, so a test can set HeadOnly or OpenFromCopy
  // before calling Open itself.
  explicit Station(std::shared_ptr<dunor::HallStore> store, bool open = true) {
    db.SetDriverName(vdnMySQL);
    // A vdnMySQL database with a non-empty DatabaseName counts as on a server (see
    // OnlyVdnMySQLWithADatabaseNameIsOnAServer); the empty Server and credentials are not needed
    // because the store is handed in directly.
    db.Params() = {"Server=", "DatabaseName=hall", "UserName=", "Password="};
    db.SetStore(std::move(store));
    // Both tables are attached to the database before they are named and opened.
    for (TDunorTable* t : {&zal, &smena}) t->SetDatabase(&db);
    zal.SetTableName("zal.d");
    smena.SetTableName("smena.d");
    if (open) {
      zal.Open();
      smena.Open();
    }
  }
  // The bname of every record in view order, each followed by a blank.
  static std::string Names(TDunorDataset& t) {
    // Walking the records moves the cursor and leaves it at Eof, so callers locate a record again
    // before reading its fields.
    std::string out;
    for (t.First(); !t.Eof(); t.Next()) out += t.FieldByName("bname")->AsString() + " ";
    return out;
  }
  // Locate makes the found record current and returns false, without failing, when no bname
  // matches.
  static bool Go(TDunorDataset& t, const std::string& bname) { return t.Locate("bname", TVariant(bname), 0); }
  // db is declared before the tables, so C++ destroys both tables before the database they point
  // to.
  TDunorDatabase db;
  // The component name "tZal" is the "tZal: " prefix that the expected error texts start with.
  TDunorTable zal{"tZal"};
  TDunorTable smena{"tSmena"};
};

class StationTest : public ::testing::TestWithParam<HallBackend> {
 protected:
  // Each test starts on a new, empty hall filled by CreateSmallHall; the stations a test creates
  // afterwards join this hall.
  void SetUp() override {
    first_ = GetParam().freshHall();
    ASSERT_TRUE(first_);
    CreateSmallHall(*first_);
  }
  // Every call adds a new station store on the hall that SetUp made last.
  std::shared_ptr<dunor::HallStore> NewStore() { return GetParam().station(); }
  std::unique_ptr<Station> NewStation() { return std::make_unique<Station>(NewStore()); }
  // Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions that
  // return void; a failed read returns 0.
  uint64_t Revision() {
    uint64_t r = 0;
    std::string error;
    EXPECT_TRUE(first_->Revision(r, error)) << error;
    return r;
  }
  std::shared_ptr<dunor::HallStore> first_;
};

TEST_P(StationTest, EachSeesTheOthersCommittedInsertsAfterRefresh) {
  auto a = NewStation(), b = NewStation();
  EXPECT_EQ(Station::Names(a->zal), "Tea Soup ");
  ASSERT_TRUE(Station::Go(b->zal, "Soup"));
  a->zal.Append();
  a->zal.FieldByName("bname")->SetAsString("Пирог");
  a->zal.FieldByName("stol")->SetAsInteger(3);
  // After Post the new line exists only in this station's pending changes until FlushChanges.
  a->zal.Post();
  // Posted is not committed: the other station sees nothing yet.
  b->zal.Refresh();
  EXPECT_EQ(b->zal.RecordCount(), 2);
  a->zal.FlushChanges();
  EXPECT_FALSE(a->zal.HasChanges());
  // b is placed on Soup again so that the Refresh right after is the step that shows the current
  // record being kept.
  ASSERT_TRUE(Station::Go(b->zal, "Soup"));
  b->zal.Refresh();
  EXPECT_EQ(b->zal.FieldByName("bname")->AsString(), "Soup") << "the current record stays current";
  // The line committed elsewhere shows up after the lines already loaded.
  EXPECT_EQ(Station::Names(b->zal), "Tea Soup Пирог ");
  b->zal.Append();
  b->zal.FieldByName("bname")->SetAsString("Kompot");
  b->zal.Post();
  b->zal.FlushChanges();
  a->zal.Refresh();
  EXPECT_EQ(Station::Names(a->zal), "Tea Soup Пирог Kompot ");
  // A new station loads the same, in the same order.
  EXPECT_EQ(Station::Names(NewStation()->zal), "Tea Soup Пирог Kompot ");
}

TEST_P(StationTest, RefreshBringsInChangesAndDeletionsKeepingTheCurrentRecord) {
  auto a = NewStation(), b = NewStation();
  ASSERT_TRUE(Station::Go(a->zal, "Soup"));
  a->zal.Edit();
  a->zal.FieldByName("kol")->SetAsInteger(5);
  a->zal.Post();
  ASSERT_TRUE(Station::Go(a->zal, "Tea"));
  a->zal.Delete();
  // The edit and the delete go out together in this one save.
  a->zal.FlushChanges();
  ASSERT_TRUE(Station::Go(b->zal, "Soup"));
  b->zal.Refresh();
  EXPECT_EQ(b->zal.FieldByName("bname")->AsString(), "Soup");
  EXPECT_EQ(b->zal.FieldByName("kol")->AsInteger(), 5);
  EXPECT_EQ(Station::Names(b->zal), "Soup ");
  // The current record deleted elsewhere: the view moves on, nothing breaks.
  a->zal.First();
  a->zal.Delete();
  a->zal.FlushChanges();
  b->zal.Refresh();
  EXPECT_EQ(b->zal.RecordCount(), 0);
  EXPECT_TRUE(b->zal.Eof());
}

TEST_P(StationTest, ConcurrentChangeOfOneRowIsRefusedForTheLaterWithNothingWritten) {
  struct Case {
    const char* name;
    bool firstDeletes, laterDeletes;
  };
  const Case kCases[] = {
      {"edit after edit", false, false},
      {"edit after delete", true, false},
      {"delete after edit", false, true},
      {"delete after delete", true, true},
  };
  // For example "delete after edit": a saves kol 7 first, so b's delete and its Extra line are
  // refused together and a new station sees "Tea Soup " with Soup at kol 7.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // SetUp is run again for each case so that every case gets its own new hall, untouched by the
    // writes of the case before.
    SetUp();
    auto a = NewStation(), b = NewStation();
    for (Station* s : {a.get(), b.get()}) {
      ASSERT_TRUE(Station::Go(s->zal, "Soup"));
      // a is handled first and so is always the station that saves first; a writes kol 7 and b
      // writes kol 9.
      const bool deletes = s == a.get() ? c.firstDeletes : c.laterDeletes;
      if (deletes) {
        s->zal.Delete();
      } else {
        s->zal.Edit();
        s->zal.FieldByName("kol")->SetAsInteger(s == a.get() ? 7 : 9);
        s->zal.Post();
      }
    }
    // The later station also added a line: refused with the rest.
    b->zal.Append();
    b->zal.FieldByName("bname")->SetAsString("Extra");
    b->zal.Post();
    // The first station saves before b has saved anything, which makes b the later one.
    a->zal.FlushChanges();
    // If the revision stays the same across b's refused save, no set was applied.
    const uint64_t before = Revision();
    try {
      b->zal.FlushChanges();
      ADD_FAILURE() << "the later save went through";
    } catch (const dunor::EChangedElsewhere& e) {
      EXPECT_STREQ(e.what(), "tZal: Another station changed table \"zal\" since this one read it; nothing was saved");
    }
    EXPECT_EQ(Revision(), before) << "nothing written";
    EXPECT_TRUE(b->zal.HasChanges()) << "the pending changes stay";
    // If the first station deleted Soup, only Tea is left; otherwise both lines remain, with Soup
    // at kol 7.
    const std::string afterFirst = c.firstDeletes ? "Tea " : "Tea Soup ";
    auto c3 = NewStation();
    EXPECT_EQ(Station::Names(c3->zal), afterFirst);
    if (!c.firstDeletes) {
      ASSERT_TRUE(Station::Go(c3->zal, "Soup"));
      EXPECT_EQ(c3->zal.FieldByName("kol")->AsInteger(), 7);
    }
    // Trying again changes nothing; giving the changes up and refreshing
    // shows the first station's work.
    EXPECT_THROW(b->zal.FlushChanges(), dunor::EChangedElsewhere);
    // Dropping the pending changes and then refreshing gives b the first station's state.
    b->zal.CancelChanges();
    b->zal.Refresh();
    EXPECT_EQ(Station::Names(b->zal), afterFirst);
  }
}

TEST_P(StationTest, ChangesOfDifferentRowsDoNotConflict) {
  auto a = NewStation(), b = NewStation();
  ASSERT_TRUE(Station::Go(a->zal, "Tea"));
  a->zal.Edit();
  a->zal.FieldByName("kol")->SetAsInteger(4);
  a->zal.Post();
  ASSERT_TRUE(Station::Go(b->zal, "Soup"));
  b->zal.Delete();
  a->zal.FlushChanges();
  // Both saves succeed: a conflict comes only from changes to the same row, even when both
  // stations wrote to the same table.
  b->zal.FlushChanges();
  EXPECT_EQ(Station::Names(NewStation()->zal), "Tea ");
}

// Moves the current line of `from` into `to` keeping its identity.
inline void MoveCurrent(TDunorTable& from, TDunorTable& to) {
  // The identity is read before Delete, while the source line is still current.
  const dunor::RecordId id = from.RecordIdentity();
  to.Append();
  // The identity is set right after Append, because it can only be given while the record is being
  // inserted.
  to.SetRecordIdentity(id);
  for (const char* f : {"stol", "bname", "kol", "price", "date"})
    to.FieldByName(f)->SetValue(from.FieldByName(f)->Value());
  to.Post();
  // Nothing is saved here: the insert and the delete stay pending in both tables until the caller
  // saves them.
  from.Delete();
}

TEST_P(StationTest, AMoveBetweenTablesIsOneTransactionAndKeepsTheIdentity) {
  auto a = NewStation();
  ASSERT_TRUE(Station::Go(a->zal, "Tea"));
  const dunor::RecordId id = a->zal.RecordIdentity();
  ASSERT_FALSE(id.Empty());
  MoveCurrent(a->zal, a->smena);
  const uint64_t before = Revision();
  // Both tables' pending changes go out as one set, so the revision grows by exactly one.
  TDunorDataset::SaveTogether({&a->smena, &a->zal});
  EXPECT_EQ(Revision(), before + 1) << "one transaction";
  EXPECT_FALSE(a->zal.HasChanges());
  EXPECT_FALSE(a->smena.HasChanges());
  auto c = NewStation();
  EXPECT_EQ(Station::Names(c->zal), "Soup ");
  EXPECT_EQ(Station::Names(c->smena), "Tea ");
  c->smena.First();
  // The moved line keeps the identity it had in zal.
  EXPECT_EQ(c->smena.RecordIdentity(), id);
}

TEST_P(StationTest, AMoveRefusedInOneTableWritesNeither) {
  auto a = NewStation(), b = NewStation();
  // Another station settled the line first.
  ASSERT_TRUE(Station::Go(b->zal, "Tea"));
  b->zal.Edit();
  b->zal.FieldByName("kol")->SetAsInteger(3);
  b->zal.Post();
  // b's edit is committed first, so a's delete of Tea in zal is made on a row it read before that
  // edit.
  b->zal.FlushChanges();
  ASSERT_TRUE(Station::Go(a->zal, "Tea"));
  MoveCurrent(a->zal, a->smena);
  try {
    TDunorDataset::SaveTogether({&a->smena, &a->zal});
    ADD_FAILURE() << "the move went through";
  } catch (const dunor::EChangedElsewhere& e) {
    // The refusal names zal, where the stale delete is, but the insert into smena is not written
    // either.
    EXPECT_STREQ(e.what(), "tZal: Another station changed table \"zal\" since this one read it; nothing was saved");
  }
  EXPECT_TRUE(a->zal.HasChanges());
  EXPECT_TRUE(a->smena.HasChanges());
  auto c = NewStation();
  EXPECT_EQ(Station::Names(c->zal), "Tea Soup ");
  EXPECT_EQ(Station::Names(c->smena), "");
}

TEST_P(StationTest, IdentitiesAreMadeWhereRecordsAreCreatedAndCannotBeTakenTwice) {
  auto a = NewStation();
  a->zal.Append();
  // An appended record has a non-empty identity as soon as Append returns, before it is posted.
  const dunor::RecordId made = a->zal.RecordIdentity();
  EXPECT_FALSE(made.Empty());
  a->zal.FieldByName("bname")->SetAsString("New");
  a->zal.Post();
  EXPECT_EQ(a->zal.RecordIdentity(), made);
  a->zal.First();
  const dunor::RecordId tea = a->zal.RecordIdentity();
  EXPECT_NE(tea, made);
  a->zal.Append();
  try {
    // Identities are checked per table: taking one that zal already holds fails while the record
    // is still being inserted.
    a->zal.SetRecordIdentity(tea);
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "tZal: Table \"zal\" already has a record with identity " + tea.Text());
  }
  // After Cancel nothing is being inserted, so both calls below are refused; the first checks the
  // type of the exception and the second its text.
  a->zal.Cancel();
  EXPECT_THROW(a->zal.SetRecordIdentity(dunor::RecordId::New()), EDatabaseError);
  EXPECT_EQ(ErrorText([&] { a->zal.SetRecordIdentity(dunor::RecordId::New()); }),
            "tZal: A record's identity can only be given while it is inserted");
  a->zal.FlushChanges();
  auto b = NewStation();
  ASSERT_TRUE(Station::Go(b->zal, "New"));
  // A station that loads later finds the identity the record was given when it was created.
  EXPECT_EQ(b->zal.RecordIdentity(), made);
}

// A move refused (the server said no) is given up and tried again: the
// lines take the same identities in the later table once more.
TEST_P(StationTest, AnIdentityOfAnInsertGivenUpIsFreeAgain) {
  auto a = NewStation();
  a->zal.First();
  // Tea's identity belongs to a row in zal; giving it to a line in smena is allowed because the
  // check is per table.
  const dunor::RecordId tea = a->zal.RecordIdentity();
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    a->smena.Append();
    // On the second pass this call would throw, as it does for a taken identity in zal, if the
    // cancelled insert had kept the identity.
    a->smena.SetRecordIdentity(tea);
    a->smena.FieldByName("bname")->SetAsString("Tea");
    a->smena.Post();
    if (attempt == 0) a->smena.CancelChanges();
  }
  a->smena.FlushChanges();
  auto b = NewStation();
  ASSERT_TRUE(Station::Go(b->smena, "Tea"));
  EXPECT_EQ(b->smena.RecordIdentity(), tea);
  EXPECT_EQ(Station::Names(b->smena), "Tea ");
}

TEST_P(StationTest, EmptyTableDeletesEveryRowWithTheNextSave) {
  auto a = NewStation();
  // The view is empty at once, but the rows leave the server only with the FlushChanges below.
  a->zal.EmptyTable();
  EXPECT_EQ(a->zal.RecordCount(), 0);
  EXPECT_TRUE(a->zal.HasChanges());
  a->zal.FlushChanges();
  EXPECT_EQ(NewStation()->zal.RecordCount(), 0);
}

TEST_P(StationTest, TheRevisionGrowsWithEachSavedSetOnly) {
  auto a = NewStation();
  const uint64_t r0 = Revision();
  // A Refresh followed by a save that has nothing to send leaves the revision as it was.
  a->zal.Refresh();
  a->zal.FlushChanges();
  EXPECT_EQ(Revision(), r0);
  a->zal.First();
  a->zal.Edit();
  a->zal.FieldByName("kol")->SetAsInteger(11);
  a->zal.Post();
  a->zal.FlushChanges();
  EXPECT_EQ(Revision(), r0 + 1);
  // The non-blocking check, driven to its end by WaitCheck, must report the same revision that
  // Revision reads.
  std::unique_ptr<dunor::RevisionCheck> check = first_->StartRevisionCheck();
  uint64_t seen = 0;
  std::string error;
  ASSERT_TRUE(WaitCheck(*check, seen, error)) << error;
  EXPECT_EQ(seen, r0 + 1);
}

TEST_P(StationTest, TemplatesAreKeptWithTheHall) {
  std::string bytes, error;
  ASSERT_TRUE(NewStore()->LoadTemplate("check.frf", bytes, error)) << error;
  EXPECT_EQ(bytes, "template bytes");
  // A missing template gives false together with an error text that names it.
  EXPECT_FALSE(NewStore()->LoadTemplate("nope.frf", bytes, error));
  EXPECT_EQ(error, "The hall has no template \"nope.frf\"");
}

TEST_P(StationTest, ALockIsHeldByOneStationAndNamesItsHolderToTheOthers) {
  auto a = NewStore(), b = NewStore();
  // The holder text is what other stations are told when they find the lock busy.
  dunor::LockResult r = a->TryLock("stol5", "bar (Анна)");
  ASSERT_EQ(r.status, dunor::LockResult::kTaken) << r.error;
  // Asking again from the same store with the same holder text still gives kTaken.
  EXPECT_EQ(a->TryLock("stol5", "bar (Анна)").status, dunor::LockResult::kTaken) << "taken again by its holder";
  r = b->TryLock("stol5", "hall (Олег)");
  EXPECT_EQ(r.status, dunor::LockResult::kBusy);
  EXPECT_EQ(r.holder, "bar (Анна)");
  // Locks are per name: b can take stol6 while a holds stol5.
  EXPECT_EQ(b->TryLock("stol6", "hall (Олег)").status, dunor::LockResult::kTaken) << "another table's lock";
  a->Unlock("stol5");
  r = b->TryLock("stol5", "hall (Олег)");
  EXPECT_EQ(r.status, dunor::LockResult::kTaken) << r.error;
  // Both locks are released before the test ends.
  b->Unlock("stol5");
  b->Unlock("stol6");
}

TEST_P(StationTest, ASetThatNeedsALockIsAppliedOnlyWhileItsStoreHoldsIt) {
  auto a = NewStation();
  a->zal.First();
  a->zal.Delete();
  // PendingChangeSet only builds the set from the pending delete; nothing is sent and the table
  // keeps its changes.
  dunor::ChangeSet set = TDunorDataset::PendingChangeSet({&a->zal});
  set.lock = "stol1";
  const uint64_t before = Revision();
  std::string error;
  auto store = a->db.Store(error);
  // A set that names a lock is refused as a conflict while its store does not hold that lock, and
  // the revision does not move.
  dunor::ApplyResult r = store->Apply(set);
  EXPECT_EQ(r.status, dunor::ApplyResult::kConflict);
  EXPECT_EQ(r.error, "The lock \"stol1\" was lost with the connection to the hall server; nothing was saved");
  EXPECT_EQ(Revision(), before);
  ASSERT_EQ(store->TryLock("stol1", "a").status, dunor::LockResult::kTaken);
  r = store->Apply(set);
  ASSERT_EQ(r.status, dunor::ApplyResult::kApplied) << r.error;
  // Applying the set by hand does not update the table, so ChangeSetSaved is what marks the
  // pending changes as saved at the returned revision.
  TDunorDataset::ChangeSetSaved({&a->zal}, set, r.revision);
  store->Unlock("stol1");
  EXPECT_FALSE(a->zal.HasChanges());
  EXPECT_EQ(Station::Names(NewStation()->zal), "Soup ");
}

TEST_P(StationTest, AHeadOnlyTableOpensWithTheFieldsAloneAndAppends) {
  Station a(NewStore(), false);
  // HeadOnly is set while the table is still closed, which is why the station was made with open =
  // false.
  a.zal.HeadOnly = true;
  a.zal.Open();
  EXPECT_EQ(a.zal.RecordCount(), 0);
  EXPECT_EQ(a.zal.Fields().size(), 5u);
  a.zal.Append();
  a.zal.FieldByName("bname")->SetAsString("Pie");
  a.zal.Post();
  a.zal.FlushChanges();
  // Appending to a head-only table adds a line without touching the rows it never loaded.
  EXPECT_EQ(Station::Names(NewStation()->zal), "Tea Soup Pie ");
}

// The changes a station kept while the server was gone: each set taken in
// as queued, the next built on top of it, all sent later in order with the
// versions the earlier ones gave.
TEST_P(StationTest, SetsKeptToBeSentLaterBuildOnEachOtherAndLandInOrder) {
  auto a = NewStation();
  std::vector<dunor::ChangeSet> kept;
  a->zal.Append();
  a->zal.FieldByName("bname")->SetAsString("Pie");
  a->zal.Post();
  // ChangeSetSaved with revision 0 takes the set in as queued: the table forgets its pending
  // changes without anything being sent.
  kept.push_back(TDunorDataset::PendingChangeSet({&a->zal}));
  TDunorDataset::ChangeSetSaved({&a->zal}, kept.back(), 0);
  EXPECT_FALSE(a->zal.HasChanges());
  // The queued line changed again and an old one edited: updates now.
  for (const char* name : {"Pie", "Tea"}) {
    ASSERT_TRUE(Station::Go(a->zal, name));
    a->zal.Edit();
    a->zal.FieldByName("kol")->SetAsInteger(9);
    a->zal.Post();
  }
  kept.push_back(TDunorDataset::PendingChangeSet({&a->zal}));
  TDunorDataset::ChangeSetSaved({&a->zal}, kept.back(), 0);
  ASSERT_EQ(kept[1].tables[0].rows.size(), 2u);
  for (const dunor::RowChange& c : kept[1].tables[0].rows) EXPECT_EQ(c.kind, dunor::RowChange::kUpdate);
  ASSERT_TRUE(Station::Go(a->zal, "Pie"));
  a->zal.Delete();
  kept.push_back(TDunorDataset::PendingChangeSet({&a->zal}));
  TDunorDataset::ChangeSetSaved({&a->zal}, kept.back(), 0);
  EXPECT_EQ(kept[2].tables[0].rows[0].kind, dunor::RowChange::kDelete);
  // Sent in order, each row carrying the version the set before gave it.
  std::map<dunor::RecordId, uint64_t> written;
  auto store = NewStore();
  // Sets queued with revision 0 carry no usable version for rows that an earlier queued set wrote,
  // so before each set is sent those rows get that set's revision.
  for (dunor::ChangeSet& set : kept) {
    for (dunor::TableChanges& t : set.tables)
      for (dunor::RowChange& c : t.rows)
        if (auto it = written.find(c.id); it != written.end()) c.version = it->second;
    const dunor::ApplyResult r = store->Apply(set);
    ASSERT_EQ(r.status, dunor::ApplyResult::kApplied) << r.error;
    for (const dunor::TableChanges& t : set.tables)
      for (const dunor::RowChange& c : t.rows) written[c.id] = r.revision;
  }
  auto b = NewStation();
  EXPECT_EQ(Station::Names(b->zal), "Tea Soup ");
  ASSERT_TRUE(Station::Go(b->zal, "Tea"));
  EXPECT_EQ(b->zal.FieldByName("kol")->AsInteger(), 9);
}

TEST_P(StationTest, ALocalCopyOpensWithoutTheStoreAndSavesAsTheTableDid) {
  auto a = NewStation();
  ASSERT_TRUE(Station::Go(a->zal, "Soup"));
  a->zal.Edit();
  a->zal.FieldByName("kol")->SetAsInteger(4);
  a->zal.Post();
  a->zal.FlushChanges();
  a->zal.Append();
  a->zal.FieldByName("bname")->SetAsString("Never sent");
  a->zal.Post();
  // The copy is taken with one change saved and one line still pending, so it holds both.
  const std::string copy = a->zal.ServerCopy();
  // The comma operator runs the Locate only for its effect and yields the identity of the record
  // it made current.
  const dunor::RecordId soup = (Station::Go(a->zal, "Soup"), a->zal.RecordIdentity());

  Station b(NewStore(), false);
  // With OpenFromCopy set, Open loads the table from the copy; the store is not read at all.
  b.zal.OpenFromCopy = copy;
  b.zal.Open();
  EXPECT_EQ(Station::Names(b.zal), "Tea Soup Never sent ");
  ASSERT_TRUE(Station::Go(b.zal, "Soup"));
  EXPECT_EQ(b.zal.RecordIdentity(), soup);
  EXPECT_EQ(b.zal.FieldByName("kol")->AsInteger(), 4);
  // The versions came with the copy: an edit is no conflict; the line never
  // sent goes as an insert.
  b.zal.Edit();
  b.zal.FieldByName("kol")->SetAsInteger(6);
  b.zal.Post();
  // The copy holds Soup's version from after a's save, so this edit is no conflict.
  b.zal.FlushChanges();
  auto c = NewStation();
  EXPECT_EQ(Station::Names(c->zal), "Tea Soup Never sent ");
  ASSERT_TRUE(Station::Go(c->zal, "Soup"));
  EXPECT_EQ(c->zal.FieldByName("kol")->AsInteger(), 6);

  Station d(NewStore(), false);
  // Cutting just three bytes from the end is enough for Open to report the copy as damaged.
  d.zal.OpenFromCopy = copy.substr(0, copy.size() - 3);
  EXPECT_EQ(ErrorText([&] { d.zal.Open(); }), "tZal: Error opening table: The local copy of table \"zal\" is damaged");
}

TEST_P(StationTest, AChangeSetSurvivesItsBytes) {
  auto a = NewStation();
  ASSERT_TRUE(Station::Go(a->zal, "Tea"));
  MoveCurrent(a->zal, a->smena);
  dunor::ChangeSet set = TDunorDataset::PendingChangeSet({&a->smena, &a->zal});
  set.lock = "stol1";
  // The appended "tail" checks that decoding stops at the end of the set and does not read past
  // it.
  const std::string bytes = dunor::EncodeChangeSet(set) + "tail";
  dunor::ChangeSet back;
  size_t used = 0;
  ASSERT_TRUE(dunor::DecodeChangeSet(bytes, back, used));
  // `used` counts only the encoded set, so it is the length of the bytes without the four-byte
  // tail.
  EXPECT_EQ(used, bytes.size() - 4);
  EXPECT_EQ(back.id, set.id);
  EXPECT_EQ(back.lock, "stol1");
  ASSERT_EQ(back.tables.size(), 2u);
  // The tables keep the order in which they were passed to PendingChangeSet, smena first.
  EXPECT_EQ(back.tables[0].table, "smena");
  ASSERT_EQ(back.tables[0].rows.size(), 1u);
  EXPECT_EQ(back.tables[0].rows[0].values, set.tables[0].rows[0].values);
  EXPECT_EQ(back.tables[1].rows[0].kind, dunor::RowChange::kDelete);
  // Since cut + 4 < bytes.size() means cut is less than the encoded length, every prefix tried
  // here is cut short, and each one must fail to decode.
  for (size_t cut = 0; cut + 4 < bytes.size(); cut += 7) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(dunor::DecodeChangeSet(std::string_view(bytes).substr(0, cut), back, used));
  }
}
