/*
 * Ties the records of one open cursor to rows of a hall store through two maps: record to identity
 * and version, and identity to record. Load, LoadCopy, Attach and Refresh fill them. Save builds
 * each table's changes from record states and versions and applies all tables as one set; Confirm
 * then moves the versions forward. An unknown outcome is kept and resolved by asking the store
 * before the next save. Refresh pulls rows newer than Revision() in as committed records.
 */
#include "server/store_table.h"

#include "DunorConst.h"
#include "server/copy_codec.h"
#include "server/row_codec.h"
#include "table/DunorCursor.h"

namespace dunor {

namespace {

// Relies on the order of states: those up to rsInserted count as live, rsDeleted and later do not.
bool Live(const TDunorRecord* e) { return e->State <= rsInserted; }

// The version a copy gives a record the server has not had yet.
constexpr uint64_t kNotOnServer = ~uint64_t{0};

}  // namespace

StoreTable::StoreTable(std::shared_ptr<HallStore> store, std::string table)
    : store_(std::move(store)), table_(std::move(table)) {}

void StoreTable::StartLoad(TDunorCursor& into) {
  cursor_ = &into;
  meta_.clear();
  byId_.clear();
  localOnly_.clear();
  unknownSet_ = RecordId();
}

bool StoreTable::Load(TDunorCursor& into, std::string& error, bool headOnly) {
  StartLoad(into);
  TableBuilder builder(into, [this](TDunorRecord* e, const StoredRow& row) {
    meta_[e] = Meta{row.id, row.version, true};
    byId_[row.id] = e;
  });
  const bool loaded = headOnly ? store_->LoadHead(table_, builder, revision_, error)
                               : store_->LoadTable(table_, builder, revision_, error);
  if (!loaded) {
    meta_.clear();
    byId_.clear();
    return false;
  }
  builder.Finish();
  return true;
}

bool StoreTable::SetPendingId(const RecordId& id) {
  if (id.Empty() || byId_.count(id)) return false;
  pending_ = id;
  return true;
}

void StoreTable::Attach(TDunorRecord* entry) {
  const RecordId id = pending_.Empty() ? RecordId::New() : pending_;
  pending_ = RecordId();
  // Version 0 and not on the server until a save confirms it.
  meta_[entry] = Meta{id, 0, false};
  byId_[id] = entry;
  localOnly_.insert(entry);
}

RecordId StoreTable::IdOf(const TDunorRecord* entry) const {
  auto it = meta_.find(entry);
  return it == meta_.end() ? RecordId() : it->second.id;
}

TDunorRecord* StoreTable::Find(const RecordId& id) const {
  auto it = byId_.find(id);
  return it != byId_.end() && Live(it->second) ? it->second : nullptr;
}

TDunorRecord* StoreTable::FindAny(const RecordId& id) const {
  auto it = byId_.find(id);
  return it != byId_.end() && it->second->State <= rsDeleted ? it->second : nullptr;
}

bool StoreTable::DeleteAll() {
  bool any = false;
  std::string error;
  for (TDunorRecord* e : cursor_->RecordList())
    if (Live(e)) any |= cursor_->DeleteRecord(e, error);
  return any;
}

void StoreTable::CancelInserted() {
  if (!cursor_) return;
  for (TDunorRecord* e : cursor_->RecordList())
    if (e->State == rsInserted) Forget(e);
}

void StoreTable::Forget(TDunorRecord* entry) {
  auto it = meta_.find(entry);
  if (it == meta_.end()) return;
  auto at = byId_.find(it->second.id);
  // Only a map entry still pointing at this record is removed, so another record holding the same
  // identity stays findable.
  if (at != byId_.end() && at->second == entry) byId_.erase(at);
  localOnly_.erase(entry);
  meta_.erase(it);
}

void StoreTable::BuildChanges(TableChanges& out) {
  out.table = table_;
  out.rows.clear();
  if (!cursor_) return;
  for (TDunorRecord* e : cursor_->RecordList()) {
    // Unchanged records are skipped unless they are in localOnly_, such as one loaded from a copy
    // that the server never had.
    if (e->State == rsUnchanged && (localOnly_.empty() || !localOnly_.count(e))) continue;
    auto it = meta_.find(e);
    if (it == meta_.end()) {
      // A record posted past the dataset (straight into the table) is new.
      if (e->State != rsInserted && e->State != rsModified) continue;
      Attach(e);
      it = meta_.find(e);
    }
    const Meta& m = it->second;
    // A record whose current values equal what a set later found applied wrote is not sent again,
    // even though its state still says changed.
    if (auto landed = landed_.find(e); landed != landed_.end() && e->State != rsDeleted && e->State != rsRemoved) {
      std::vector<StoredValue> now;
      EncodeRow(*cursor_, e->Values, now);
      if (now == landed->second) continue;
    }
    RowChange c;
    c.id = m.id;
    // The version last seen goes with the change, so the store can refuse it when another station
    // wrote the row since.
    c.version = m.version;
    if (e->State == rsDeleted || e->State == rsRemoved) {
      // A record the server never had goes unnoticed.
      if (!m.onServer) continue;
      c.kind = RowChange::kDelete;
    } else {
      c.kind = m.onServer ? RowChange::kUpdate : RowChange::kInsert;
      EncodeRow(*cursor_, e->Values, c.values);
    }
    out.rows.push_back(std::move(c));
  }
}

void StoreTable::Confirm(const TableChanges& sent, uint64_t revision) {
  for (const RowChange& c : sent.rows) {
    auto at = byId_.find(c.id);
    if (at == byId_.end()) continue;
    TDunorRecord* e = at->second;
    if (c.kind == RowChange::kDelete) {
      Forget(e);
      continue;
    }
    Meta& m = meta_[e];
    // With revision 0 an insert gets version 0 and an update keeps its old version; either way the
    // row counts as on the server from here on.
    if (revision > 0 || c.kind == RowChange::kInsert) m.version = revision;
    m.onServer = true;
    localOnly_.erase(e);
  }
}

std::string StoreTable::WriteCopy(std::string& error, bool withRecords) const {
  TableCopy copy;
  copy.revision = revision_;
  if (!cursor_) return {};
  copy.head = HeadImage(*cursor_, error);
  if (copy.head.empty()) return {};
  for (TDunorRecord* e : cursor_->RecordList()) {
    // Deleted records are left out, and without withRecords every record is, so the copy holds
    // only the head.
    if (!Live(e) || !withRecords) continue;
    StoredRow row;
    if (auto it = meta_.find(e); it != meta_.end()) {
      row.id = it->second.id;
      // A record not yet confirmed carries kNotOnServer, so LoadCopy can tell it from one at
      // version 0.
      row.version = it->second.onServer ? it->second.version : kNotOnServer;
    }
    EncodeRow(*cursor_, e->Values, row.values);
    copy.rows.push_back(std::move(row));
  }
  return EncodeTableCopy(copy);
}

bool StoreTable::LoadCopy(TDunorCursor& into, std::string_view bytes, std::string& error) {
  TableCopy copy;
  if (!DecodeTableCopy(bytes, copy)) {
    error = DunorConst::BadTableCopy(table_);
    return false;
  }
  StartLoad(into);
  TableBuilder builder(into, [this](TDunorRecord* e, const StoredRow& row) {
    if (row.id.Empty()) return;
    const bool onServer = row.version != kNotOnServer;
    meta_[e] = Meta{row.id, onServer ? row.version : 0, onServer};
    byId_[row.id] = e;
    // Posted here and never sent: the next save inserts it.
    if (!onServer) localOnly_.insert(e);
  });
  if (!builder.Head(copy.head, error)) return false;
  for (StoredRow& row : copy.rows)
    if (!builder.Row(row, error)) return false;
  builder.Finish();
  revision_ = copy.revision;
  return true;
}

bool StoreTable::ResolveUnknown(std::string& error) {
  if (unknownSet_.Empty()) return true;
  uint64_t revision = 0;
  // A revision of 0 means the set never landed. It is dropped, and its records, still changed, go
  // out in the next set.
  if (!store_->AppliedRevision(unknownSet_, revision, error)) return false;
  if (revision > 0) {
    Confirm(unknownPart_, revision);
    for (const RowChange& c : unknownPart_.rows)
      if (TDunorRecord* e = Find(c.id); e && c.kind != RowChange::kDelete) landed_[e] = c.values;
  }
  unknownSet_ = RecordId();
  unknownPart_ = TableChanges();
  return true;
}

ApplyResult StoreTable::Save(const std::vector<StoreTable*>& tables) {
  ApplyResult r;
  if (tables.empty()) {
    r.status = ApplyResult::kApplied;
    return r;
  }
  HallStore* store = tables.front()->store_.get();
  for (StoreTable* t : tables) {
    // Every table must share one store, since one set goes to one Apply.
    if (t->store_.get() != store) {
      r.error = DunorConst::SSaveAcrossHalls;
      return r;
    }
    if (!t->ResolveUnknown(r.error)) return r;
  }
  ChangeSet set;
  set.id = RecordId::New();
  for (StoreTable* t : tables) {
    set.tables.emplace_back();
    t->BuildChanges(set.tables.back());
  }
  if (set.Empty()) {
    for (StoreTable* t : tables) t->landed_.clear();
    r.status = ApplyResult::kApplied;
    return r;
  }
  r = store->Apply(set);
  for (size_t i = 0; i < tables.size(); ++i) {
    // Only an Ok result moves versions forward; a refusal leaves every table as it was.
    if (r.Ok()) {
      tables[i]->Confirm(set.tables[i], r.revision);
      tables[i]->landed_.clear();
    } else if (r.status == ApplyResult::kUnknown) {
      // Each table keeps the set's identity and its own part, to ask about on its next save.
      tables[i]->unknownSet_ = set.id;
      tables[i]->unknownPart_ = set.tables[i];
    }
  }
  return r;
}

bool StoreTable::Refresh(std::string& error) {
  lastRefreshChanges_ = 0;
  if (!cursor_) return false;
  struct Sink : TableSink {
    StoreTable& t;
    RecordBuffer scratch;
    explicit Sink(StoreTable& table) : t(table), scratch(table.cursor_->AllocRecordBuffer()) {}
    bool Head(std::string_view, std::string&) override { return true; }
    bool Row(StoredRow& row, std::string& error) override {
      TDunorCursor& c = *t.cursor_;
      if (TDunorRecord* e = t.Find(row.id)) {
        Meta& m = t.meta_[e];
        // A version not above the known one is a write this table already has, such as its own
        // save.
        if (row.version <= m.version) return true;  // our own write, already here
        DecodeRow(c, row.values, scratch.Data());
        // The existing record is edited through BeginEdit and PostRecord, so it keeps its place.
        if (!c.BeginEdit(e)) {
          error = DunorConst::SRecordDeleted;
          return false;
        }
        if (!c.PostRecord(scratch.Data(), e, error)) return false;
        m.version = row.version;
        ++t.lastRefreshChanges_;
        return true;
      }
      // A row whose identity is not live here is appended as an unchanged record.
      TDunorRecord* e = AddStoredRecord(c, row.values, scratch.Data(), error);
      if (!e) return false;
      t.meta_[e] = Meta{row.id, row.version, true};
      t.byId_[row.id] = e;
      ++t.lastRefreshChanges_;
      return true;
    }
  } sink(*this);
  std::vector<RecordId> deleted;
  uint64_t revision = 0;
  // On failure revision_ stays where it was, so the next refresh asks again from there and skips
  // rows already taken by their version.
  if (!store_->ChangesSince(table_, revision_, sink, deleted, revision, error)) {
    // What came in before the failure stays: it is what the server holds.
    cursor_->CommitAll();
    return false;
  }
  for (const RecordId& id : deleted) {
    if (TDunorRecord* e = Find(id)) {
      if (!cursor_->DeleteRecord(e, error)) {
        cursor_->CommitAll();
        return false;
      }
      Forget(e);
      ++lastRefreshChanges_;
    }
  }
  cursor_->FreeValues(sink.scratch.Data());
  // Committing makes the refreshed records unchanged, so a save does not send back what came from
  // the server.
  cursor_->CommitAll();
  cursor_->RecomputeAutoInc(cursor_->AutoIncCounter);
  revision_ = revision;
  return true;
}

}  // namespace dunor
