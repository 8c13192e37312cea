/*
 * Keeps a whole hall in maps: per table a head image, rows ordered by place, an identity-to-place
 * index and a log of deletions, plus templates, applied set identities and held locks. CreateHall
 * fills it once. Apply checks a change set against row versions and then writes it at a new hall
 * revision, which LoadTable, ChangesSince and Revision report back. Each public call except Unlock
 * and Rows first passes Reachable, so setting Unreachable makes them fail. Apply and TryLock also
 * drop every lock when that happens.
 */
#include "server/memory_store.h"

#include "DunorConst.h"
#include "server/row_codec.h"

namespace dunor {

namespace {

// A revision check that is finished when it is made: there is no socket to wait on and no timeout,
// and Result gives the outcome captured at construction.
class DoneCheck : public RevisionCheck {
 public:
  DoneCheck(bool ok, uint64_t revision, std::string error) : ok_(ok), revision_(revision), error_(std::move(error)) {}
  int Socket() const override { return -1; }
  int WaitEvents() const override { return 0; }
  int TimeoutMs() const override { return 0; }
  bool Continue(int) override { return true; }
  bool Result(uint64_t& revision, std::string& error) const override {
    revision = revision_;
    error = error_;
    return ok_;
  }

 private:
  bool ok_;
  uint64_t revision_;
  std::string error_;
};

}  // namespace

bool MemoryHallStore::Reachable(std::string& error) const {
  if (!Unreachable) return true;
  error = DunorConst::ServerUnreachable("memory", "the store is set unreachable");
  return false;
}

MemoryHallStore::Table* MemoryHallStore::Find(std::string_view name, std::string& error) {
  auto it = tables_.find(name);
  if (it != tables_.end()) return &it->second;
  error = DunorConst::NoServerTable(name);
  return nullptr;
}

bool MemoryHallStore::CreateHall(const HallContent& content, std::string& error) {
  if (!Reachable(error)) return false;
  // Only the first call fills the store; later calls fail.
  if (created_) {
    error = DunorConst::HallExists("memory", "_hall");
    return false;
  }
  // The tables are built in a local map and moved in at the end, so a head the writer refuses
  // leaves tables_ as it was and created_ false. Each stored row gets version 1 and places 0, 1,
  // 2... in record order. Deleted and removed records are left out.
  std::map<std::string, Table, std::less<>> tables;
  revision_ = 1;
  std::vector<StoredValue> values;
  for (const HallContent::Table& t : content.tables) {
    Table& made = tables[t.name];
    made.head = HeadImage(*t.table, error);
    if (made.head.empty()) return false;
    uint64_t place = 0;
    for (const TDunorRecord* e : const_cast<TDunorCursor*>(t.table)->RecordList()) {
      if (e->State == rsDeleted || e->State == rsRemoved) continue;
      StoredRow row{RecordId::New(), revision_, {}};
      EncodeRow(*t.table, e->Values, row.values);
      made.places[row.id] = place;
      made.rows.emplace(place++, std::move(row));
    }
  }
  tables_ = std::move(tables);
  for (const auto& [name, bytes] : content.templates) templates_[name] = bytes;
  created_ = true;
  return true;
}

bool MemoryHallStore::LoadTable(std::string_view name, TableSink& sink, uint64_t& revision, std::string& error) {
  if (!Reachable(error)) return false;
  Table* t = Find(name, error);
  if (!t || !sink.Head(t->head, error)) return false;
  // Rows reach the sink in place order, each as a copy because Row may alter what it is given.
  for (auto& [place, row] : t->rows) {
    StoredRow copy = row;
    if (!sink.Row(copy, error)) return false;
  }
  revision = revision_;
  return true;
}

ApplyResult MemoryHallStore::Apply(const ChangeSet& set) {
  ApplyResult r;
  if (!Reachable(r.error)) {
    locks_.clear();
    r.unreachable = true;
    return r;
  }
  // A set seen before is not applied again. The answer repeats the revision it was first applied
  // at, so a resend after a lost reply changes nothing.
  if (auto it = sets_.find(set.id); it != sets_.end()) {
    r.status = ApplyResult::kAlreadyApplied;
    r.revision = it->second;
    return r;
  }
  // A set naming a lock needs that lock to be held, by any holder, when the set arrives.
  if (!set.lock.empty() && !locks_.count(set.lock)) {
    r.status = ApplyResult::kConflict;
    r.error = DunorConst::LockLost(set.lock);
    return r;
  }
  // Every check before the first change: all or nothing.
  for (const TableChanges& tc : set.tables) {
    Table* t = Find(tc.table, r.error);
    if (!t) return r;
    // An insert conflicts when its identity already exists. An update or delete conflicts when the
    // row is gone or its version differs from the one the sender last saw.
    for (const RowChange& c : tc.rows) {
      auto at = t->places.find(c.id);
      const bool conflict = c.kind == RowChange::kInsert
                                ? at != t->places.end()
                                : at == t->places.end() || t->rows.at(at->second).version != c.version;
      if (conflict) {
        r.status = ApplyResult::kConflict;
        r.table = tc.table;
        r.error = DunorConst::ChangedByAnotherStation(tc.table);
        return r;
      }
    }
  }
  // Each applied set raises the hall revision by one, and every row it writes takes that revision
  // as its version.
  const uint64_t revision = ++revision_;
  uint64_t n = 0;
  for (const TableChanges& tc : set.tables) {
    Table& t = tables_.find(tc.table)->second;
    for (const RowChange& c : tc.rows) {
      if (c.kind == RowChange::kDelete) {
        auto at = t.places.find(c.id);
        t.rows.erase(at->second);
        t.places.erase(at);
        // Each deletion is logged with its revision, so ChangesSince can report it to stations
        // that loaded earlier.
        t.deleted.emplace_back(revision, c.id);
      } else if (c.kind == RowChange::kUpdate) {
        StoredRow& row = t.rows.at(t.places.at(c.id));
        row.values = c.values;
        row.version = revision;
      } else {
        // New rows are placed after older ones. At revision 2 the first insert gets 2 << 32 =
        // 8589934592 and the next 8589934593, past the created places 0, 1, 2... An update keeps
        // the row's place.
        const uint64_t place = revision << 32 | n++;
        t.places[c.id] = place;
        t.rows.emplace(place, StoredRow{c.id, revision, c.values});
      }
    }
  }
  // This is recorded before the reply is decided, so a set whose reply is lost below is still
  // found by AppliedRevision and by a resend.
  sets_[set.id] = revision;
  ++commits_;
  r.revision = revision;
  r.status = ApplyResult::kApplied;
  // The set stays applied; only the answer claims the outcome is unknown. The flag clears after
  // one use.
  if (LoseNextCommitReply) {
    LoseNextCommitReply = false;
    r.status = ApplyResult::kUnknown;
    r.error = DunorConst::SSaveOutcomeUnknown;
    r.unreachable = true;
  }
  return r;
}

bool MemoryHallStore::AppliedRevision(const RecordId& id, uint64_t& revision, std::string& error) {
  if (!Reachable(error)) return false;
  auto it = sets_.find(id);
  revision = it == sets_.end() ? 0 : it->second;
  return true;
}

bool MemoryHallStore::ChangesSince(std::string_view name, uint64_t since, TableSink& sink,
                                   std::vector<RecordId>& deleted, uint64_t& revision, std::string& error) {
  if (!Reachable(error)) return false;
  Table* t = Find(name, error);
  if (!t) return false;
  deleted.clear();
  for (auto& [place, row] : t->rows) {
    // Only rows written after `since` are sent. With since 3, a row updated at revision 4 goes out
    // and one created at revision 1 does not.
    if (row.version <= since) continue;
    StoredRow copy = row;
    if (!sink.Row(copy, error)) return false;
  }
  for (const auto& [at, id] : t->deleted)
    if (at > since) deleted.push_back(id);
  revision = revision_;
  return true;
}

bool MemoryHallStore::Revision(uint64_t& revision, std::string& error) {
  if (!Reachable(error)) return false;
  revision = revision_;
  return true;
}

std::unique_ptr<RevisionCheck> MemoryHallStore::StartRevisionCheck() {
  uint64_t revision = 0;
  std::string error;
  const bool ok = Revision(revision, error);
  return std::make_unique<DoneCheck>(ok, revision, error);
}

bool MemoryHallStore::LoadHead(std::string_view name, TableSink& sink, uint64_t& revision, std::string& error) {
  if (!Reachable(error)) return false;
  Table* t = Find(name, error);
  if (!t || !sink.Head(t->head, error)) return false;
  revision = revision_;
  return true;
}

LockResult MemoryHallStore::TryLock(std::string_view name, std::string_view holder) {
  LockResult r;
  if (!Reachable(r.error)) {
    locks_.clear();
    return r;
  }
  auto it = locks_.find(name);
  // The same holder may take its lock again. Another holder gets kBusy and the current holder's
  // name.
  if (it != locks_.end() && it->second != holder) {
    r.status = LockResult::kBusy;
    r.holder = it->second;
    return r;
  }
  locks_[std::string(name)] = holder;
  r.status = LockResult::kTaken;
  return r;
}

void MemoryHallStore::Unlock(std::string_view name) {
  if (auto it = locks_.find(name); it != locks_.end()) locks_.erase(it);
}

bool MemoryHallStore::LoadTemplate(std::string_view name, std::string& bytes, std::string& error) {
  if (!Reachable(error)) return false;
  auto it = templates_.find(name);
  if (it == templates_.end()) {
    error = DunorConst::NoServerTemplate(name);
    return false;
  }
  bytes = it->second;
  return true;
}

bool MemoryHallStore::TableNames(std::vector<std::string>& names, std::string& error) {
  if (!Reachable(error)) return false;
  names.clear();
  for (const auto& [name, t] : tables_) names.push_back(name);
  return true;
}

// Skips Reachable and returns copies in place order. An unknown table gives an empty list.
std::vector<StoredRow> MemoryHallStore::Rows(std::string_view table) const {
  std::vector<StoredRow> rows;
  auto it = tables_.find(table);
  if (it != tables_.end())
    for (const auto& [place, row] : it->second.rows) rows.push_back(row);
  return rows;
}

}  // namespace dunor
