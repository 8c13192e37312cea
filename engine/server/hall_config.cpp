/*
 * Reads a hall's connection settings from four "Name=value" lines and checks the Server value,
 * which is either a socket path or a host with an optional port. Parse enforces the line order and
 * allows only blank lines after the four. FromParams then assigns values by name, and SplitServer
 * validates and splits the server. Params writes the same four lines back in the same order. The
 * file also keeps one process-wide store factory, which SetHallStoreFactory replaces and
 * InstalledHallStoreFactory returns.
 */
#include "server/hall_config.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "DunorConst.h"

namespace dunor {

namespace {

// Clears host, socket and port first. An empty server is accepted with all three empty, and a
// value starting with '/' is a socket path. "db:3306" gives host "db" and port 3306. "[::1]:3306"
// gives host "::1".
bool SplitServer(HallConfig& c, std::string& error) {
  c.host.clear();
  c.socket.clear();
  c.port = 0;
  const std::string& s = c.server;
  if (s.empty()) return true;
  if (s[0] == '/') {
    c.socket = s;
    return true;
  }
  std::string host = s, port;
  if (s[0] == '[') {  // [::1]:3306
    const size_t close = s.find(']');
    // After the closing bracket only the end of the value or ':' may follow, so "[::1]x" is
    // refused.
    if (close == std::string::npos || (close + 1 < s.size() && s[close + 1] != ':')) {
      error = DunorConst::BadServerParam(s);
      return false;
    }
    host = s.substr(1, close - 1);
    if (close + 1 < s.size()) port = s.substr(close + 2);
  } else if (const size_t colon = s.find(':'); colon != std::string::npos) {
    host = s.substr(0, colon);
    port = s.substr(colon + 1);
    // A second colon in an unbracketed value empties the host, so a bare "::1" is refused.
    if (port.find(':') != std::string::npos) host.clear();
  }
  bool ok = !host.empty() && host.find_first_of(" \t/") == std::string::npos;
  if (ok && s.find(':') != std::string::npos) {
    // The port check runs only when the value contains ':'. The port must be one to five digits.
    ok = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
    if (ok) {
      // Five digits cannot overflow stoul. The range check then refuses values such as "db:0" or
      // "db:70000".
      c.port = static_cast<unsigned>(std::stoul(port));
      ok = c.port >= 1 && c.port <= 65535;
    }
  }
  if (!ok) {
    error = DunorConst::BadServerParam(s);
    return false;
  }
  // The host is set only after every check passes.
  c.host = host;
  return true;
}

HallStoreFactory& Factory() {
  // A function-local static is built on first use and shared by the setter and the getter.
  static HallStoreFactory factory;
  return factory;
}

}  // namespace

const std::vector<std::string>& HallConfig::LineNames() {
  static const std::vector<std::string> kNames = {"Server", "DatabaseName", "UserName", "Password"};
  return kNames;
}

// Starts from defaults. Lines without '=' and unknown names are skipped. A name must equal the
// whole key, so "ServerX=..." sets nothing. A later line with the same name overwrites an earlier
// one. The value is everything after the first '='.
bool HallConfig::FromParams(const std::vector<std::string>& lines, HallConfig& out, std::string& error) {
  out = HallConfig();
  std::string* targets[] = {&out.server, &out.database, &out.user, &out.password};
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    for (size_t i = 0; i < LineNames().size(); ++i)
      if (line.compare(0, eq, LineNames()[i]) == 0 && eq == LineNames()[i].size()) *targets[i] = line.substr(eq + 1);
  }
  return SplitServer(out, error);
}

bool HallConfig::Parse(const std::string& text, const std::string& path, HallConfig& out, std::string& error) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Drops the '\r' left by CRLF line ends; the file is read in binary mode.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const auto& names = LineNames();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string want = names[i] + "=";
    if (i >= lines.size() || lines[i].compare(0, want.size(), want) != 0) {
      error = DunorConst::HallConfLine(path, static_cast<int>(i) + 1, want);
      return false;
    }
  }
  for (size_t i = names.size(); i < lines.size(); ++i) {
    if (!lines[i].empty()) {
      error = DunorConst::HallConfExtraLine(path, static_cast<int>(i) + 1);
      return false;
    }
  }
  // Trailing blank lines have been checked above and are dropped here.
  lines.resize(names.size());
  return FromParams(lines, out, error);
}

bool HallConfig::ReadFile(const std::string& path, HallConfig& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = DunorConst::ErrorOpeningFile(path) + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path, out, error);
}

std::vector<std::string> HallConfig::Params() const {
  const std::string* values[] = {&server, &database, &user, &password};
  std::vector<std::string> lines;
  // Writes the server text as stored, not the split host and port, so Parse reads the output back
  // unchanged.
  for (size_t i = 0; i < LineNames().size(); ++i) lines.push_back(LineNames()[i] + "=" + *values[i]);
  return lines;
}

void SetHallStoreFactory(HallStoreFactory factory) { Factory() = std::move(factory); }

const HallStoreFactory& InstalledHallStoreFactory() { return Factory(); }

}  // namespace dunor
