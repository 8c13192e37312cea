/*
 * Ties tables to one database on a hall server, and sends their saves as single change sets. Each
 * Hall registers itself in a process-wide list, so Of can find the hall from a table's database
 * pointer. Attach points a table at that database and records its file and whether a local copy is
 * kept. Save collects the pending changes, applies them through the store under the lock a
 * LockScope set, then marks the tables saved and writes their copies. FetchIfNew fills an empty
 * folder from the server.
 */
#include "hall.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "DunorFile.h"
#include "hall_messages.h"
#include "refusal.h"
#include "save_table.h"
#include "schema.h"
#include "server/hall_store.h"

namespace hall {

namespace {

// The registry of live halls that Of searches: the constructor adds each hall and the destructor
// removes it.
std::vector<Hall*>& Halls() {
  static std::vector<Hall*> halls;
  return halls;
}

}  // namespace

std::optional<dunor::HallConfig> ReadConf(const std::string& folder) {
  // For "." the path is the bare "hall.conf"; otherwise it is folder + "/hall.conf".
  const std::string path = folder == "." ? std::string(kConfFile) : folder + "/" + kConfFile;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Only a missing file means "no hall". Any other stat error refuses and gives the system's
    // reason.
    if (errno == ENOENT) return std::nullopt;
    throw Refusal(msg::ConfUnreadable(path, std::strerror(errno)));
  }
  // The file holds the account's password.
  if (st.st_mode & (S_IRGRP | S_IROTH)) throw Refusal(msg::ConfReadableByOthers(path, st.st_mode));
  dunor::HallConfig config;
  std::string error;
  if (!dunor::HallConfig::ReadFile(path, config, error)) throw Refusal(msg::ConfBad(error));
  if (config.database.empty()) throw Refusal(msg::ConfNoDatabase(path));
  return config;
}

std::string ThisStationName() {
  char host[256] = {};
  // The buffer is zeroed and one byte shorter is passed, so the name stays terminated. A failed
  // lookup gives "?", and a failed current_path leaves "host:".
  if (::gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "?");
  std::error_code ec;
  return std::string(host) + ":" + std::filesystem::current_path(ec).string();
}

Hall::Hall(const dunor::HallConfig& config, std::shared_ptr<dunor::HallStore> store)
    : config_(config), database_("dbHall"), stationName_(ThisStationName()) {
  database_.SetDriverName(vdnMySQL);
  database_.Params() = config.Params();
  if (store) database_.SetStore(std::move(store));
  Halls().push_back(this);
}

Hall::~Hall() {
  // The hall unregisters itself first, then closes each attached table. Errors are swallowed
  // because a destructor must not throw.
  Halls().erase(std::remove(Halls().begin(), Halls().end(), this), Halls().end());
  for (const Attached& a : attached_) {
    try {
      a.table->Close();
    } catch (...) {}
  }
}

// The match is by database address, so a table on another database, or on none, gives null.
Hall* Hall::Of(const TDunorDataset& table) {
  if (!table.Database()) return nullptr;
  for (Hall* h : Halls())
    if (&h->database_ == table.Database()) return h;
  return nullptr;
}

dunor::HallStore& Hall::Store() {
  std::string error;
  std::shared_ptr<dunor::HallStore> store = database_.Store(error);
  if (!store) throw EDatabaseError(error);
  return *store;
}

void Hall::Attach(TDunorTable& table, const std::string& file, bool copied) {
  // Detaching first keeps one entry per table, so a second Attach replaces the file name.
  Detach(table);
  table.SetDatabase(&database_);
  table.SetTableName(file);
  attached_.push_back({&table, file, copied});
}

void Hall::Detach(TDunorTable& table) {
  auto it = std::find_if(attached_.begin(), attached_.end(), [&](const Attached& a) { return a.table == &table; });
  if (it != attached_.end()) attached_.erase(it);
  // The database is cleared only when it is this hall's, so a table moved to another hall keeps
  // its new one.
  if (table.Database() == &database_) table.SetDatabase(nullptr);
}

std::string Hall::FileOf(const TDunorDataset& table) const {
  for (const Attached& a : attached_)
    if (a.table == &table) return a.file;
  return {};
}

