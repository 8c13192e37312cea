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
#include <string>
#include <vector>

#include <QApplication>

#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "schema.h"
#include "shift.h"
#include "table/atomic_file.h"
#include "uMain.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

constexpr int kMenuItems = 500;
constexpr int kShiftLines = 2000;

void AppendLines(TDunorTable& t, int count, int seed) {
  const int tables[] = {1, 2, 3, 4, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 31, 32, 33};
  const char* types[] = {"БАР", "КУХНЯ", "ПРОЧЕЕ"};
  const char* waiters[] = {"Анна", "Борис", "Вера"};
  uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
  auto next = [&x] { return x = x * 1664525u + 1013904223u; };
  for (int i = 0; i < count; ++i) {
    const int bid = static_cast<int>(next() % kMenuItems) + 1;
    const int kol = static_cast<int>(next() % 3) + 1;
    const int secs = static_cast<int>(next() % 86400);
    char time[16];
    std::snprintf(time, sizeof time, "%d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
    t.Append();
    t.FieldByName("date")->SetAsDateTime(double(rtl::EncodeDate(2023, 1, 1) + i / 1000) * rtl::kMsPerDay);
    t.FieldByName("time")->SetAsString(time);
    t.FieldByName("stol")->SetAsInteger(tables[next() % 17]);
    t.FieldByName("garc")->SetAsString(waiters[next() % 3]);
    t.FieldByName("bid")->SetAsInteger(bid);
    t.FieldByName("bname")->SetAsString("Блюдо номер " + std::to_string(bid));
    t.FieldByName("kol")->SetAsInteger(kol);
    t.FieldByName("price")->SetAsFloat(50 + bid % 200);
    t.FieldByName("summ")->SetAsFloat((50 + bid % 200) * kol);
    t.FieldByName("type")->SetAsString(types[bid % 3]);
    t.Post();
  }
}

// A cafe with 500 menu items, a shift of 2,000 settled lines and a journal
// of `journalLines` lines.
void MakeCafe(const fs::path& dir, int journalLines) {
  fs::remove_all(dir);
  const std::string error = schema::CreateDataFolder(dir.string(), true);
  if (!error.empty()) throw std::runtime_error(error);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  TDunorTable menu;
  menu.SetTableName("menu.d");
  menu.Open();
  menu.EmptyTable();
  for (int i = 1; i <= kMenuItems; ++i) {
    menu.Append();
    menu.FieldByName("menuid")->SetAsInteger(i);
    menu.FieldByName("name")->SetAsString("Блюдо номер " + std::to_string(i));
    menu.FieldByName("price")->SetAsFloat(50 + i % 200);
    menu.FieldByName("type")->SetAsString(i % 3 == 0 ? "БАР" : i % 3 == 1 ? "КУХНЯ" : "ПРОЧЕЕ");
    menu.FieldByName("grp")->SetAsInteger(1 + i % 6);
    menu.FieldByName("inMenu")->SetAsInteger(1);
    menu.Post();
  }
  menu.SaveToFile("menu.d");
  for (const char* file : {"smena.d", "oper.d"}) {
    TDunorTable t;
    t.SetTableName(file);
    t.Open();
    AppendLines(t, std::string(file) == "smena.d" ? kShiftLines : journalLines, file[0]);
    t.SaveToFile(file);
  }
  fs::current_path(previous);
}

int Start(const char* folder, int argc, char** argv) {
  fs::current_path(folder);
  const auto t0 = Clock::now();
  QApplication app(argc, argv);
  TfMain window;
  window.show();
  QApplication::processEvents();
  const auto t1 = Clock::now();
  std::printf("start_ms=%.1f peak_kb=%ld rss_kb=%ld\n", Ms(t0, t1), StatusKb("VmHWM:"), StatusKb("VmRSS:"));
  return 0;
}

int Close(const char* folder, int argc, char** argv) {
  fs::current_path(folder);
  QApplication app(argc, argv);
  TfMain m;
  const auto t0 = Clock::now();
  const bool open = waiter::HasOpenLines(m.tZal);
  m.journal.Check();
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
  const auto size = static_cast<int64_t>(fs::file_size("oper.d"));
  const int in = ::open("oper.d", O_RDONLY);
  const int out = ::open("flush-probe.d", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto f0 = Clock::now();
  CopyRange(in, 0, size, out);
  const auto f1 = Clock::now();
  ::fsync(out);
  const auto f2 = Clock::now();
  ::close(in);
  ::close(out);
  fs::remove("flush-probe.d");
  std::printf("close %.0f ms: check %.0f, day report %.0f, append %.0f (journal %.1f MB; copying it alone %.0f ms, "
              "flushing it alone %.0f ms)\n",
              Ms(t0, t3), Ms(t0, t1), Ms(t1, t2), Ms(t2, t3), size / 1e6, Ms(f0, f1), Ms(f1, f2));
  return 0;
}

// Runs this program with `args` and returns what it printed.
std::string RunSelf(const char* self, const std::vector<std::string>& args) {
  std::string command = std::string(self);
  for (const std::string& a : args) command += " '" + a + "'";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

double Field(const std::string& line, const char* key) {
  const size_t at = line.find(std::string(key) + "=");
  return at == std::string::npos ? -1 : std::atof(line.c_str() + at + std::strlen(key) + 1);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  if (argc >= 3 && std::strcmp(argv[1], "start") == 0) return Start(argv[2], argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "close") == 0) return Close(argv[2], argc, argv);

  const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/garc-station-bench");
  const fs::path empty = dir / "empty", full = dir / "full";
  std::printf("making two cafes: %d menu items, %d settled lines, journals of 0 and %d lines\n", kMenuItems,
              kShiftLines, n);
  MakeCafe(empty, 0);
  MakeCafe(full, n);
  std::printf("oper.d of the full cafe: %.1f MB\n", fs::file_size(full / "oper.d") / 1e6);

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
  fs::copy_file(full / "smena.d", saved, fs::copy_options::overwrite_existing);
  fs::copy_file(full / "oper.d", journal, fs::copy_options::overwrite_existing);
  for (int i = 0; i < 3; ++i) {
    fs::copy_file(saved, full / "smena.d", fs::copy_options::overwrite_existing);
    fs::copy_file(journal, full / "oper.d", fs::copy_options::overwrite_existing);
    std::printf("%s", RunSelf(argv[0], {"close", full.string()}).c_str());
  }
  return 0;
}
