// The stations drill: three station processes (the station as garc starts
// it, driven through its windows) on one hall of a private MariaDB server,
// each behind a loopback proxy of its own, enter, send to the kitchen,
// delete and settle lines of their tables while this program kills them
// (SIGKILL between two actions, as a power cut would) and cuts their
// connections (refused, reset, stalled, cut right after a COMMIT) at random.
// Every so often the day ends: the network comes back, and once every
// station says it is back, the hall is checked, every table is settled, the
// shift is closed at one station and the hall is checked again. A check
// holds when every line entered and not deleted is in exactly one of zal,
// smena and oper (no identity twice; lines and sums as the script's: none
// lost, none doubled) and every station's table files equal the server's.
//
//   stations_drill [ACTIONS [SEED]]     defaults: 600 actions, a seed from the clock
//
// Prints its figures; exits 1 at the first broken promise, naming it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cafe_folder.h"
#include "hall_messages.h"
#include "mariadb_server.h"
#include "rtl/format_settings.h"
#include "server_hall.h"
#include "station_process.h"
#include "tcp_proxy.h"

namespace {

struct Broken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Dish {
  const char* name;
  double price;
};
// One word each, found by its whole name alone.
const Dish kDishes[] = {{"Борщ", 180}, {"Хлеб", 10}, {"Сырники", 170}, {"Капучино", 120}};

struct Terminal {
  std::string name;
  std::string code;  // the waiter who signs in
  std::vector<int> tables;
  std::unique_ptr<TcpProxy> proxy;
  std::unique_ptr<StationProcess> process;
  enum Net { kUp, kRefused, kStalled } net = kUp;
  int cutFor = 0;  // actions of this terminal until the network comes back
};

using Lines = std::multiset<std::string>;

class Drill {
 public:
  Drill(int actions, unsigned seed) : actions_(actions), rng_(seed) {
    const char* codes[] = {"111", "222", "333"};
    // Each station serves tables of its own: an offline station may change
    // only those, and the script must know what every action did.
    const std::vector<int> tables[] = {{1, 2, 3, 4, 11}, {12, 13, 14, 15, 16}, {17, 21, 22, 23, 31}};
    for (int i = 0; i < 3; ++i) {
      Terminal& t = terminals_[i];
      t.name = "station" + std::to_string(i + 1);
      t.code = codes[i];
      t.tables = tables[i];
      t.proxy = std::make_unique<TcpProxy>(server_.Socket());
      Start(t);
    }
    journal0_ = hall_.ServerLines(schema::file::kOper).size();
  }

  void Run() {
    for (int n = 1; n <= actions_; ++n) {
      Terminal& t = terminals_[Pick(3)];
      const int roll = Pick(100);
      if (roll < 12)
        Kill(t);
      else if (roll < 30)
        Cut(t);
      else
        Work(t, roll);
      if (t.cutFor > 0 && --t.cutFor == 0) Restore(t);
      if (n % 150 == 0 || n == actions_) EndOfDay();
    }
  }

  // The last things done, for the one who must find out why a promise broke.
  void Note(const std::string& what) {
    notes_.push_back(what);
    if (notes_.size() > 40) notes_.erase(notes_.begin());
  }
  void PrintNotes() const {
    std::printf("the last actions, oldest first:\n");
    for (const std::string& n : notes_) std::printf("  %s\n", n.c_str());
  }