bool Hall::FetchIfNew(const std::vector<std::string>& files) {
  // If any file already exists, nothing is fetched and the result is false.
  for (const std::string& f : files)
    if (std::filesystem::exists(f)) return false;
  // Everything is read before anything is written: a server lost half-way
  // leaves the folder as it was, and the next start fetches again.
  std::vector<std::unique_ptr<TDunorTable>> tables;
  std::vector<std::pair<std::string, std::string>> templates;
  try {
    for (const schema::TableSpec& spec : schema::Tables()) {
      auto t = std::make_unique<TDunorTable>();
      t->SetDatabase(&database_);
      t->SetTableName(spec.file);
      t->Open();
      tables.push_back(std::move(t));
    }
    for (const std::string& name : schema::TemplateFiles()) {
      std::string bytes, error;
      if (!Store().LoadTemplate(name, bytes, error)) throw EDatabaseError(error);
      templates.emplace_back(name, std::move(bytes));
    }
  } catch (const EDatabaseError& e) {
    // Only store errors become a Refusal; other exceptions pass through unchanged.
    throw Refusal(msg::FetchFailed(e.what()));
  }
  std::vector<std::string> written;
  try {
    for (auto& [name, bytes] : templates) {
      std::string error;
      if (!dunor::WriteWholeFile(name, bytes, error)) throw ESaveFailed(name, SaveFailedMessage("", name, error, ""));
      written.push_back(name);
    }
    for (auto& t : tables) {
      WriteTableFile(*t, t->TableName(), "");
      written.push_back(t->TableName());
    }
  } catch (...) {
    std::error_code ec;
    for (const std::string& name : written) std::filesystem::remove(name, ec);
    throw;
  }
  return true;
}

void Hall::Save(const std::vector<TDunorDataset*>& tables, const std::string& consequence) {
  dunor::ChangeSet set = TDunorDataset::PendingChangeSet(tables);
  if (set.Empty()) {
    // An empty set never reaches the server: the tables are marked saved with revision 0.
    TDunorDataset::ChangeSetSaved(tables, set, 0);
    return;
  }
  // lock_ is empty unless a LockScope holds a lock.
  set.lock = lock_;
  const dunor::ApplyResult r = Store().Apply(set);
  if (r.Ok()) {
    TDunorDataset::ChangeSetSaved(tables, set, r.revision);
    Saved(tables, set, r.revision);
    WriteCopies(tables);
    return;
  }
  if (r.status == dunor::ApplyResult::kConflict)
    throw Refusal(r.table.empty() ? msg::LockLost(consequence) : msg::ChangedElsewhere(consequence));
  // The subclass decides; the base Unreachable throws ESaveFailed.
  if (r.unreachable) return Unreachable(tables, set, r.error, consequence);
  throw ESaveFailed(FileOf(*tables.front()), msg::SaveFailed(r.error, consequence));
}

void Hall::Unreachable(const std::vector<TDunorDataset*>& tables, const dunor::ChangeSet&, const std::string& reason,
                       const std::string& consequence) {
  throw ESaveFailed(FileOf(*tables.front()), msg::SaveUnreachable(reason, consequence));
}

void Hall::WriteCopies(const std::vector<TDunorDataset*>& tables) {
  for (TDunorDataset* t : tables) {
    auto it = std::find_if(attached_.begin(), attached_.end(), [&](const Attached& a) { return a.table == t; });
    // Tables not attached, not copied, or without a cursor are skipped.
    if (it == attached_.end() || !it->copied || !t->Cursor()) continue;
    // The copy follows the server, whoever wrote the file last (the back
    // office beside the station writes menu.d too).
    t->Cursor()->OriginFile.clear();
    t->Cursor()->OriginIdentity = {};
    try {
      t->SaveToFile(it->file);
      // Every successful write clears the problem, so after several tables the last outcome
      // decides what CopyProblem reports.
      copyProblem_.clear();
    } catch (const EDatabaseError& e) {
      std::string reason = e.what();
      // The table's own "Name: " prefix is removed, so "tMenu: disk full" becomes "disk full".
      if (const std::string prefix = t->Name + ": "; !t->Name.empty() && reason.rfind(prefix, 0) == 0)
        reason.erase(0, prefix.size());
      copyProblem_ = msg::CopyBehind(it->file, reason);
    }
  }
}

Hall::LockScope::LockScope(Hall& hall, const std::string& name, const std::string& holder,
                           const std::function<std::string(const std::string& heldBy)>& busy)
    : hall_(hall), name_(name) {
  dunor::LockResult r;
  try {
    r = hall_.Store().TryLock(name, holder);
  } catch (const EDatabaseError& e) {
    // A store that cannot be made counts as a failed lock, not as a thrown error.
    r.error = e.what();
  }
  if (r.status == dunor::LockResult::kBusy) throw Refusal(busy(r.holder));
  if (r.status == dunor::LockResult::kFailed) {
    // "?" keeps Held() false even when the error text is empty.
    failure_ = r.error.empty() ? std::string("?") : r.error;
    return;
  }
  // lock_ is set only when the lock is taken, so Save sends it only then.
  hall_.lock_ = name;
}

Hall::LockScope::~LockScope() {
  if (!Held()) return;
  // lock_ is cleared before unlocking, so later saves go without it even if Unlock fails; that
  // failure is ignored.
  hall_.lock_.clear();
  try {
    hall_.Store().Unlock(name_);
  } catch (...) {}
}

}  // namespace hall
