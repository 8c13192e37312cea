/*
 * Keeps the waiter station's tables in step with a hall server, and lets the station keep selling
 * when the server cannot be reached. Open reads hall.state (copies of zal and smena, the journal
 * head, the ids of lines entered here, the outbox), probes the server, sends the outbox, then
 * loads the tables from the server or, offline, from the copies and files. Saves go through the
 * base Hall while online; offline, or when a save finds the server gone, the change set is kept in
 * the outbox with a text for each row. The poller reports revisions through Checked and
 * ServerLost, and Sync or RefreshLines then refresh the tables or reconnect. Sending replays the
 * outbox oldest first and rebuilds a conflicting set against the server's current rows. Every
 * change to the outbox or to the own-line ids is followed by WriteState.
 */
#include "station_hall.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "DunorFile.h"
#include "dataset_scopes.h"
#include "hall_messages.h"
#include "order_lines.h"
#include "refusal.h"
#include "rtl/cp1251.h"
#include "save_table.h"
#include "schema.h"
#include "station_messages.h"
#include "undo_log.h"

namespace waiter {

namespace f = schema::field;
namespace hmsg = hall::msg;

namespace {

// hall.state: "GARCHALL", a version, the copies of zal and smena, the head
// of the journal, the lines entered here, the outbox.
constexpr char kStateMagic[8] = {'G', 'A', 'R', 'C', 'H', 'A', 'L', 'L'};
// ReadState refuses any file with another version, so a change to the layout below needs a new
// number.
constexpr uint32_t kStateVersion = 1;

// A 64-bit length, then the raw bytes with no terminator, so any byte may appear: "abc" takes 8 +
// 3 = 11 bytes.
void PutText(rtl::TMemoryStream& out, std::string_view text) {
  out.WriteValue<uint64_t>(text.size());
  out.Write(text.data(), static_cast<int64_t>(text.size()));
}

std::string GetText(rtl::TMemoryStream& in) {
  const auto n = in.ReadValue<uint64_t>();
  // The length is checked against the bytes left before allocating, so a damaged length throws
  // EReadError, which ReadState turns into a refusal, instead of asking for a huge string.
  if (n > static_cast<uint64_t>(in.Remaining())) throw rtl::EReadError("length");
  std::string text(n, '\0');
  in.ReadBuffer(text.data(), static_cast<int64_t>(n));
  return text;
}

// Exactly kSize raw bytes with no length prefix; GetId must read the same count.
void PutId(rtl::TMemoryStream& out, const dunor::RecordId& id) { out.Write(id.Data(), dunor::RecordId::kSize); }

dunor::RecordId GetId(rtl::TMemoryStream& in) {
  dunor::RecordId id;
  in.ReadBuffer(id.Data(), dunor::RecordId::kSize);
  return id;
}

// The ids and versions of a table as the server holds them now.
class VersionSink : public dunor::TableSink {
 public:
  explicit VersionSink(std::map<dunor::RecordId, uint64_t>& versions) : versions_(versions) {}
  bool Head(std::string_view, std::string&) override { return true; }
  // Head accepts any header; each row records its current version under its id, which Rebase uses
  // to tell which rows the server still holds.
  bool Row(dunor::StoredRow& row, std::string&) override {
    versions_[row.id] = row.version;
    return true;
  }

