// Tables on a hall server: the database's store, loading and refreshing a
// table from it, record identities, and saving change sets
// (engine/server/DESIGN.md).
#include <algorithm>

#include "DunorConst.h"
#include "DunorTbl.h"
#include "rtl/cp1251.h"
#include "server/hall_config.h"
#include "server/hall_store.h"
#include "server/store_table.h"

// --- TDunorDatabase ----------------------------------------------------------

bool TDunorDatabase::OnServer() const {
  // Only the MySQL driver, with parameters naming a database, counts as a server. Parameter errors
  // are ignored here.
  if (driverName_ != vdnMySQL) return false;
  dunor::HallConfig config;
  std::string ignored;
  dunor::HallConfig::FromParams(params_, config, ignored);
  return !config.database.empty();
}

// The store is made once and then cached. A failure returns null with the error, and the next call
// tries again.
std::shared_ptr<dunor::HallStore> TDunorDatabase::Store(std::string& error) {
  if (store_) return store_;
  dunor::HallConfig config;
  if (!dunor::HallConfig::FromParams(params_, config, error)) return nullptr;
  const dunor::HallStoreFactory& factory = dunor::InstalledHallStoreFactory();
  if (!factory) {
    error = DunorConst::SNoServerDriver;
    return nullptr;
  }
  store_ = factory(config, error);
  return store_;
}

void TDunorDatabase::SetStore(std::shared_ptr<dunor::HallStore> store) {
  store_ = std::move(store);
  // storeGiven_ records whether a non-null store was supplied from outside.
  storeGiven_ = store_ != nullptr;
}

// --- TDunorDataset -----------------------------------------------------------

dunor::StoreTable* TDunorDataset::ServerTable() const {
  // A clone reports its source's server table, so identities and saves go through the same table.
  return cloneSource_ ? cloneSource_->ServerTable() : serverTable_.get();
}

void TDunorDataset::LoadFromServer(std::unique_ptr<dunor::StoreTable> serverTable, bool headOnly,
                                   const std::string& copy) {
  // The table is read into a fresh cursor and taken only on success. A non-empty copy is loaded
  // instead of the server's records, and headOnly is then not used.
  std::unique_ptr<TDunorCursor> fresh = FreshTable();
  std::string error;
  const bool loaded =
      copy.empty() ? serverTable->Load(*fresh, error, headOnly) : serverTable->LoadCopy(*fresh, copy, error);
  if (!loaded) DatabaseError(DunorConst::SErrorOpeningTable + error);
  TakeTable(std::move(fresh), std::move(serverTable));
}

void TDunorDataset::RefreshFromServer() {
  Fire(BeforeScroll);
  // Pending changes are flushed before the refresh brings in others' changes.
  if (HasChanges()) FlushChanges();
  std::string error;
  const bool ok = serverTable_->Refresh(error);
  // What came in stays, also when the refresh stopped half-way.
  Rebuild(true);
  // On failure the error is raised after the rebuild, so AfterScroll does not fire.
  if (!ok) DatabaseError(error);
  Fire(AfterScroll);
}

dunor::RecordId TDunorDataset::IdentityOf(const TDunorRecord* record) const {
  dunor::StoreTable* server = ServerTable();
  return server && record ? server->IdOf(record) : dunor::RecordId();
}

TDunorRecord* TDunorDataset::RecordOfIdentity(const dunor::RecordId& id) const {
  dunor::StoreTable* server = ServerTable();
  return server ? server->FindAny(id) : nullptr;
}

int TDunorDataset::LastRefreshChanges() const {
  dunor::StoreTable* server = ServerTable();
  return server ? server->LastRefreshChanges() : 0;
}

dunor::RecordId TDunorDataset::RecordIdentity() const {
  dunor::StoreTable* server = ServerTable();
  if (!server) return {};
  // While inserting, the identity is the one reserved for the pending record.
  if (State() == dsInsert) return server->PendingId();
  TDunorRecord* e = CurrentRecord();
  return e ? server->IdOf(e) : dunor::RecordId();
}

void TDunorDataset::SetRecordIdentity(const dunor::RecordId& id) {
  dunor::StoreTable* server = ServerTable();
  if (!server || State() != dsInsert) DatabaseError(DunorConst::SIdentityNotInserting);
  if (!server->SetPendingId(id)) DatabaseError(DunorConst::IdentityTaken(server->Table(), id.Text()));
}

