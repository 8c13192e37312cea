// A MariaDB server of a test's own: mariadb-install-db and mariadbd from
// Debian's mariadb-server-core, with --no-defaults, in a new temporary
// folder, on a private socket and no network port. No system service is
// touched. The server stops, and the folder goes, with the object, or with
// the test process if that dies first. Qt-free.
//
//   MariaDbServer server;              // throws std::runtime_error with the log when it does not come up
//   dunor::HallConfig c = server.Config(server.NewDatabaseName());
//
// Needs mariadb-server-core and libmariadb-dev (scripts/install-deps).
#pragma once

#include <fcntl.h>
#include <mysql.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/hall_config.h"

class MariaDbServer {
 public:
  MariaDbServer() {
    char pattern[] = "/tmp/garc-mariadb-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a folder for mariadbd");
    dir_ = pattern;
    const bool root = ::geteuid() == 0;
    // Temporary tables of a folder of its own: the system's /tmp is shared
    // with every other test running beside this one.
    ::mkdir((dir_ + "/tmp").c_str(), 0700);
    std::vector<std::string> install = {"mariadb-install-db",
                                        "--no-defaults",
                                        "--datadir=" + dir_ + "/data",
                                        "--auth-root-authentication-method=normal",
                                        "--skip-test-db",
                                        "--skip-name-resolve",
                                        "--tmpdir=" + dir_ + "/tmp"};
    if (root) install.push_back("--user=root");
    if (Run(install, dir_ + "/install.log") != 0) Fail("mariadb-install-db failed", dir_ + "/install.log");
    // mariadbd refuses to run as root unless told to.
    std::vector<std::string> daemon = {"mariadbd",
                                       "--no-defaults",
                                       "--datadir=" + dir_ + "/data",
                                       "--socket=" + Socket(),
                                       "--pid-file=" + dir_ + "/mariadbd.pid",
                                       "--log-error=" + dir_ + "/error.log",
                                       "--skip-networking",
                                       "--skip-name-resolve",
                                       "--tmpdir=" + dir_ + "/tmp",
                                       "--innodb-buffer-pool-size=256M",
                                       "--max-allowed-packet=64M"};
    if (root) daemon.push_back("--user=root");
    pid_ = Spawn(daemon, dir_ + "/mariadbd.out");
    // A generous limit: a loaded machine is slow, and a server that does not
    // come up at all must still end the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Answers()) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        Fail("mariadbd stopped", dir_ + "/mariadbd.out", dir_ + "/error.log");
      }
      if (std::chrono::steady_clock::now() > deadline) Fail("mariadbd did not come up", dir_ + "/error.log");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~MariaDbServer() { Stop(); }
  MariaDbServer(const MariaDbServer&) = delete;
  MariaDbServer& operator=(const MariaDbServer&) = delete;

  std::string Socket() const { return dir_ + "/sock"; }
  const std::string& Dir() const { return dir_; }
  // A database name no test used yet (the database itself is made by the
  // hall's creation).
  std::string NewDatabaseName() { return "hall" + std::to_string(++databases_); }
  // The hall on this server's socket, as root.
  dunor::HallConfig Config(const std::string& database) const {
    dunor::HallConfig c;
    c.server = c.socket = Socket();
    c.database = database;
    c.user = "root";
    return c;
  }
  // Runs one SQL text as root in `database` and gives its first column of
  // every row, or throws.
  std::vector<std::string> Sql(const std::string& database, const std::string& sql) const {
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "cp1251");
    std::vector<std::string> rows;
    if (!mysql_real_connect(m, nullptr, "root", "", database.c_str(), 0, Socket().c_str(), 0) ||
        mysql_query(m, sql.c_str())) {
      const std::string error = mysql_error(m);
      mysql_close(m);
      throw std::runtime_error(sql + ": " + error);
    }
    if (MYSQL_RES* res = mysql_store_result(m)) {
      while (MYSQL_ROW row = mysql_fetch_row(res)) {
        unsigned long* lengths = mysql_fetch_lengths(res);
        rows.emplace_back(row[0] ? std::string(row[0], lengths[0]) : std::string("NULL"));
      }
      mysql_free_result(res);
    }
    mysql_close(m);
    return rows;
  }

 private:
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Throws `what` with the logs' text; the server and its folder go.
  [[noreturn]] void Fail(const std::string& what, const std::string& log, const std::string& other = {}) {
    std::stringstream text;
    for (const std::string& name : {log, other}) {
      std::ifstream in(name);
      if (in) text << in.rdbuf();
    }
    Stop();
    throw std::runtime_error(what + ":\n" + text.str());
  }
  static pid_t Spawn(const std::vector<std::string>& argv, const std::string& output) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      // Debian keeps mariadbd in /usr/sbin, which a user's PATH may lack.
      const std::string sbin = "/usr/sbin/" + argv[0];
      ::execv(sbin.c_str(), args.data());
      ::dprintf(2, "cannot run %s: %s\n", argv[0].c_str(), std::strerror(errno));
      ::_exit(127);
    }
    if (pid < 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
  }
  static int Run(const std::vector<std::string>& argv, const std::string& output) {
    const pid_t pid = Spawn(argv, output);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool Answers() const {
    MYSQL* m = mysql_init(nullptr);
    const bool ok = mysql_real_connect(m, nullptr, "root", "", nullptr, 0, Socket().c_str(), 0) != nullptr;
    mysql_close(m);
    return ok;
  }

  std::string dir_;
  pid_t pid_ = -1;
  int databases_ = 0;
};
