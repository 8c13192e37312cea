// A database groups tables around a folder and a driver choice: a table
// whose Database is set takes a bare TableName relative to DatabasePath, and
// the database closes the tables it saw open when its driver changes or it is
// destroyed.
//
//   TDunorDatabase db("dbCafe");
//   db.SetDatabasePath("/srv/cafe");    // stored as "/srv/cafe/"
//   TDunorTable menu("tMenu");
//   menu.SetTableName("menu.d");
//   menu.SetDatabase(&db);              // opens /srv/cafe/menu.d
//
// vdnDunor is table files. vdnMySQL with a DatabaseName= line that is not
// empty puts the database's tables on a hall server (engine/server/DESIGN.md):
// they load from and save to its store. Every other case, the other drivers
// included, changes only the Params template and the path rule: tables still
// read and write table files. DateFormat, ConnectStr, LogFile and KeepLog are
// stored only; no log is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDunorDataset;
class TDunorSession;
namespace dunor {
class HallStore;
}

enum TDunorDriverName : uint8_t { vdnDunor, vdnMSSQL, vdnDAO, vdnMySQL, vdnRemote, vdnCustom };

class TDunorDatabase {
 public:
  // Registers with DefaultSession().
  explicit TDunorDatabase(std::string name = {});
  // Closes the open tables and clears the Database of every table that
  // refers to this one, then leaves the session.
  ~TDunorDatabase();
  TDunorDatabase(const TDunorDatabase&) = delete;
  TDunorDatabase& operator=(const TDunorDatabase&) = delete;

  std::string Name;

  // --- stored only
  std::string DateFormat = "mm/dd/yyyy";
  std::string ConnectStr;
  std::string LogFile;
  bool KeepLog = false;

  TDunorDriverName DriverName() const { return driverName_; }
  // A new driver closes the open tables and replaces Params with the
  // driver's template lines, hand-made lines included; the same one does
  // nothing. A close that fails is thrown and the driver stays as it was.
  void SetDriverName(TDunorDriverName driver);

  // "Name=value" lines; may be edited in place.
  std::vector<std::string>& Params() { return params_; }
  const std::vector<std::string>& Params() const { return params_; }
  void SetParams(const std::vector<std::string>& lines) { params_ = lines; }

  const std::string& DatabasePath() const { return databasePath_; }
  // With vdnDunor a non-empty path gets a trailing separator unless it
  // already ends in "/" or "\": "\" when the path holds a "\" and no "/",
  // otherwise "/". Other drivers store the path as given, and a later
  // driver change does not revisit it.
  void SetDatabasePath(const std::string& path);

  // The tables that opened while attached to this database, in order.
  const std::vector<TDunorDataset*>& OpenDatasets() const { return openDatasets_; }
  // Called by a dataset at the end of a successful open and at close.
  void RegisterOpen(TDunorDataset* dataset);
  void UnregisterOpen(TDunorDataset* dataset);
  // Closes every dataset in OpenDatasets, the last opened first.
  void CloseDatasets();

  // --- a hall on a server
  // vdnMySQL with a DatabaseName= line that is not empty.
  bool OnServer() const;
  // The hall's store: the one given, else one made from Params on first use
  // by the factory a server library installed (dunor::SetHallStoreFactory),
  // kept until the driver changes. Null with `error` when there is none.
  std::shared_ptr<dunor::HallStore> Store(std::string& error);
  // A store to use (two databases sharing an in-memory store are two
  // stations on one hall); null goes back to making one.
  void SetStore(std::shared_ptr<dunor::HallStore> store);

  // Kept by TDunorTable::SetDatabase so that the database can clear the
  // reference of every table, open or closed, when it goes away.
  void AddReference(TDunorDataset* dataset);
  void RemoveReference(TDunorDataset* dataset);

 private:
  friend class TDunorSession;
  // The session ends before this database: close, and forget the session.
  void DetachFromSession();

  TDunorDriverName driverName_ = vdnDunor;
  std::vector<std::string> params_;
  std::string databasePath_;
  std::vector<TDunorDataset*> openDatasets_;
  std::vector<TDunorDataset*> references_;
  TDunorSession* session_ = nullptr;
  std::shared_ptr<dunor::HallStore> store_;
  bool storeGiven_ = false;
};

namespace dunor {

// The file-name part of a table name: what follows the last "/", "\" or ":".
std::string TableFileNamePart(const std::string& tableName);

}  // namespace dunor