 private:
  std::map<dunor::RecordId, uint64_t>& versions_;
};

}  // namespace

const std::vector<std::string>& StationFiles() {
  // Built once on first call, in this order.
  static const std::vector<std::string> files = {schema::file::kMenu, schema::file::kZal, schema::file::kSmena,
                                                 schema::file::kOper, schema::file::kGarc};
  return files;
}

StationHall::StationHall(const dunor::HallConfig& config, std::shared_ptr<dunor::HallStore> store)
    : Hall(config, std::move(store)) {}

StationHall::~StationHall() = default;

// --- opening -----------------------------------------------------------------

void StationHall::Open(const Tables& tables) {
  // Tables holds references, so the copy shares the caller's tables. The state is read before the
  // server is probed, so the outbox and copies of an earlier run are known on both paths.
  tables_ = std::make_unique<Tables>(tables);
  ReadState();
  uint64_t revision = 0;
  std::string error;
  online_ = Store().Revision(revision, error);
  if (!online_) offlineReason_ = error;
  // The outbox goes before the tables load, so the loaded tables already contain this station's
  // earlier offline work. What the server would not take is kept in notice_ for TakeNotice.
  if (online_ && !outbox_.empty()) {
    SyncResult sent;
    SendOutbox(sent);
    notice_ = sent.notSent;
  }
  if (online_) {
    try {
      // A failed load goes offline and falls through to the offline path below.
      LoadTables();
    } catch (const EDatabaseError& e) {
      GoOffline(e.what());
    }
  }
  if (online_) {
    tables_->journal.Open();
    CatchUpJournal();
    PruneOwn();
    WriteState();
    WriteCopies({&tables_->zal, &tables_->smena, &tables_->menu, &tables_->garc});
    // Both marks start at the probed revision, so SyncDue stays false until the poller sees a
    // newer one.
    synced_ = linesSynced_ = revision;
    return;
  }
  // Working offline needs both copies; a station that never reached the server has none and is
  // refused, with the reason the server failed.
  if (zalCopy_.empty() || smenaCopy_.empty()) throw Refusal(hmsg::NoCopyYet(offlineReason_));
  // The menu and the waiters as the files hold them; the lines with their
  // identities from the state.
  const std::pair<TDunorTable*, const char*> files[] = {{&tables_->menu, schema::file::kMenu},
                                                        {&tables_->garc, schema::file::kGarc}};
  // The menu and the waiters come from their local files, detached from the server.
  for (const auto& [table, file] : files) {
    Detach(*table);
    table->SetTableName(file);
    table->Open();
  }
  Attach(tables_->zal, schema::file::kZal);
  Attach(tables_->smena, schema::file::kSmena);
  // zal and smena are attached to the server but open from the copies saved in the state, so later
  // refreshes can reach the server again.
  tables_->zal.OpenFromCopy = zalCopy_;
  tables_->smena.OpenFromCopy = smenaCopy_;
  tables_->zal.Open();
  tables_->smena.Open();
  tables_->journal.Open();
}

void StationHall::LoadTables() {
  const std::pair<TDunorTable*, const char*> tables[] = {{&tables_->zal, schema::file::kZal},
                                                         {&tables_->smena, schema::file::kSmena},
                                                         {&tables_->menu, schema::file::kMenu},
                                                         {&tables_->garc, schema::file::kGarc}};
  for (const auto& [table, file] : tables) {
    table->Close();
    // The copy is cleared so Open reads the server rather than an older copy. An EDatabaseError
    // from Open reaches the caller.
    table->OpenFromCopy.clear();
    Attach(*table, file);
    table->Open();
  }
}

bool StationHall::CatchUpJournal() {
  SalesJournal& journal = tables_->journal;
  // With no head known, the whole journal is loaded once, written to the oper file and reopened
  // from it. Otherwise the head copy opens, Refresh pulls what came after it, AppendFrom adds
  // those rows, and the new head is stored. A failed file write is only recorded and still returns
  // true, because the server answered; a server failure goes offline and returns false.
  TDunorTable oper("tOper");
  oper.SetDatabase(&Database());
  oper.SetTableName(schema::file::kOper);
  try {
    if (operHead_.empty()) {
      // The revision the file is as of is not known: the whole journal, once.
      oper.Open();
      WriteTableFile(oper, schema::file::kOper, "");
      operHead_ = oper.ServerCopy(false);
      journal.Open();
      return true;
    }
    oper.OpenFromCopy = operHead_;
    oper.Open();
    oper.Refresh();
    journal.AppendFrom(oper, "");
    operHead_ = oper.ServerCopy(false);
  } catch (const ESaveFailed& e) {
    stateProblem_ = e.what();
  } catch (const EDatabaseError& e) {
    GoOffline(e.what());
    return false;
  }
  return true;
}

// --- the state file ----------------------------------------------------------

void StationHall::ReadState() {
  rtl::TMemoryStream in;
  if (!in.LoadFromFile(kStateFile)) {
    // A missing file means a first run: everything stays empty. Any other load failure is a
    // refusal.
    if (errno == ENOENT) return;
    throw Refusal(hmsg::StateDamaged(kStateFile));
  }
  try {
    char magic[8];
    in.ReadBuffer(magic, 8);
    // The magic and version are checked before any field is read.
    if (std::memcmp(magic, kStateMagic, 8) != 0 || in.ReadValue<uint32_t>() != kStateVersion)
      throw rtl::EReadError("magic");
    zalCopy_ = GetText(in);
    smenaCopy_ = GetText(in);
    operHead_ = GetText(in);
    // Then the own-line ids with their count, then the kept sets with theirs. Each set is encoded
    // text that must decode using every byte, followed by its rows as id and description pairs.
    const auto own = in.ReadValue<uint32_t>();
    for (uint32_t i = 0; i < own; ++i) own_.insert(GetId(in));
    const auto kept = in.ReadValue<uint32_t>();
    for (uint32_t i = 0; i < kept; ++i) {
      Kept k;
      const std::string bytes = GetText(in);
      size_t used = 0;
      if (!dunor::DecodeChangeSet(bytes, k.set, used) || used != bytes.size()) throw rtl::EReadError("set");
      const auto rows = in.ReadValue<uint32_t>();
      for (uint32_t r = 0; r < rows; ++r) {
        const dunor::RecordId id = GetId(in);
        k.rows[id] = GetText(in);
      }
      outbox_.push_back(std::move(k));
    }
    // Bytes left after the last set also count as damage.
    if (in.Remaining() != 0) throw rtl::EReadError("tail");
  } catch (const rtl::EReadError&) {
    throw Refusal(hmsg::StateDamaged(kStateFile));
  }
}

void StationHall::WriteState() {
  if (!tables_) return;
  try {
    // The copies come from the live server tables first. If that fails, the file is not rewritten
    // and the earlier one stays.
    if (tables_->zal.Active() && tables_->zal.ServerTable()) zalCopy_ = tables_->zal.ServerCopy();
    if (tables_->smena.Active() && tables_->smena.ServerTable()) smenaCopy_ = tables_->smena.ServerCopy();
  } catch (const EDatabaseError& e) {
    stateProblem_ = hmsg::OutboxNotKept(e.what());
    return;
  }
  rtl::TMemoryStream out;
  out.Write(kStateMagic, 8);
  out.WriteValue<uint32_t>(kStateVersion);
  // The field order must match ReadState exactly.
  PutText(out, zalCopy_);
  PutText(out, smenaCopy_);
  PutText(out, operHead_);
  out.WriteValue<uint32_t>(static_cast<uint32_t>(own_.size()));
  for (const dunor::RecordId& id : own_) PutId(out, id);
  out.WriteValue<uint32_t>(static_cast<uint32_t>(outbox_.size()));
  for (const Kept& k : outbox_) {
    PutText(out, dunor::EncodeChangeSet(k.set));
    out.WriteValue<uint32_t>(static_cast<uint32_t>(k.rows.size()));
    for (const auto& [id, text] : k.rows) {
      PutId(out, id);
      PutText(out, text);
    }
  }
  std::string error;
  if (!dunor::WriteWholeFile(kStateFile, {reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size())},
                             error))
    stateProblem_ = hmsg::OutboxNotKept(error);
  else
    stateProblem_.clear();
}