  void Report(unsigned seed) const {
    std::printf(
        "stations drill, seed %u: %d actions in %.1f s on 3 stations\n"
        "  lines entered %d, deleted %d, kitchen tickets %d, bills %d, shifts closed %d\n"
        "  kills %d; cuts %d (refused %d, reset %d, stalled %d, cut after COMMIT %d)\n"
        "  changes under a table's lock refused, the lock lost with the connection: %d\n"
        "  checks %d: lost %d, doubled %d, identities twice %d, station files unequal to the server %d\n",
        seed, actions_, std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count(), lines_,
        deleted_, tickets_, bills_, shifts_, kills_, cuts_[0] + cuts_[1] + cuts_[2] + cuts_[3], cuts_[0], cuts_[1],
        cuts_[2], cuts_[3], lockLost_, checks_, lost_, doubled_, twice_, unequal_);
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string Server(const Terminal& t) const { return "127.0.0.1:" + std::to_string(t.proxy->Port()); }
  void Start(Terminal& t) {
    t.process = hall_.Station(t.name, Server(t));
    const std::string started = t.process->Started();
    if (started.rfind("ok started", 0) != 0) throw Broken(t.name + " did not start: " + started);
  }
  // A change under the table's lock: true when done; false when the
  // connection, and with it the lock, went during it and the waiter was
  // told to do it again.
  bool UnderLock(Terminal& t, const std::string& command) {
    const std::string answer = t.process->Send(command, 60000);
    Note(t.name + ": " + command + " -> " + answer);
    if (answer == "ok ") return true;
    const std::string lost = hall::msg::LockLost("");
    if (answer.rfind("ok " + lost.substr(0, lost.find('\n')), 0) == 0) {
      ++lockLost_;
      return false;
    }
    throw Broken(t.name + ": \"" + command + "\" answered \"" + answer + "\"");
  }
  void Expect(Terminal& t, const std::string& command, const std::string& expected) {
    const std::string answer = t.process->Send(command, 60000);
    Note(t.name + ": " + command + " -> " + answer);
    if (answer != expected)
      throw Broken(t.name + ": \"" + command + "\" answered \"" + answer + "\", not \"" + expected + "\"");
  }

  // An action at one of the terminal's tables, through its windows.
  void Work(Terminal& t, int roll) {
    const int stol = t.tables[Pick(static_cast<int>(t.tables.size()))];
    std::vector<std::string>& open = open_[stol];
    Expect(t, "open " + std::to_string(stol) + " " + t.code, "ok table");
    if (roll < 60 || open.empty()) {
      const Dish& dish = kDishes[Pick(4)];
      Expect(t, std::string("add ") + dish.name + " 1", "ok ");
      open.push_back(dish.name);
      ++lines_;
    } else if (roll < 70) {
      if (UnderLock(t, "ticket")) ++tickets_;
    } else if (roll < 80) {
      const size_t at = static_cast<size_t>(Pick(static_cast<int>(open.size())));
      if (UnderLock(t, "del " + open[at])) {
        open.erase(open.begin() + static_cast<long>(at));
        ++deleted_;
      }
    } else if (UnderLock(t, "settle")) {
      for (const std::string& dish : open) settled_.insert(std::to_string(stol) + " " + dish + " 1");
      open.clear();
      ++bills_;
    }
    Expect(t, "close", "ok ");
  }

  void Kill(Terminal& t) {
    Note(t.name + ": killed");
    t.process->Kill();
    ++kills_;
    Start(t);
  }

  void Cut(Terminal& t) {
    const int kind = Pick(4);
    ++cuts_[kind];
    const char* kinds[] = {"refused", "reset", "stalled", "cut after COMMIT armed"};
    Note(t.name + ": network " + kinds[kind]);
    switch (kind) {
      case 0:
        t.proxy->SetRefusing(true);
        t.proxy->ResetAll();
        t.net = Terminal::kRefused;
        break;
      case 1: t.proxy->ResetAll(); break;
      case 2:
        t.proxy->SetStalled(true);
        t.net = Terminal::kStalled;
        break;
      case 3: t.proxy->Arm(TcpProxy::kCutAfterCommit); break;
    }
    if (t.net != Terminal::kUp) t.cutFor = 1 + Pick(6);
  }

  void Restore(Terminal& t) {
    if (t.net != Terminal::kUp) Note(t.name + ": network back");
    t.proxy->SetRefusing(false);
    t.proxy->SetStalled(false);
    t.proxy->Arm(TcpProxy::kNone);
    // A stalled connection ends as a power cut of the switch would.
    if (t.net == Terminal::kStalled) t.proxy->ResetAll();
    t.net = Terminal::kUp;
    t.cutFor = 0;
  }

  // Everyone back; the hall checked, every table settled, the shift closed.
  void EndOfDay() {
    const std::string offline = "ok " + hall::msg::Offline(0).substr(0, hall::msg::Offline(0).find('.'));
    for (Terminal& t : terminals_) {
      Restore(t);
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      std::string status;
      do {
        status = t.process->Send("status");
        if (status.rfind(offline, 0) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      } while (std::chrono::steady_clock::now() < end);
      if (status.rfind("ok", 0) != 0 || status.rfind(offline, 0) == 0) throw Broken(t.name + " is not back: " + status);
    }
    Check();
    for (Terminal& t : terminals_)
      for (int stol : t.tables) {
        if (open_[stol].empty()) continue;
        Expect(t, "open " + std::to_string(stol) + " " + t.code, "ok table");
        Expect(t, "settle", "ok ");
        Expect(t, "close", "ok ");
        for (const std::string& dish : open_[stol]) settled_.insert(std::to_string(stol) + " " + dish + " 1");
        open_[stol].clear();
        ++bills_;
      }
    Expect(terminals_[Pick(3)], "shift", "ok ");
    ++shifts_;
    Check();
  }

  // The promises, on the server and in every station's files.
  void Check() {
    ++checks_;
    Lines open, settled;
    for (const auto& [stol, dishes] : open_)
      for (const std::string& dish : dishes) open.insert(std::to_string(stol) + " " + dish + " 1");
    const std::vector<std::string> zal = hall_.ServerLines(schema::file::kZal);
    std::vector<std::string> moved = hall_.ServerLines(schema::file::kSmena);
    const std::vector<std::string> oper = hall_.ServerLines(schema::file::kOper);
    moved.insert(moved.end(), oper.begin() + static_cast<long>(journal0_), oper.end());
    Compare("open lines (zal)", open, Lines(zal.begin(), zal.end()));
    Compare("settled lines (smena and oper)", settled_, Lines(moved.begin(), moved.end()));

    double openSum = 0, settledSum = 0;
    for (const Lines* lines : {&open, &settled_})
      for (const std::string& line : *lines)
        for (const Dish& d : kDishes)
          if (line.substr(line.find(' ') + 1) == std::string(d.name) + " 1")
            (lines == &open ? openSum : settledSum) += d.price;
    Sum("zal", openSum, "SELECT COALESCE(SUM(summ), 0) FROM zal");
    // The journal's lines from before the drill were written at the hall's
    // first revision.
    Sum("smena and oper", settledSum,
        "SELECT (SELECT COALESCE(SUM(summ), 0) FROM smena) + (SELECT COALESCE(SUM(summ), 0) FROM oper WHERE _ver > "
        "1)");

    const std::string twice = server_
                                  .Sql(hall_.Database(),
                                       "SELECT COUNT(*) - COUNT(DISTINCT _id) FROM (SELECT _id FROM zal UNION ALL "
                                       "SELECT _id FROM smena UNION ALL SELECT _id FROM oper) AS x")
                                  .at(0);
    if (twice != "0") {
      twice_ += std::stoi(twice);
      throw Broken("identities in more than one place or twice: " + twice);
    }

    // A station's copy holds the server's lines; its own order may differ
    // (lines it saved before another station's earlier ones reached it).
    auto sorted = [](std::vector<std::string> lines) {
      std::sort(lines.begin(), lines.end());
      return lines;
    };
    for (Terminal& t : terminals_)
      for (const char* file : {schema::file::kZal, schema::file::kSmena, schema::file::kOper}) {
        const std::vector<std::string> server = sorted(hall_.ServerLines(file, true));
        const std::vector<std::string> local = Eventually<std::vector<std::string>>(
            [&] { return sorted(hall_.FileLines(t.name, file, true)); }, server, 20000);
        if (local != server) {
          ++unequal_;
          const auto [l, s] = std::mismatch(local.begin(), local.end(), server.begin(), server.end());
          throw Broken(t.name + "'s " + file + " holds " + std::to_string(local.size()) + " lines, the server " +
                       std::to_string(server.size()) + "; the first that differs: \"" + (l == local.end() ? "" : *l) +
                       "\" there, \"" + (s == server.end() ? "" : *s) + "\" on the server");
        }
      }
  }

  void Compare(const std::string& what, const Lines& script, const Lines& server) {
    int lost = 0, doubled = 0;
    for (const std::string& line : script)
      if (script.count(line) > server.count(line)) ++lost;
    for (const std::string& line : server)
      if (server.count(line) > script.count(line)) ++doubled;
    lost_ += lost;
    doubled_ += doubled;
    if (lost || doubled)
      throw Broken(what + ": " + std::to_string(lost) + " lost, " + std::to_string(doubled) + " doubled or unknown");
  }

  void Sum(const std::string& what, double script, const std::string& sql) {
    const double server = std::stod(server_.Sql(hall_.Database(), sql).at(0));
    if (std::abs(server - script) > 0.005)
      throw Broken("the sum of " + what + " is " + std::to_string(server) + " on the server, " +
                   std::to_string(script) + " by the script");
  }

  const int actions_;
  std::mt19937 rng_;
  rtl::ScopedFormatSettings russian_{rtl::RussianFormatSettings()};
  MariaDbServer server_;
  CafeFolder cafe_;
  ServerHall hall_{server_, cafe_.Path()};
  Terminal terminals_[3];
  size_t journal0_ = 0;
  std::vector<std::string> notes_;
  std::map<int, std::vector<std::string>> open_;  // the dishes of each table's open lines
  Lines settled_;                                 // every line settled, "stol dish 1"
  const std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
  int lines_ = 0, deleted_ = 0, tickets_ = 0, bills_ = 0, shifts_ = 0, kills_ = 0, cuts_[4] = {}, checks_ = 0;
  int lost_ = 0, doubled_ = 0, twice_ = 0, unequal_ = 0, lockLost_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int actions = argc > 1 ? std::atoi(argv[1]) : 600;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                                 : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::unique_ptr<Drill> drill;
  try {
    drill = std::make_unique<Drill>(actions, seed);
    drill->Run();
  } catch (const std::exception& e) {
    if (drill) {
      drill->Report(seed);
      drill->PrintNotes();
    }
    std::printf("BROKEN: %s\n", e.what());
    return 1;
  }
  drill->Report(seed);
  return 0;
}
