// The face of dunor_mariadb, the hall store on a MariaDB server: a program
// that links it calls UseMariaDbHalls() once, and from then on a database
// whose DriverName is vdnMySQL and whose DatabaseName= line is not empty
// loads its tables from that server and saves them to it
// (engine/server/DESIGN.md).
//
//   dunor::UseMariaDbHalls();
//   TDunorDatabase db;
//   db.SetDriverName(vdnMySQL);
//   db.Params() = {"Server=/run/mysqld/mysqld.sock", "DatabaseName=cafe", "UserName=garc", "Password=..."};
//   TDunorTable zal;
//   zal.SetDatabase(&db);
//   zal.SetTableName("zal.d");
//   zal.Open();                           // the hall's table "zal"
//
// A store holds one connection, made on first use and made again after it
// was lost; every call on it ends within the time-outs (times the attempts).
#pragma once

#include <memory>

#include "server/hall_config.h"
#include "server/hall_store.h"

namespace dunor {

struct StoreOptions {
  unsigned connectTimeoutS = 5;
  unsigned readTimeoutS = 10;
  unsigned writeTimeoutS = 10;
  // How long a statement waits for a row another session holds before the
  // set is given up and tried again; below the read time-out, so that the
  // server gives up first and the connection stays.
  unsigned lockWaitTimeoutS = 5;
  // How often a set is tried after a deadlock, a lock wait timeout or a
  // connection lost on the way.
  int attempts = 4;
};

// A store on the server `config` names; it connects on first use.
std::shared_ptr<HallStore> MakeMariaDbHallStore(const HallConfig& config, StoreOptions options = {});

// Installs the factory that gives each database on a server, on first use,
// a store of its own on the server its Params name.
void UseMariaDbHalls(StoreOptions options = {});

}  // namespace dunor