// A problem with the state file is shown before the base class's copy problem.
std::string StationHall::FileProblem() const { return stateProblem_.empty() ? CopyProblem() : stateProblem_; }

// Returns the notice and empties it, so it shows once.
std::string StationHall::TakeNotice() { return std::exchange(notice_, std::string()); }

// --- saving ------------------------------------------------------------------

void StationHall::Save(const std::vector<TDunorDataset*>& tables, const std::string& consequence) {
  // Offline, a shift close is refused. An empty pending set is marked saved at revision 0 without
  // entering the outbox.
  if (online_) return Hall::Save(tables, consequence);
  if (closingShift_) throw Refusal(hmsg::ShiftNeedsServer());
  dunor::ChangeSet set = TDunorDataset::PendingChangeSet(tables);
  if (set.Empty()) return TDunorDataset::ChangeSetSaved(tables, set, 0);
  Keep(tables, std::move(set));
}

void StationHall::Unreachable(const std::vector<TDunorDataset*>& tables, const dunor::ChangeSet& set,
                              const std::string& reason, const std::string& consequence) {
  GoOffline(reason);
  // The shift close is never kept for later: it must see the whole hall.
  if (closingShift_) throw ESaveFailed(schema::file::kSmena, hmsg::ShiftCutShort(reason));
  // Going offline first lets the station keep selling once the set is kept.
  Keep(tables, set);
}

