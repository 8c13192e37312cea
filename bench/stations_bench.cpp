// Several stations on one hall: three station processes (the station as
// garc starts it, driven through its windows) on a MariaDB server of the
// benchmark's own each enter a line a second at a table of their own, its
// window open, while a fourth station shows the hall map. Figures: a line's
// entry (the entry window opened, the dish found, "Внести", the save to the
// server, the window closed) p50 / p95; the time from the end of that entry
// to the line's sight on the fourth station's hall map (its table's sum)
// p50 / p95 / max; the server's CPU. Then the start of a station (the
// process started until its hall map shows) on a hall whose journal holds
// JOURNAL lines against one whose journal is empty (500 menu items and a
// shift of 2,000 lines on both), once its folder holds the hall's copy.
//
//   stations_bench [SECONDS=180 [JOURNAL=1000000]]
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_cafe.h"
#include "cafe_folder.h"
#include "mariadb_server.h"
#include "rtl/format_settings.h"
#include "server_hall.h"
#include "station_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The server's CPU time so far, in seconds.
double ServerCpu(const MariaDbServer& server) {
  std::ifstream pidFile(server.Dir() + "/mariadbd.pid");
  int pid = 0;
  pidFile >> pid;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis: utime and stime are the
  // 12th and 13th.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 13 && rest >> field; ++i)
    if (i >= 12) ticks += std::stod(field);
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The money of a hall map's sum label ("1 230 р."), in whole roubles.
long Roubles(const std::string& answer) {
  const std::string sum = answer.substr(answer.find('|') + 1);
  long value = 0;
  for (char c : sum.substr(0, sum.find(','))) {
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
  }
  return value;
}

// The median start of a station on a hall made of a cafe with `journal`
// lines in its sales journal, its folder holding the hall's copy; the
// first start's (the copy fetched) in `fetch`.
double StartOnHall(MariaDbServer& server, int journal, double& fetch) {
  const fs::path dir = fs::temp_directory_path() / ("garc-stations-bench-" + std::to_string(journal));
  bench::MakeCafe(dir, journal);
  double median = 0;
  {
    ServerHall hall(server, dir);
    std::vector<double> starts;
    for (int i = 0; i < 4; ++i) {
      const Clock::time_point t0 = Clock::now();
      auto station = hall.Station("terminal");
      const std::string started = station->Started(600000);
      const double ms = Ms(Clock::now() - t0);
      if (started.rfind("ok started", 0) != 0) throw std::runtime_error("the station did not start: " + started);
      station->Quit();
      if (i == 0)
        fetch = ms;
      else
        starts.push_back(ms);
    }
    median = Percentile(starts, 0.5);
  }
  fs::remove_all(dir);
  return median;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 180;
  const int journal = argc > 2 ? std::atoi(argv[2]) : 1000000;
  rtl::ScopedFormatSettings russian{rtl::RussianFormatSettings()};
  MariaDbServer server;
  double fetchFull = 0, fetchEmpty = 0;
  const double startFull = StartOnHall(server, journal, fetchFull);
  const double startEmpty = StartOnHall(server, 0, fetchEmpty);
  std::printf(
      "a station's start on a hall, journal of %d lines / empty: %.0f ms / %.0f ms (%+.0f%%); "
      "the first start, fetching the copy: %.0f ms / %.0f ms\n",
      journal, startFull, startEmpty, 100 * (startFull - startEmpty) / startEmpty, fetchFull, fetchEmpty);
  std::fflush(stdout);
  CafeFolder cafe;
  ServerHall hall(server, cafe.Path());
  const int tables[] = {12, 13, 14};
  const char* codes[] = {"111", "222", "333"};
  constexpr long kPrice = 10;  // "Хлеб"

  std::vector<std::unique_ptr<StationProcess>> stations;
  for (int i = 0; i < 4; ++i) {
    stations.push_back(hall.Station("station" + std::to_string(i + 1)));
    const std::string started = stations.back()->Started();
    if (started.rfind("ok started", 0) != 0) {
      std::printf("station %d did not start: %s\n", i + 1, started.c_str());
      return 1;
    }
  }
  for (int i = 0; i < 3; ++i)
    if (stations[i]->Send("open " + std::to_string(tables[i]) + " " + codes[i]) != "ok table") return 1;

  std::mutex mutex;
  std::vector<Clock::time_point> entered[3];  // the end of each line's entry, by table
  std::vector<double> entries, sights;
  std::atomic<bool> stop{false};
  const double cpu0 = ServerCpu(server);
  const Clock::time_point began = Clock::now();

  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&, i] {
      // Spread over the second, so that the three do not enter together.
      Clock::time_point next = began + std::chrono::milliseconds(333 * i);
      while (!stop) {
        std::this_thread::sleep_until(next);
        next += std::chrono::seconds(1);
        const Clock::time_point t0 = Clock::now();
        if (stations[i]->Send("add Хлеб 1") != "ok ") {
          std::printf("station %d: a line was not entered\n", i + 1);
          std::exit(1);
        }
        const Clock::time_point t1 = Clock::now();
        std::lock_guard<std::mutex> hold(mutex);
        entries.push_back(Ms(t1 - t0));
        entered[i].push_back(t1);
      }
    });
  threads.emplace_back([&] {
    size_t seen[3] = {0, 0, 0};
    while (!stop) {
      for (int i = 0; i < 3; ++i) {
        const long lines = Roubles(stations[3]->Send("hall " + std::to_string(tables[i]))) / kPrice;
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> hold(mutex);
        for (; seen[i] < static_cast<size_t>(lines) && seen[i] < entered[i].size(); ++seen[i])
          sights.push_back(Ms(now - entered[i][seen[i]]));
      }
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  stop = true;
  for (std::thread& t : threads) t.join();
  const double wall = std::chrono::duration<double>(Clock::now() - began).count();
  const double cpu = ServerCpu(server) - cpu0;

  std::printf("stations bench: 3 stations entering a line a second, a fourth watching, %.0f s, %zu lines\n", wall,
              entries.size());
  std::printf("  a line's entry, window to window (the save included): p50 %.1f ms, p95 %.1f ms\n",
              Percentile(entries, 0.5), Percentile(entries, 0.95));
  std::printf("  entry to sight on the fourth station's hall map: p50 %.0f ms, p95 %.0f ms, max %.0f ms (%zu seen)\n",
              Percentile(sights, 0.5), Percentile(sights, 0.95), sights.empty() ? 0.0 : Percentile(sights, 1.0),
              sights.size());
  std::printf("  the server's CPU: %.1f s in %.0f s (%.1f%% of one core)\n", cpu, wall, 100 * cpu / wall);
  for (auto& s : stations) s->Kill();
  return 0;
}
