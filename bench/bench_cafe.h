// What the benchmarks of the two programs share: a cafe of a given size,
// clocks, memory figures, and running the benchmark itself as a child
// process so that each start's memory is its own.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>

#include "DunorTbl.h"
#include "rtl/datetime.h"
#include "schema.h"

namespace bench {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;
inline double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

inline long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

constexpr int kMenuItems = 500;
constexpr int kShiftLines = 2000;

inline void AppendLines(TDunorTable& t, int count, int seed) {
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
    t.FieldByName(schema::field::kDate)->SetAsDateTime(double(rtl::EncodeDate(2023, 1, 1) + i / 1000) * rtl::kMsPerDay);
    t.FieldByName(schema::field::kTime)->SetAsString(time);
    t.FieldByName(schema::field::kStol)->SetAsInteger(tables[next() % 17]);
    t.FieldByName(schema::field::kGarc)->SetAsString(waiters[next() % 3]);
    t.FieldByName(schema::field::kBid)->SetAsInteger(bid);
    t.FieldByName(schema::field::kBname)->SetAsString("Блюдо номер " + std::to_string(bid));
    t.FieldByName(schema::field::kKol)->SetAsInteger(kol);
    t.FieldByName(schema::field::kPrice)->SetAsFloat(50 + bid % 200);
    t.FieldByName(schema::field::kSumm)->SetAsFloat((50 + bid % 200) * kol);
    t.FieldByName(schema::field::kType)->SetAsString(types[bid % 3]);
    if (TField* shift = t.FindField(schema::field::kNsmena)) shift->SetAsInteger(i / 1000 + 1);  // a shift a day
    t.Post();
  }
}

// A cafe with 500 menu items, a shift of 2,000 settled lines, a journal of
// `journalLines` lines and, when `ingredients` is not 0, that many
// ingredients in the catalogue (none in stock, no supplies).
inline void MakeCafe(const fs::path& dir, int journalLines, int ingredients = 0) {
  fs::remove_all(dir);
  const std::string error = schema::CreateDataFolder(dir.string(), true);
  if (!error.empty()) throw std::runtime_error(error);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  TDunorTable menu;
  menu.SetTableName(schema::file::kMenu);
  menu.Open();
  menu.EmptyTable();
  for (int i = 1; i <= kMenuItems; ++i) {
    menu.Append();
    menu.FieldByName(schema::field::kMenuId)->SetAsInteger(i);
    menu.FieldByName(schema::field::kName)->SetAsString("Блюдо номер " + std::to_string(i));
    menu.FieldByName(schema::field::kPrice)->SetAsFloat(50 + i % 200);
    menu.FieldByName(schema::field::kType)
        ->SetAsString(i % 3 == 0   ? schema::kBar
                      : i % 3 == 1 ? schema::kKitchen
                                   : schema::kOther);
    menu.FieldByName(schema::field::kGrp)->SetAsInteger(1 + i % 6);
    menu.FieldByName(schema::field::kInMenu)->SetAsInteger(1);
    menu.Post();
  }
  menu.SaveToFile(schema::file::kMenu);
  if (ingredients > 0) {
    TDunorTable cat;
    cat.SetTableName(schema::file::kCat);
    cat.Open();
    cat.EmptyTable();
    for (int i = 1; i <= ingredients; ++i) {
      cat.Append();
      cat.FieldByName(schema::field::kCatId)->SetAsInteger(i);
      cat.FieldByName(schema::field::kName)->SetAsString("Ингридиент номер " + std::to_string(i));
      cat.FieldByName(schema::field::kBazed)->SetAsString("г");
      cat.FieldByName(schema::field::kEd)->SetAsString("кг");
      cat.FieldByName(schema::field::kKol)->SetAsFloat(0);  // no supply brought any
      cat.FieldByName(schema::field::kPrice)->SetAsFloat(10 + i % 90);
      cat.Post();
    }
    cat.SaveToFile(schema::file::kCat);
    // The demo's supplies were of the demo's ingredients: without them
    // every stock is the sum of its supplies, and the back office starts
    // without asking to mend one.
    TDunorTable post;
    post.SetTableName(schema::file::kPost);
    post.Open();
    post.EmptyTable();
    post.SaveToFile(schema::file::kPost);
  }
  for (const char* file : {schema::file::kSmena, schema::file::kOper}) {
    TDunorTable t;
    t.SetTableName(file);
    t.Open();
    AppendLines(t, std::string(file) == schema::file::kSmena ? kShiftLines : journalLines, file[0]);
    t.SaveToFile(file);
  }
  fs::current_path(previous);
}

// Runs this program with `args` and returns what it printed.
inline std::string RunSelf(const char* self, const std::vector<std::string>& args) {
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

inline double Field(const std::string& line, const char* key) {
  const size_t at = line.find(std::string(key) + "=");
  return at == std::string::npos ? -1 : std::atof(line.c_str() + at + std::strlen(key) + 1);
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One start of a program in `folder`: the application made, the main window
// made (its tables open) and shown. Prints the milliseconds and the peak
// memory for the parent to collect.
template <class MainWindow>
int MeasureStart(const char* folder, int argc, char** argv) {
  fs::current_path(folder);
  const auto t0 = Clock::now();
  QApplication app(argc, argv);
  MainWindow window;
  window.show();
  QApplication::processEvents();
  const auto t1 = Clock::now();
  std::printf("start_ms=%.1f peak_kb=%ld rss_kb=%ld\n", Ms(t0, t1), StatusKb("VmHWM:"), StatusKb("VmRSS:"));
  return 0;
}

}  // namespace bench