void StationHall::Saved(const std::vector<TDunorDataset*>&, const dunor::ChangeSet& set, uint64_t revision) {
  NoteOwn(set);
  // Our own set right after what the tables are up to date with: nothing
  // else to bring in for it.
  if (revision == synced_ + 1) synced_ = revision;
  if (revision == linesSynced_ + 1) linesSynced_ = revision;
  WriteState();
}

void StationHall::Keep(const std::vector<TDunorDataset*>& tables, dunor::ChangeSet set) {
  // The lock the set was made under is cleared, so a later send goes without it.
  set.lock.clear();
  Kept k;
  // Each changed row takes the description from the table whose server name matches its part. A
  // row touched twice keeps the first. Rows of other tables get no text.
  for (const dunor::TableChanges& part : set.tables) {
    for (TDunorDataset* t : tables) {
      auto* table = dynamic_cast<TDunorTable*>(t);
      if (!table || table->ServerTableName() != part.table) continue;
      for (const dunor::RowChange& c : part.rows)
        if (!k.rows.count(c.id)) k.rows[c.id] = Describe(*table, table->RecordOfIdentity(c.id));
    }
  }
  k.set = std::move(set);
  // The kept set is stored before the tables are marked saved at revision 0. Inserted zal lines
  // become this station's own, then the state and the tables' copies are written.
  outbox_.push_back(k);
  TDunorDataset::ChangeSetSaved(tables, k.set, 0);
  NoteOwn(k.set);
  WriteState();
  WriteCopies(tables);
}

std::string StationHall::Describe(const TDunorDataset& table, const TDunorRecord* record) const {
  const TField* stol = table.FindField(f::kStol);
  const TField* bname = table.FindField(f::kBname);
  const TField* kol = table.FindField(f::kKol);
  // Tables lacking any of the three fields, or a missing record, give empty text.
  if (!record || !stol || !bname || !kol) return {};
  const TFieldValue name = table.RecordValue(record, *bname);
  return hmsg::RowText(static_cast<int>(table.RecordValue(record, *stol).Int), bname->DisplayTextOf(name),
                       static_cast<int>(table.RecordValue(record, *kol).Int));
}

// --- the outbox --------------------------------------------------------------

bool StationHall::SendOutbox(SyncResult& result) {
  // Rows the sets sent now wrote, with the revision they got: a later set
  // touching them carries that version.
  std::map<dunor::RecordId, uint64_t> written;
  std::vector<std::string> dropped;
  // Joins every dropped line into one NotSent message, set only when something was dropped.
  auto report = [&] {
    std::string lines;
    for (const std::string& d : dropped) lines += d;
    if (!lines.empty()) result.notSent = hmsg::NotSent(lines);
  };
  while (!outbox_.empty()) {
    Kept& k = outbox_.front();
    // If an earlier set updated row R and got revision 57, a later set updating R carries version
    // 57, not the version it was made with. Inserts keep theirs.
    for (dunor::TableChanges& part : k.set.tables)
      for (dunor::RowChange& c : part.rows)
        if (auto it = written.find(c.id); it != written.end() && c.kind != dunor::RowChange::kInsert)
          c.version = it->second;
    dunor::ApplyResult r = Store().Apply(k.set);
    bool left = true;
    // At most three rebuilds per set. A rebuild with nothing left stops the loop with left false.
    for (int attempt = 0; r.status == dunor::ApplyResult::kConflict && attempt < 3; ++attempt) {
      if (!(left = Rebase(k, dropped))) break;
      // Kept as made again before it goes: a lost answer is asked about
      // under this set's identity.
      WriteState();
      r = Store().Apply(k.set);
    }
    // The unsent set stays at the front for the next reconnect. Only what was dropped so far is
    // reported.
    if (r.unreachable && left) {
      GoOffline(r.error);
      report();
      return false;
    }
    // Refusal after rebuilding, or an error that is neither a conflict nor unreachability, reports
    // each row with the server's error. A set emptied by Rebase is just removed, its rows already
    // reported there.
    if (left && r.Ok()) {
      ++result.sent;
      for (const dunor::TableChanges& part : k.set.tables)
        for (const dunor::RowChange& c : part.rows) written[c.id] = r.revision;
    } else if (left) {
      // Refused for good (a value the server cannot hold, a conflict that
      // stays): said, never dropped silently.
      for (const auto& [id, text] : k.rows) dropped.push_back(hmsg::NotSentLine(text, r.error));
    }
    // The state is written after each set, so the file drops each set as soon as it is handled.
    outbox_.erase(outbox_.begin());
    WriteState();
  }
  report();
  return true;
}

