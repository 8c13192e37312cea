// A hall for the tests and the drill of several stations: the cafe folder's
// tables put onto a new database of a private MariaDB server, as `dunor
// hall-init` does, with the README's two accounts (docs/hall-accounts.sql)
// named after the database; new terminals (a folder holding hall.conf alone)
// with a station process in each; the lines as the server and a station's
// files hold them. Qt-free.
//
//   MariaDbServer server;
//   CafeFolder cafe;
//   ServerHall hall(server, cafe.Path());
//   auto a = hall.Station("a");                      // the stations' account, on the socket
//   EXPECT_EQ(hall.ServerLines("zal.d"), hall.FileLines("a", "zal.d"));
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DunorMariaDb.h"
#include "DunorTbl.h"
#include "hall_fixture.h"
#include "mariadb_server.h"
#include "schema.h"
#include "station_process.h"

class ServerHall {
 public:
  ServerHall(MariaDbServer& server, std::filesystem::path cafe)
      : server_(server), cafe_(std::move(cafe)), database_(server.NewDatabaseName()) {
    dunor::UseMariaDbHalls();
    CreateHallFromFolder(*dunor::MakeMariaDbHallStore(server_.Config(database_)), cafe_.string());
    MakeAccounts();
  }

  const std::string& Database() const { return database_; }
  // The server as root sees this hall.
  dunor::HallConfig Root() const { return server_.Config(database_); }
  // The hall as `account` ("garc", "garcadmin") sees it, on `server` (the
  // server's socket when empty).
  dunor::HallConfig Account(const std::string& account, const std::string& server = "") const {
    dunor::HallConfig c;
    std::string error;
    dunor::HallConfig::FromParams(
        {"Server=" + (server.empty() ? server_.Socket() : server), "DatabaseName=" + database_,
         "UserName=" + database_ + "_" + account,
         "Password=" + std::string(account == "garc" ? "station-password" : "office-password")},
        c, error);
    return c;
  }

  std::filesystem::path Folder(const std::string& name) const { return cafe_ / name; }
  // A new terminal `name` (or one that ran before) with the stations'
  // account on `server`, and the station started in it. Its first answer
  // is Started()'s.
  std::unique_ptr<StationProcess> Station(const std::string& name, const std::string& server = "") const {
    const std::filesystem::path folder = Folder(name);
    std::filesystem::create_directories(folder);
    WriteHallConf(Account("garc", server), folder.string());
    return std::make_unique<StationProcess>(STATION_PROCESS, folder.string());
  }

  // "stol bname kol" of each line of a hall table, with " summ" when asked,
  // as the server holds them.
  std::vector<std::string> ServerLines(const std::string& file, bool withSum = false) const {
    TDunorDatabase db;
    db.SetDriverName(vdnMySQL);
    db.Params() = Root().Params();
    TDunorTable t;
    t.SetDatabase(&db);
    t.SetTableName(file);
    t.Open();
    return Lines(t, withSum);
  }
  // The same of terminal `name`'s table file.
  std::vector<std::string> FileLines(const std::string& name, const std::string& file, bool withSum = false) const {
    TDunorTable t;
    t.SetTableName((Folder(name) / file).string());
    t.Open();
    return Lines(t, withSum);
  }

 private:
  static std::vector<std::string> Lines(TDunorTable& t, bool withSum) {
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) {
      std::string line = t.FieldByName(schema::field::kStol)->AsString() + " " +
                         t.FieldByName(schema::field::kBname)->AsString() + " " +
                         t.FieldByName(schema::field::kKol)->AsString();
      if (withSum) line += " " + t.FieldByName(schema::field::kSumm)->AsString();
      out.push_back(line);
    }
    return out;
  }

  // docs/hall-accounts.sql with this hall's database and account names.
  void MakeAccounts() {
    std::ifstream in(HALL_ACCOUNTS_SQL);
    if (!in) throw std::runtime_error(std::string("cannot read ") + HALL_ACCOUNTS_SQL);
    std::string sql, line;
    while (std::getline(in, line))
      if (line.rfind("--", 0) != 0) sql += line + "\n";
    auto replaceAll = [&sql](const std::string& from, const std::string& to) {
      for (size_t at = 0; (at = sql.find(from, at)) != std::string::npos; at += to.size())
        sql.replace(at, from.size(), to);
    };
    replaceAll("`cafe`", "`" + database_ + "`");
    replaceAll("'garc'@", "'" + database_ + "_garc'@");
    replaceAll("'garcadmin'@", "'" + database_ + "_garcadmin'@");
    std::stringstream statements(sql);
    std::string statement;
    while (std::getline(statements, statement, ';'))
      if (statement.find_first_not_of(" \n") != std::string::npos) server_.Sql(database_, statement);
  }

  MariaDbServer& server_;
  std::filesystem::path cafe_;
  std::string database_;
};

// Reads `read` until it gives `expected` or `timeoutMs` passed; the last
// reading.
template <class T>
T Eventually(const std::function<T()>& read, const T& expected, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  T now = read();
  while (now != expected && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    now = read();
  }
  return now;
}
