// The waiter station over years of sales: start-up and memory with a sales
// journal of N lines against the same station with an empty journal, and
// the shift close of 2,000 settled lines appending to that journal.
//
//   station_bench [N=1000000] [DIR=/tmp/garc-station-bench]   makes both cafes, runs everything
//   station_bench start FOLDER                                 one start: main window made and shown
//   station_bench close FOLDER                                 one shift close, without the printing
//
// Each start runs in a process of its own so that its memory is its own.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "table/atomic_file.h"
#include "uMain.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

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
  // How much of that is the disk's own flush: the same bytes copied the
  // same way into another file, then flushed.
  const auto size = static_cast<int64_t>(fs::file_size(schema::file::kOper));
  const int in = ::open(schema::file::kOper, O_RDONLY);
  const int out = ::open("flush-probe.d", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto f0 = Clock::now();
  if (dunor::CopyRange(in, 0, size, out) != 0) throw std::runtime_error("cannot copy oper.d for the flush probe");
  const auto f1 = Clock::now();
  ::fsync(out);
  const auto f2 = Clock::now();
  ::close(in);
  ::close(out);
  fs::remove("flush-probe.d");
  std::printf(
      "close %.0f ms: check %.0f, day report %.0f, append %.0f (journal %.1f MB; copying it alone %.0f ms, "
      "flushing it alone %.0f ms)\n",
      Ms(t0, t3), Ms(t0, t1), Ms(t1, t2), Ms(t2, t3), size / 1e6, Ms(f0, f1), Ms(f1, f2));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  if (argc >= 3 && std::strcmp(argv[1], "start") == 0) return MeasureStart<TfMain>(argv[2], argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "close") == 0) return Close(argv[2], argc, argv);

  const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/garc-station-bench");
  const fs::path empty = dir / "empty", full = dir / "full";
  std::printf("making two cafes: %d menu items, %d settled lines, journals of 0 and %d lines\n", kMenuItems,
              kShiftLines, n);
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

  const fs::path saved = dir / "smena.saved";
  const fs::path journal = dir / "oper.saved";
  fs::copy_file(full / schema::file::kSmena, saved, fs::copy_options::overwrite_existing);
  fs::copy_file(full / schema::file::kOper, journal, fs::copy_options::overwrite_existing);
  for (int i = 0; i < 3; ++i) {
    fs::copy_file(saved, full / schema::file::kSmena, fs::copy_options::overwrite_existing);
    fs::copy_file(journal, full / schema::file::kOper, fs::copy_options::overwrite_existing);
    std::printf("%s", RunSelf(argv[0], {"close", full.string()}).c_str());
  }
  return 0;
}