bool StationHall::Rebase(Kept& kept, std::vector<std::string>& dropped) {
  std::map<std::string, std::map<dunor::RecordId, uint64_t>> now;
  for (const dunor::TableChanges& part : kept.set.tables) {
    // If loading a table fails, the set goes unchanged and the next Apply reports the outcome.
    VersionSink sink(now[part.table]);
    uint64_t revision = 0;
    std::string error;
    // The server gone meanwhile: the set goes as it is and the answer says.
    if (!Store().LoadTable(part.table, sink, revision, error)) return true;
  }
  // Rows whose delete finds them gone: settled or deleted elsewhere.
  std::set<dunor::RecordId> gone;
  // Updates or deletes of rows the server no longer has.
  for (const dunor::TableChanges& part : kept.set.tables)
    for (const dunor::RowChange& c : part.rows)
      if (c.kind != dunor::RowChange::kInsert && !now[part.table].count(c.id)) gone.insert(c.id);
  // Lines the set moves from one table to another (a settlement).
  std::set<dunor::RecordId> inserted, moved;
  // A settlement deletes a line from one table and inserts it, with the same id, into another;
  // such ids are moved.
  for (const dunor::TableChanges& part : kept.set.tables)
    for (const dunor::RowChange& c : part.rows)
      if (c.kind == dunor::RowChange::kInsert) inserted.insert(c.id);
  for (const dunor::TableChanges& part : kept.set.tables)
    for (const dunor::RowChange& c : part.rows)
      if (c.kind == dunor::RowChange::kDelete && inserted.count(c.id)) moved.insert(c.id);
  dunor::ChangeSet again;
  // A new id, because this is a different set. The caller writes the state before resending it.
  again.id = dunor::RecordId::New();
  std::set<dunor::RecordId> told;
  for (const dunor::TableChanges& part : kept.set.tables) {
    dunor::TableChanges rows;
    rows.table = part.table;
    for (const dunor::RowChange& c : part.rows) {
      // A row there already was sent before; moving on a gone line (the
      // insert of its settlement) would count it twice.
      if (c.kind == dunor::RowChange::kInsert && now[part.table].count(c.id)) continue;
      if (!gone.count(c.id)) {
        dunor::RowChange keep = c;
        // Rows still present are kept, carrying the server's current version, so this station's
        // change wins over the conflicting one.
        if (c.kind != dunor::RowChange::kInsert) keep.version = now[part.table][c.id];
        rows.rows.push_back(std::move(keep));
        continue;
      }
      // An id touched in two tables is reported once.
      if (!told.insert(c.id).second) continue;
      const std::string what = moved.count(c.id)                     ? hmsg::WasSettled()
                               : c.kind == dunor::RowChange::kDelete ? hmsg::WasDeleted()
                                                                     : hmsg::WasChanged();
      dropped.push_back(hmsg::NotSentLine(kept.rows[c.id], what));
    }
    again.tables.push_back(std::move(rows));
  }
  kept.set = std::move(again);
  // False when nothing is left, and SendOutbox then drops the set without sending.
  return !kept.set.Empty();
}

// --- polling -----------------------------------------------------------------

