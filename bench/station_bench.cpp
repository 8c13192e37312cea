// The waiter station over years of sales: start-up and memory with a sales
// journal of N lines against the same station with an empty journal, and
// the shift close of 2,000 settled lines onto a journal of N lines against
// the same close onto a journal of 10,000.
//
//   station_bench [N=1000000] [DIR=/tmp/garc-station-bench]   makes the cafes, runs everything
//   station_bench start FOLDER                                 one start: main window made and shown
//   station_bench close FOLDER                                 one shift close, without the printing
//
// Each start and each close runs in a process of its own, as a station
// starts each day; the closes of the two journals take turns.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>

#include "bench_cafe.h"
#include "shift.h"
#include "uMain.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr int kSmallJournal = 10000;

int Close(const char* folder, int argc, char** argv) {
  fs::current_path(folder);
  QApplication app(argc, argv);
  TfMain m;
  const auto t0 = Clock::now();
  const bool open = waiter::HasOpenLines(m.tZal);
  m.journal.Check("");
  const auto t1 = Clock::now();
  waiter::FillDayReport(m.tMenu, m.tSmena, m.rTab);
  const auto t2 = Clock::now();
  waiter::CloseShift(m.tSmena, m.journal);
  const auto t3 = Clock::now();
  if (open || m.journal.LastWrite() != SalesJournal::Way::CopiedBytes) {
    std::fprintf(stderr, "the close did not take the way it should\n");
    return 1;
  }
  std::printf("close_ms=%.2f check_ms=%.2f report_ms=%.2f append_ms=%.2f journal_mb=%.1f\n", Ms(t0, t3), Ms(t0, t1),
              Ms(t1, t2), Ms(t2, t3), static_cast<double>(fs::file_size(schema::file::kOper)) / 1e6);
  return 0;
}

// The next day's shift: 2,000 settled lines of their own.
void NewShift(const fs::path& cafe, int day) {
  const fs::path previous = fs::current_path();
  fs::current_path(cafe);
  TDunorTable smena;
  smena.SetTableName(schema::file::kSmena);
  smena.Open();
  smena.EmptyTable();
  AppendLines(smena, kShiftLines, 1000 + day);
  smena.SaveToFile(schema::file::kSmena);
  fs::current_path(previous);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  if (argc >= 3 && std::strcmp(argv[1], "start") == 0) return MeasureStart<TfMain>(argv[2], argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "close") == 0) return Close(argv[2], argc, argv);

  const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/garc-station-bench");
  const fs::path empty = dir / "empty", full = dir / "full";
  std::printf("making three cafes: %d menu items, %d settled lines, journals of 0, %d and %d lines\n", kMenuItems,
              kShiftLines, kSmallJournal, n);
  MakeCafe(empty, 0);
  MakeCafe(full, n);
  std::printf("oper.d of the full cafe: %.1f MB\n", fs::file_size(full / schema::file::kOper) / 1e6);

  for (const fs::path& cafe : {empty, full}) {
    std::vector<double> ms, peak;
    for (int i = 0; i < 7; ++i) {
      const std::string out = RunSelf(argv[0], {"start", cafe.string()});
      ms.push_back(Field(out, "start_ms"));
      peak.push_back(Field(out, "peak_kb"));
    }
    std::printf("start, journal of %s: %.0f ms (median of 7), peak memory %.1f MB\n",
                cafe == empty ? "0 lines" : (std::to_string(n) + " lines").c_str(), Median(ms), Median(peak) / 1024);
  }

  // The first close after the journal was saved whole (here by the
  // benchmark, in a cafe by any program that rewrites it) reads it through
  // once; every later close finds it as the last close left it.
  const fs::path small = dir / "small";
  MakeCafe(small, kSmallJournal);
  for (const fs::path& cafe : {small, full}) {
    NewShift(cafe, 0);
    const std::string out = RunSelf(argv[0], {"close", cafe.string()});
    std::printf("first close onto the journal of %s lines as saved whole: %.0f ms (reading it through %.0f ms)\n",
                cafe == small ? std::to_string(kSmallJournal).c_str() : std::to_string(n).c_str(),
                Field(out, "close_ms"), Field(out, "check_ms"));
  }
  std::vector<double> closeMs[2], checkMs[2], appendMs[2], ratio;
  constexpr int kDays = 9;
  for (int day = 1; day <= kDays; ++day) {
    double ms[2];
    for (int k = 0; k < 2; ++k) {
      const fs::path& cafe = k == 0 ? small : full;
      NewShift(cafe, day);
      const std::string out = RunSelf(argv[0], {"close", cafe.string()});
      ms[k] = Field(out, "close_ms");
      if (ms[k] < 0) {
        std::fprintf(stderr, "close failed: %s\n", out.c_str());
        return 1;
      }
      closeMs[k].push_back(ms[k]);
      checkMs[k].push_back(Field(out, "check_ms"));
      appendMs[k].push_back(Field(out, "append_ms"));
    }
    ratio.push_back(ms[1] / ms[0]);
  }
  for (int k = 0; k < 2; ++k)
    std::printf(
        "close of %d lines onto a journal of %d lines (and the days before): %.1f ms (median of %d days; min %.1f, "
        "max %.1f): check %.1f, append %.1f\n",
        kShiftLines, k == 0 ? kSmallJournal : n, Median(closeMs[k]), kDays,
        *std::min_element(closeMs[k].begin(), closeMs[k].end()),
        *std::max_element(closeMs[k].begin(), closeMs[k].end()), Median(checkMs[k]), Median(appendMs[k]));
  std::printf("close onto %d lines / onto %d lines: %.2fx (median of the %d days' ratios)\n", n, kSmallJournal,
              Median(ratio), kDays);
  return 0;
}
