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
  if (driverName_ != vdnMySQL) return false;
  dunor::HallConfig config;
  std::string ignored;
  dunor::HallConfig::FromParams(params_, config, ignored);
  return !config.database.empty();
}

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
  storeGiven_ = store_ != nullptr;
}

// --- TDunorDataset -----------------------------------------------------------

dunor::StoreTable* TDunorDataset::ServerTable() const {
  return cloneSource_ ? cloneSource_->ServerTable() : serverTable_.get();
}

void TDunorDataset::LoadFromServer(std::unique_ptr<dunor::StoreTable> serverTable) {
  std::unique_ptr<TDunorCursor> fresh = FreshTable();
  std::string error;
  if (!serverTable->Load(*fresh, error)) DatabaseError(DunorConst::SErrorOpeningTable + error);
  TakeTable(std::move(fresh), std::move(serverTable));
}

void TDunorDataset::RefreshFromServer() {
  Fire(BeforeScroll);
  if (HasChanges()) FlushChanges();
  std::string error;
  const bool ok = serverTable_->Refresh(error);
  // What came in stays, also when the refresh stopped half-way.
  Rebuild(true);
  if (!ok) DatabaseError(error);
  Fire(AfterScroll);
}

dunor::RecordId TDunorDataset::RecordIdentity() const {
  dunor::StoreTable* server = ServerTable();
  if (!server) return {};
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
  cursor_->CommitAll();
  ForEachSharer([](TDunorDataset& d) {
    if (d.Active()) d.Rebuild(true);
    d.pending_ = 0;
  });
  ForEachSharer([](TDunorDataset& d) {
    if (d.OnNeedToSaveChange) d.OnNeedToSaveChange(d);
  });
}

void TDunorDataset::SaveTogether(const std::vector<TDunorDataset*>& tables) {
  std::vector<dunor::StoreTable*> parts;
  std::vector<TDunorDataset*> owners;
  for (TDunorDataset* d : tables) {
    if (!d->Active()) d->DatabaseError(DBConst::SDataSetClosed);
    if (d->State() == dsEdit || d->State() == dsInsert) d->Post();
    dunor::StoreTable* part = d->ServerTable();
    if (!part) d->DatabaseError(DunorConst::SSaveAcrossHalls);
    if (std::find(parts.begin(), parts.end(), part) != parts.end()) continue;
    parts.push_back(part);
    owners.push_back(d);
  }
  const dunor::ApplyResult r = dunor::StoreTable::Save(parts);
  if (r.Ok()) {
    for (TDunorDataset* d : owners) d->ChangesSaved();
    return;
  }
  TDunorDataset* named = owners.empty() ? nullptr : owners.front();
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i]->Table() == r.table) named = owners[i];
  const std::string message = named && !named->Name.empty() ? named->Name + ": " + r.error : r.error;
  if (r.status == dunor::ApplyResult::kConflict) throw dunor::EChangedElsewhere(message);
  throw EDatabaseError(message);
}