void TDunorDataset::ChangesSaved() {
  // Commits the shared cursor, then rebuilds every sharer and clears its pending count. Only after
  // all sharers are rebuilt do the OnNeedToSaveChange handlers run.
  cursor_->CommitAll();
  ForEachSharer([](TDunorDataset& d) {
    if (d.Active()) d.Rebuild(true);
    d.pending_ = 0;
  });
  ForEachSharer([](TDunorDataset& d) {
    if (d.OnNeedToSaveChange) d.OnNeedToSaveChange(d);
  });
}

namespace {

// The distinct server tables of `tables`, each with the first dataset that
// has it, open edits posted.
void ServerParts(const std::vector<TDunorDataset*>& tables, std::vector<dunor::StoreTable*>& parts,
                 std::vector<TDunorDataset*>& owners) {
  // Every table must be open and on one store, and open edits are posted first. Each distinct
  // server table is recorded with the first dataset that has it as its owner.
  const dunor::HallStore* store = nullptr;
  for (TDunorDataset* d : tables) {
    if (!d->Active()) d->DatabaseError(DBConst::SDataSetClosed);
    if (d->State() == dsEdit || d->State() == dsInsert) d->Post();
    dunor::StoreTable* part = d->ServerTable();
    if (!part || (store && &part->Store() != store)) d->DatabaseError(DunorConst::SSaveAcrossHalls);
    store = &part->Store();
    if (std::find(parts.begin(), parts.end(), part) != parts.end()) continue;
    parts.push_back(part);
    owners.push_back(d);
  }
}

}  // namespace

dunor::ChangeSet TDunorDataset::PendingChangeSet(const std::vector<TDunorDataset*>& tables) {
  std::vector<dunor::StoreTable*> parts;
  std::vector<TDunorDataset*> owners;
  ServerParts(tables, parts, owners);
  dunor::ChangeSet set;
  // Each change set gets a new identity.
  set.id = dunor::RecordId::New();
  for (dunor::StoreTable* part : parts) {
    set.tables.emplace_back();
    part->BuildChanges(set.tables.back());
  }
  return set;
}

void TDunorDataset::ChangeSetSaved(const std::vector<TDunorDataset*>& tables, const dunor::ChangeSet& set,
                                   uint64_t revision) {
  std::vector<dunor::StoreTable*> parts;
  std::vector<TDunorDataset*> owners;
  ServerParts(tables, parts, owners);
  for (size_t i = 0; i < parts.size(); ++i) {
    for (const dunor::TableChanges& part : set.tables)
      if (part.table == parts[i]->Table()) parts[i]->Confirm(part, revision);
    owners[i]->ChangesSaved();
  }
}

std::string TDunorDataset::ServerCopy(bool withRecords) const {
  dunor::StoreTable* server = ServerTable();
  if (!server) DatabaseError(DunorConst::SNotOnServer);
  std::string error;
  std::string copy = server->WriteCopy(error, withRecords);
  // An empty copy is treated as failure.
  if (copy.empty()) DatabaseError(error);
  return copy;
}

void TDunorDataset::SaveTogether(const std::vector<TDunorDataset*>& tables) {
  std::vector<dunor::StoreTable*> parts;
  std::vector<TDunorDataset*> owners;
  ServerParts(tables, parts, owners);
  // All the tables are saved in one call. On success each owner's ChangesSaved runs.
  const dunor::ApplyResult r = dunor::StoreTable::Save(parts);
  if (r.Ok()) {
    for (TDunorDataset* d : owners) d->ChangesSaved();
    return;
  }
  // The error names the owner whose table failed, or the first owner if none matches. A conflict
  // raises EChangedElsewhere and any other failure raises EDatabaseError.
  TDunorDataset* named = owners.empty() ? nullptr : owners.front();
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i]->Table() == r.table) named = owners[i];
  const std::string message = named && !named->Name.empty() ? named->Name + ": " + r.error : r.error;
  if (r.status == dunor::ApplyResult::kConflict) throw dunor::EChangedElsewhere(message);
  throw EDatabaseError(message);
}