void StationHall::Checked(uint64_t revision) {
  // max keeps an older revision arriving late from moving seen_ back.
  seen_ = std::max(seen_, revision);
  answering_ = true;
}

void StationHall::ServerLost(const std::string& reason) {
  answering_ = false;
  if (online_) GoOffline(reason);
}

void StationHall::GoOffline(const std::string& reason) {
  online_ = false;
  answering_ = false;
  offlineReason_ = reason;
}

// Online: the poller saw a revision the tables lack. Offline: the server answers again.
bool StationHall::SyncDue() const { return online_ ? seen_ > synced_ : answering_; }

bool StationHall::TryRefresh(TDunorTable& table) {
  try {
    table.Refresh();
    return true;
  } catch (const EDatabaseError& e) {
    GoOffline(e.what());
    return false;
  }
}

// Offline with the server answering: online again, the outbox first, then a full reload. If the
// server goes during the send, the station is offline again and the result says what was sent.
StationHall::SyncResult StationHall::Sync() {
  SyncResult result;
  if (!tables_ || !SyncDue()) return result;
  if (!online_) {
    uint64_t revision = 0;
    std::string error;
    if (!Store().Revision(revision, error)) {
      GoOffline(error);
      return result;
    }
    online_ = true;
    if (!SendOutbox(result)) return result;
    try {
      LoadTables();
    } catch (const EDatabaseError& e) {
      GoOffline(e.what());
      return result;
    }
    CatchUpJournal();
    PruneOwn();
    WriteState();
    WriteCopies({&tables_->zal, &tables_->smena, &tables_->menu, &tables_->garc});
    // The higher of the two, so a revision the poller saw before reconnecting is not fetched
    // again.
    synced_ = linesSynced_ = std::max(seen_, revision);
    result.reconnected = result.changed = true;
    return result;
  }
  // Taken before refreshing. A revision arriving meanwhile leaves seen_ above synced_, so another
  // Sync follows.
  const uint64_t target = seen_;
  std::vector<TDunorDataset*> changed;
  for (TDunorTable* t : {&tables_->zal, &tables_->smena, &tables_->menu, &tables_->garc}) {
    if (!TryRefresh(*t)) return result;
    if (t->LastRefreshChanges() > 0) changed.push_back(t);
  }
  if (!CatchUpJournal()) return result;
  synced_ = linesSynced_ = target;
  // Nothing changed: the state and copies are not rewritten.
  if (changed.empty()) return result;
  WriteState();
  WriteCopies(changed);
  result.changed = true;
  return result;
}

bool StationHall::RefreshLines() {
  if (!tables_ || !online_ || seen_ <= linesSynced_) return false;
  const uint64_t target = seen_;
  if (!TryRefresh(tables_->zal)) return false;
  // Only linesSynced_ moves. synced_ stays behind, so a later Sync still refreshes the other
  // tables.
  linesSynced_ = target;
  if (tables_->zal.LastRefreshChanges() == 0) return false;
  WriteState();
  WriteCopies({&tables_->zal});
  return true;
}

// --- the station's rules -----------------------------------------------------

void StationHall::NoteOwn(const dunor::ChangeSet& set) {
  // Only inserts into the server table named "zal" count as this station's own lines.
  for (const dunor::TableChanges& part : set.tables)
    if (part.table == "zal")
      for (const dunor::RowChange& c : part.rows)
        if (c.kind == dunor::RowChange::kInsert) own_.insert(c.id);
}

void StationHall::PruneOwn() {
  std::set<dunor::RecordId> open;
  const TDunorCursor* cursor = tables_->zal.Cursor();
  // Ids of zal records whose state is at most rsInserted. Own ids not among them, such as settled
  // lines, are dropped, so own_ only grows between loads.
  for (int i = 0; cursor && i < cursor->RecordCount(); ++i)
    if (cursor->Records(i)->State <= rsInserted) open.insert(tables_->zal.IdentityOf(cursor->Records(i)));
  std::set<dunor::RecordId> kept;
  for (const dunor::RecordId& id : own_)
    if (open.count(id)) kept.insert(id);
  own_ = std::move(kept);
}

