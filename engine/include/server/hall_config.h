// Where a hall lives: the four Params lines of vdnMySQL, from a database's
// Params or from a hall.conf file (the same lines, one per line, in the
// template's order), and the factory that makes a store from them.
//
//   dunor::HallConfig c;
//   std::string error;
//   if (!dunor::HallConfig::ReadFile("/srv/cafe/hall.conf", c, error)) ...;
//   c.database;   // "cafe"
//   c.socket;     // "/run/mysqld/mysqld.sock" for Server=/run/mysqld/mysqld.sock
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dunor {

class HallStore;

struct HallConfig {
  std::string server;    // Server= as written
  std::string database;  // DatabaseName=
  std::string user;      // UserName=
  std::string password;  // Password=
  // Server= taken apart: an absolute path is a socket; otherwise host and an
  // optional port (0: the default); empty: the client library's default socket.
  std::string host;
  std::string socket;
  unsigned port = 0;

  // The template's names, in order.
  static const std::vector<std::string>& LineNames();
  // From "Name=value" lines (Params): lines with other names are ignored, a
  // missing one is empty. False when Server= cannot be taken apart.
  static bool FromParams(const std::vector<std::string>& lines, HallConfig& out, std::string& error);
  // Exactly the four lines, in the template's order (a final line break and
  // CR line ends allowed). The message names the file and the line.
  static bool ReadFile(const std::string& path, HallConfig& out, std::string& error);
  static bool Parse(const std::string& text, const std::string& path, HallConfig& out, std::string& error);
  // The four "Name=value" lines, in the template's order: a database's
  // Params on this hall.
  std::vector<std::string> Params() const;
};

// Makes the store of a hall; installed by a server library
// (dunor::UseMariaDbHalls()), used by databases on a server that were given
// no store. Null with `error` when the store cannot be made.
using HallStoreFactory = std::function<std::shared_ptr<HallStore>(const HallConfig&, std::string& error)>;
void SetHallStoreFactory(HallStoreFactory factory);
const HallStoreFactory& InstalledHallStoreFactory();

}  // namespace dunor
