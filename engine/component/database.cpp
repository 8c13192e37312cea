// TDunorDatabase: driver templates, the path rule, and the tables it knows.
#include <algorithm>

#include "DunorTbl.h"
#include "component/DunorDatabase.h"
#include "component/DunorSession.h"

namespace {

// Returns the connection parameter keys for a driver, each ending in '=' with no value. vdnDunor
// gets none, vdnDAO gets only DatabaseName, and vdnCustom adds Library. vdnMSSQL, vdnMySQL,
// vdnRemote and any other value fall through to the shared four-key list.
std::vector<std::string> ParamsTemplate(TDunorDriverName driver) {
  switch (driver) {
    case vdnDunor: return {};
    case vdnDAO: return {"DatabaseName="};
    case vdnCustom: return {"Library=", "Server=", "DatabaseName=", "UserName=", "Password="};
    case vdnMSSQL:
    case vdnMySQL:
    case vdnRemote: break;
  }
  return {"Server=", "DatabaseName=", "UserName=", "Password="};
}

// Uses erase-remove, so every copy of the pointer goes; a pointer that is not in the list leaves
// it unchanged.
void RemoveFrom(std::vector<TDunorDataset*>& list, TDunorDataset* dataset) {
  list.erase(std::remove(list.begin(), list.end(), dataset), list.end());
}

}  // namespace

// Keeps only what follows the last '/', '\\' or ':'. For example "C:\\data\\orders.tbl" gives
// "orders.tbl", and "a:" gives an empty string; a name with no separator comes back whole.
std::string dunor::TableFileNamePart(const std::string& tableName) {
  const size_t cut = tableName.find_last_of("/\\:");
  return cut == std::string::npos ? tableName : tableName.substr(cut + 1);
}

// Every database starts bound to the default session and registers itself there; session_ stays
// non-null until DetachFromSession.
TDunorDatabase::TDunorDatabase(std::string name) : Name(std::move(name)), session_(&DefaultSession()) {
  session_->AddDatabase(this);
}

TDunorDatabase::~TDunorDatabase() {
  // A destructor cannot fail: a table that refuses to close (it still has
  // open clones) stays open, and only its entry is dropped.
  while (!openDatasets_.empty()) {
    TDunorDataset* dataset = openDatasets_.back();
    try {
      dataset->Close();
    } catch (...) {}
    RemoveFrom(openDatasets_, dataset);
  }
  // The loop walks a copy, so any change SetDatabase makes to references_ cannot invalidate its
  // iterators.
  for (TDunorDataset* dataset : std::vector<TDunorDataset*>(references_)) {
    try {
      dataset->SetDatabase(nullptr);
    } catch (...) {}
  }
  references_.clear();
  // session_ is null after DetachFromSession, and then there is nothing to remove from.
  if (session_) session_->RemoveDatabase(this);
}

// Errors from closing are swallowed, and the session link is dropped so the destructor skips
// RemoveDatabase.
void TDunorDatabase::DetachFromSession() {
  try {
    CloseDatasets();
  } catch (...) {}
  session_ = nullptr;
}

void TDunorDatabase::SetDriverName(TDunorDriverName driver) {
  if (driver == driverName_) return;
  // Closing comes first: if a dataset refuses to close, the exception leaves the driver, params
  // and store unchanged.
  CloseDatasets();
  driverName_ = driver;
  params_ = ParamsTemplate(driver);
  if (!storeGiven_) store_.reset();
}

void TDunorDatabase::SetDatabasePath(const std::string& path) {
  if (path == databasePath_) return;
  databasePath_ = path;
  // A trailing separator is added only for a non-empty vdnDunor path. For example "data" becomes
  // "data/", "C:\\data" becomes "C:\\data\\", and the mixed "C:\\a/b" gets '/'.
  if (databasePath_.empty() || driverName_ != vdnDunor) return;
  const char last = databasePath_.back();
  if (last == '/' || last == '\\') return;
  // A path written the other system's way keeps its own separator.
  const bool backslashes =
      databasePath_.find('\\') != std::string::npos && databasePath_.find('/') == std::string::npos;
  databasePath_ += backslashes ? '\\' : '/';
}

void TDunorDatabase::RegisterOpen(TDunorDataset* dataset) {
  // A second registration of the same dataset is ignored, so each open dataset is listed once.
  if (std::find(openDatasets_.begin(), openDatasets_.end(), dataset) == openDatasets_.end())
    openDatasets_.push_back(dataset);
}

void TDunorDatabase::UnregisterOpen(TDunorDataset* dataset) { RemoveFrom(openDatasets_, dataset); }

void TDunorDatabase::CloseDatasets() {
  while (!openDatasets_.empty()) {
    TDunorDataset* dataset = openDatasets_.back();
    // If Close throws, the loop stops and this dataset and the rest stay registered.
    dataset->Close();
    // A dataset that closed without telling us must not be met again.
    RemoveFrom(openDatasets_, dataset);
  }
}

void TDunorDatabase::AddReference(TDunorDataset* dataset) {
  if (std::find(references_.begin(), references_.end(), dataset) == references_.end()) references_.push_back(dataset);
}

void TDunorDatabase::RemoveReference(TDunorDataset* dataset) { RemoveFrom(references_, dataset); }