void StationHall::CheckOwnTable(int stol) {
  TDunorTable& zal = tables_->zal;
  const TField& number = *zal.FieldByName(f::kStol);
  const TDunorCursor* cursor = zal.Cursor();
  for (int i = 0; cursor && i < cursor->RecordCount(); ++i) {
    const TDunorRecord* e = cursor->Records(i);
    if (e->State > rsInserted || zal.RecordValue(e, number).Int != stol) continue;
    if (!own_.count(zal.IdentityOf(e))) throw Refusal(hmsg::ForeignTableOffline(stol));
  }
}

void StationHall::CheckMayAdd(int stol) {
  // Online, the table lock in BeginTableChange covers adding.
  if (!online_) CheckOwnTable(stol);
}

std::unique_ptr<hall::Hall::LockScope> StationHall::BeginTableChange(int stol, const std::string& waiter) {
  if (online_) {
    // The lock name holds the table number, "stol12" for table 12, so stations only contend on the
    // same table.
    auto lock = std::make_unique<LockScope>(
        *this, "stol" + std::to_string(stol), hmsg::Holder(StationName(), waiter), [stol](const std::string& holder) {
          return hmsg::TableBusy(stol, holder.empty() ? hmsg::SomeStation() : holder);
        });
    // A lock that cannot be had, or a failed refresh, takes the station offline. It then falls
    // through to the offline check and gets no lock.
    if (!lock->Held()) {
      GoOffline(lock->Failure());
    } else if (TryRefresh(tables_->zal)) {
      if (tables_->zal.LastRefreshChanges() > 0) {
        WriteState();
        WriteCopies({&tables_->zal});
      }
      return lock;
    }
  }
  CheckOwnTable(stol);
  return nullptr;
}

std::unique_ptr<hall::Hall::LockScope> StationHall::BeginShiftClose(const std::string& waiter) {
  if (!online_) throw Refusal(hmsg::ShiftNeedsServer());
  auto lock = std::make_unique<LockScope>(
      *this, "shift", hmsg::Holder(StationName(), waiter),
      [](const std::string& h) { return hmsg::ShiftBusy(h.empty() ? hmsg::SomeStation() : h); });
  // A failed lock goes offline, and the check below refuses. All three must come up to date, or
  // the close is refused.
  if (!lock->Held()) GoOffline(lock->Failure());
  if (!online_ || !TryRefresh(tables_->zal) || !TryRefresh(tables_->smena) || !CatchUpJournal())
    throw Refusal(hmsg::ShiftNeedsServer());
  WriteState();
  WriteCopies({&tables_->zal, &tables_->smena});
  return lock;
}

void StationHall::CloseShift(TDunorDataset& smena, int32_t shift) {
  TDunorTable oper("tOper");
  oper.SetDatabase(&Database());
  oper.SetTableName(schema::file::kOper);
  // Each smena line is appended to oper under the same identity, so the set deletes and inserts
  // the same ids, which Rebase treats as a settlement.
  oper.HeadOnly = true;
  oper.Open();
  // The shift number is written only for a positive shift, and only when oper has the field.
  TField* number = shift > 0 ? oper.FindField(f::kNsmena) : nullptr;
  UndoLog undo;
  // smena is recorded before it is emptied. Commit runs only after Save succeeds.
  undo.Add(smena, {});
  for (smena.First(); !smena.Eof(); smena.Next()) {
    const LineValues line = ReadLine(smena);
    RecordEdit row = RecordEdit::Append(oper);
    oper.SetRecordIdentity(smena.RecordIdentity());
    for (size_t i = 0; i < line.size(); ++i) oper.FieldByName(schema::OrderLineFields()[i])->SetValue(line[i]);
    if (number) number->SetAsInteger(shift);
    row.Post();
  }
  smena.EmptyTable();
  // Set during the save, so neither Save nor Unreachable keeps the set for later. It is reset on
  // both the failure path and the success path.
  closingShift_ = true;
  try {
    Save({&oper, &smena}, msg::ShiftNotClosed());
  } catch (...) {
    closingShift_ = false;
    throw;
  }
  closingShift_ = false;
  undo.Commit();
  // The journal then takes in the set just saved.
  CatchUpJournal();
}

}  // namespace waiter
