/*
 * Keeps the back office's tables in step with the hall server. Open loads them and records the
 * server's revision. The poller reports newer revisions through Checked, and Sync refreshes the
 * tables and writes the folder copies of those that changed. synced_ advances only after every
 * table has refreshed, and Saved moves it forward for this office's own save.
 */
#include "office_hall.h"

#include "hall_messages.h"
#include "refusal.h"

namespace office {

void OfficeHall::Open(const std::vector<Table>& tables) {
  tables_ = tables;
  uint64_t revision = 0;
  std::string error;
  // The revision is read before any table is attached, so a server that does not answer refuses
  // the start with nothing opened.
  if (!Store().Revision(revision, error)) throw Refusal(hall::msg::OfficeNeedsServer(error));
  std::vector<TDunorDataset*> copies;
  for (const Table& t : tables) {
    Attach(*t.table, t.file, t.copied);
    t.table->Open();
    copies.push_back(t.table);
  }
  WriteCopies(copies);
  seen_ = synced_ = revision;
}

bool OfficeHall::Sync() {
  // The target is taken before refreshing, so synced_ never claims a revision newer than the one
  // this sync started for.
  const uint64_t target = seen_;
  std::vector<TDunorDataset*> changed;
  try {
    for (const Table& t : tables_) {
      t.table->Refresh();
      if (t.table->LastRefreshChanges() > 0) changed.push_back(t.table);
    }
  } catch (const EDatabaseError&) {
    // synced_ stays behind, so SyncDue remains true and a later Sync retries; tables refreshed
    // before the failure keep their new rows, but no copies are written.
    return !changed.empty();
  }
  synced_ = target;
  WriteCopies(changed);
  return !changed.empty();
}

void OfficeHall::Saved(const std::vector<TDunorDataset*>&, const dunor::ChangeSet&, uint64_t revision) {
  // Only a save directly after the synced revision counts as seen; if another station saved in
  // between, synced_ stays put and a Sync will pull that change.
  if (revision == synced_ + 1) synced_ = revision;
}

}  // namespace office
