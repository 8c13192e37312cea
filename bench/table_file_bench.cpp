// Saving and opening a journal of order lines, against SQLite doing the same
// work: insert every row into a new database file in one transaction, and
// read every row back into memory. Then the record filters against the same
// queries as full scans in SQLite: a period of days with a time-of-day window
// tested by an OnFilterRecord handler, and a Filter text.
//
//   table_file_bench [N=1000000] [DIR=/tmp]
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "DunorTbl.h"
#include "order/DunorOrder.h"
#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "table/DunorCursor.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The best of `runs` timings of `once`, in ms.
double BestMs(int runs, const std::function<void()>& once) {
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const auto t0 = Clock::now();
    once();
    best = std::min(best, Ms(t0, Clock::now()));
  }
  return best;
}

// Resident memory of the process: the table's values live partly outside
// malloc (large chunks are mapped directly).
size_t Resident() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

struct Line {
  int32_t date;
  std::string time;
  int32_t stol;
  std::string garc;
  int32_t bid;
  std::string bname;
  int32_t kol;
  double price, summ;
  std::string type;
};

const char* const kLastWaiter = "Ярослава";
const char* const kLastPrefix = "Яро";
constexpr int kLastBid = 999;
constexpr size_t kAppended = 100000;

std::vector<Line> MakeLines(int n) {
  const int tables[] = {1, 2, 3, 4, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 31, 32, 33};
  const char* waiters[] = {"Анна", "Борис", "Вера Петрова", "Григорий", "Дарья"};
  const char* types[] = {"БАР", "КУХНЯ", "ПРОЧЕЕ"};
  std::vector<std::string> menu;
  // Every tenth item is a tea, for the LIKE filter to find.
  for (int i = 0; i < 200; ++i)
    menu.push_back(rtl::Utf8ToAnsi((i % 10 == 3 ? "Крепкий чай номер " : "Блюдо дня номер ") + std::to_string(i + 1)));
  std::mt19937 rng(42);
  std::vector<Line> lines(static_cast<size_t>(n));
  for (auto& l : lines) {
    l.date = 739000 + static_cast<int32_t>(rng() % 900);
    int secs = static_cast<int>(rng() % 86400);
    char t[16];
    std::snprintf(t, sizeof t, "%d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
    l.time = t;
    l.stol = tables[rng() % 17];
    l.garc = rtl::Utf8ToAnsi(waiters[rng() % 5]);
    l.bid = static_cast<int32_t>(rng() % 200 + 1);
    l.bname = menu[static_cast<size_t>(l.bid - 1)];
    l.kol = static_cast<int32_t>(rng() % 5 + 1);
    l.price = static_cast<double>(rng() % 50000) / 100.0;
    l.summ = l.kol * l.price;
    l.type = rtl::Utf8ToAnsi(types[rng() % 3]);
  }
  // One waiter and one menu item appear only in the last line, so a search
  // for them walks the whole journal.
  if (!lines.empty()) {
    lines.back().garc = rtl::Utf8ToAnsi(kLastWaiter);
    lines.back().bid = kLastBid;
    lines.back().bname = rtl::Utf8ToAnsi("Особое блюдо");
  }
  return lines;
}

std::vector<TDunorField> OrderFields() {
  auto f = [](const char* name, uint8_t type, uint16_t size = 0) {
    TDunorField d;
    d.FieldName = name;
    d.FieldType = type;
    d.Size = size;
    return d;
  };
  return {f("date", dtDate),   f("time", dtString, 8),   f("stol", dtInteger), f("garc", dtString, 40),
          f("bid", dtInteger), f("bname", dtString, 60), f("kol", dtInteger),  f("price", dtDouble),
          f("summ", dtDouble), f("type", dtString, 10)};
}

void Fill(TDunorCursor& t, const std::vector<Line>& lines) {
  t.DefineFields(OrderFields());
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  std::string err;
  auto put = [&](int field, const void* v, size_t n) { std::memcpy(buf.Data() + t.Fields(field)->Offset, v, n); };
  for (const Line& l : lines) {
    put(0, &l.date, 4);
    t.SetString(buf.Data(), *t.Fields(1), l.time);
    put(2, &l.stol, 4);
    t.SetString(buf.Data(), *t.Fields(3), l.garc);
    put(4, &l.bid, 4);
    t.SetString(buf.Data(), *t.Fields(5), l.bname);
    put(6, &l.kol, 4);
    put(7, &l.price, 8);
    put(8, &l.summ, 8);
    t.SetString(buf.Data(), *t.Fields(9), l.type);
    if (!t.PostRecord(buf.Data(), nullptr, err)) throw std::runtime_error(err);
  }
  t.CommitAll();
}

// The filter queries: 7 days of `date`, and 10:00:00 to 18:00:00 of `time`
// on each of them; and the Filter text below.
constexpr int32_t kPeriodFrom = 739400, kPeriodTo = kPeriodFrom + 6;
constexpr int32_t kTimeFrom = 10 * 3'600'000, kTimeTo = 18 * 3'600'000;
constexpr const char* kFilterText = "kol > 3 AND bname LIKE '%чай%'";
constexpr int kFilterRuns = 5;  // the best of these is reported, on both sides

struct SqliteFigures {
  double prefixMs = 0, exactMs = 0, insertMs = 0, updateMs = 0;
  double writeMs = 0, readMs = 0, sortNameMs = 0, sortDateMs = 0;
  double periodMs = 0, filterMs = 0;
  size_t fileSize = 0, rows = 0;
  std::vector<int64_t> periodRows, filterRows;  // 0-based row numbers
};

// A line as a SQLite user would keep it: texts in UTF-8, so that SQLite's
// own LIKE reads them, and the time as "HH:MM:SS", so that it compares.
struct SqliteLine {
  int32_t date, stol, bid, kol;
  std::string time, garc, bname, type;
  double price, summ;
};

SqliteLine ForSqlite(const Line& l) {
  SqliteLine s{
      l.date,  l.stol, l.bid, l.kol, l.time, rtl::AnsiToUtf8(l.garc), rtl::AnsiToUtf8(l.bname), rtl::AnsiToUtf8(l.type),
      l.price, l.summ};
  if (s.time.size() == 7) s.time.insert(0, 1, '0');
  return s;
}

// The ten values of a line into an INSERT's parameters.
void BindLine(sqlite3_stmt* ins, const SqliteLine& l) {
  sqlite3_bind_int(ins, 1, l.date);
  sqlite3_bind_text(ins, 2, l.time.data(), static_cast<int>(l.time.size()), SQLITE_STATIC);
  sqlite3_bind_int(ins, 3, l.stol);
  sqlite3_bind_text(ins, 4, l.garc.data(), static_cast<int>(l.garc.size()), SQLITE_STATIC);
  sqlite3_bind_int(ins, 5, l.bid);
  sqlite3_bind_text(ins, 6, l.bname.data(), static_cast<int>(l.bname.size()), SQLITE_STATIC);
  sqlite3_bind_int(ins, 7, l.kol);
  sqlite3_bind_double(ins, 8, l.price);
  sqlite3_bind_double(ins, 9, l.summ);
  sqlite3_bind_text(ins, 10, l.type.data(), static_cast<int>(l.type.size()), SQLITE_STATIC);
}

SqliteFigures RunSqlite(const std::vector<Line>& ansiLines, const std::string& path) {
  std::vector<SqliteLine> lines;
  lines.reserve(ansiLines.size());
  for (const Line& l : ansiLines) lines.push_back(ForSqlite(l));
  std::filesystem::remove(path);
  SqliteFigures r;
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  auto t0 = Clock::now();
  sqlite3_exec(db,
               "CREATE TABLE zal(date INTEGER, time TEXT, stol INTEGER, garc TEXT, bid INTEGER, bname TEXT,"
               " kol INTEGER, price REAL, summ REAL, type TEXT);BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO zal VALUES(?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
  for (const SqliteLine& l : lines) {
    BindLine(ins, l);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  r.writeMs = Ms(t0, Clock::now());
  r.fileSize = std::filesystem::file_size(path);

  auto t1 = Clock::now();
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM zal", -1, &sel, nullptr);
  std::vector<SqliteLine> back;
  while (sqlite3_step(sel) == SQLITE_ROW) {
    SqliteLine l;
    auto text = [&](int c) {
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(sel, c)),
                         static_cast<size_t>(sqlite3_column_bytes(sel, c)));
    };
    l.date = sqlite3_column_int(sel, 0);
    l.time = text(1);
    l.stol = sqlite3_column_int(sel, 2);
    l.garc = text(3);
    l.bid = sqlite3_column_int(sel, 4);
    l.bname = text(5);
    l.kol = sqlite3_column_int(sel, 6);
    l.price = sqlite3_column_double(sel, 7);
    l.summ = sqlite3_column_double(sel, 8);
    l.type = text(9);
    back.push_back(std::move(l));
  }
  sqlite3_finalize(sel);
  r.readMs = Ms(t1, Clock::now());
  r.rows = back.size();
  // One run of a query: prepared, bound, and stepped through by `read`.
  auto query = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& bind,
                   const std::function<void(sqlite3_stmt*)>& read) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &q, nullptr);
    bind(q);
    read(q);
    sqlite3_finalize(q);
  };
  // ORDER BY, reading every row out (no index, as our tables have none).
  auto ordered = [&](const char* sql) {
    size_t bytes = 0;
    const double ms = BestMs(1, [&] {
      query(
          sql, [](sqlite3_stmt*) {},
          [&](sqlite3_stmt* q) {
            while (sqlite3_step(q) == SQLITE_ROW)
              for (int c = 0; c < 10; ++c) bytes += static_cast<size_t>(sqlite3_column_bytes(q, c));
          });
    });
    return bytes ? ms : 0.0;
  };
  // The first row by a text prefix and by an exact number: full scans.
  auto first = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& bind) {
    return BestMs(kFilterRuns, [&] {
      bool found = false;
      query(sql, bind, [&](sqlite3_stmt* q) { found = sqlite3_step(q) == SQLITE_ROW; });
      if (!found) {
        std::fprintf(stderr, "SQLite found no line for: %s\n", sql);
        std::exit(1);
      }
    });
  };
  // substr counts characters in UTF-8.
  const std::string prefix = kLastPrefix;
  const int prefixChars = static_cast<int>(std::count_if(
      prefix.begin(), prefix.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  r.prefixMs = first("SELECT rowid FROM zal WHERE substr(garc, 1, ?1) = ?2 LIMIT 1", [&](sqlite3_stmt* q) {
    sqlite3_bind_int(q, 1, prefixChars);
    sqlite3_bind_text(q, 2, prefix.data(), static_cast<int>(prefix.size()), SQLITE_STATIC);
  });
  r.exactMs =
      first("SELECT rowid FROM zal WHERE bid = ?1 LIMIT 1", [&](sqlite3_stmt* q) { sqlite3_bind_int(q, 1, kLastBid); });
  r.sortNameMs = ordered("SELECT * FROM zal ORDER BY bname");
  r.sortDateMs = ordered("SELECT * FROM zal ORDER BY date, time");
  // The filters: a full scan (no index) collecting the row numbers, as our
  // view collects record references.
  auto scan = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& bind, std::vector<int64_t>& rows) {
    return BestMs(kFilterRuns, [&] {
      std::vector<int64_t> ids;
      query(sql, bind, [&](sqlite3_stmt* q) {
        while (sqlite3_step(q) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(q, 0) - 1);
      });
      rows = std::move(ids);
    });
  };
  r.periodMs = scan(
      "SELECT rowid FROM zal WHERE date BETWEEN ?1 AND ?2 AND time BETWEEN '10:00:00' AND '18:00:00'",
      [](sqlite3_stmt* q) {
        sqlite3_bind_int(q, 1, kPeriodFrom);
        sqlite3_bind_int(q, 2, kPeriodTo);
      },
      r.periodRows);
  r.filterMs = scan(
      "SELECT rowid FROM zal WHERE kol > 3 AND bname LIKE '%чай%'", [](sqlite3_stmt*) {}, r.filterRows);
  // Only now the table changes: every query above ran over the lines the
  // table file holds.
  // 100,000 more lines in one transaction, then every 10th of the first
  // million changed in another.
  {
    auto t2 = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO zal VALUES(?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
    for (size_t i = 0; i < kAppended && i < lines.size(); ++i) {
      BindLine(ins, lines[i]);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    r.insertMs = Ms(t2, Clock::now());
    auto t3 = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* upd = nullptr;
    sqlite3_prepare_v2(db, "UPDATE zal SET kol = ?1, summ = ?1 * price WHERE rowid = ?2", -1, &upd, nullptr);
    for (size_t row = 1; row <= lines.size(); row += 10) {
      sqlite3_bind_int(upd, 1, 7);
      sqlite3_bind_int64(upd, 2, static_cast<sqlite3_int64>(row));
      sqlite3_step(upd);
      sqlite3_reset(upd);
    }
    sqlite3_finalize(upd);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    r.updateMs = Ms(t3, Clock::now());
  }
  sqlite3_close(db);
  std::filesystem::remove(path);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  const std::string dir = argc > 2 ? argv[2] : "/tmp";
  const std::string file = dir + "/bench_zal.d";
  const auto lines = MakeLines(n);

  double saveMs, openMs, imageMs, sortNameMs, sortDateMs;
  size_t tableBytes;
  int records;
  {
    TDunorCursor t;
    Fill(t, lines);
    std::string err;
    auto t0 = Clock::now();
    if (!t.SaveToFile(file, 0, false, "", err)) {
      std::fprintf(stderr, "save failed: %s\n", err.c_str());
      return 1;
    }
    saveMs = Ms(t0, Clock::now());
    rtl::TMemoryStream image;
    auto t1 = Clock::now();
    image.Reserve(t.EstimateImageSize());
    if (t.WriteTable(image, err) < 0) throw std::runtime_error(err);
    imageMs = Ms(t1, Clock::now());
  }
  {
    malloc_trim(0);
    size_t before = Resident();
    auto t0 = Clock::now();
    TDunorCursor t;
    rtl::TMemoryStream s;
    std::string err;
    if (!s.LoadFromFile(file) || !t.ReadTable(s, err)) {
      std::fprintf(stderr, "open failed: %s\n", err.c_str());
      return 1;
    }
    openMs = Ms(t0, Clock::now());
    s.Clear();
    malloc_trim(0);
    tableBytes = Resident() - before;
    records = t.RecordCount();
    auto sortBy = [&](const char* names) {
      TKeyFieldList keys;
      BuildFieldList(t, keys, names);
      std::vector<TDunorRecord*> view(t.RecordList());
      auto t1 = Clock::now();
      dunor::SortEntries(t, view, keys, false, false);
      return Ms(t1, Clock::now());
    };
    sortNameMs = sortBy("bname");
    sortDateMs = sortBy("date;time");
  }
  const size_t fileSize = std::filesystem::file_size(file);
  // The same file through the table component: open, walk, sort the view.
  double tableOpenMs, walkNs, viewSortMs;
  size_t datasetBytes;
  {
    malloc_trim(0);
    const size_t before = Resident();
    TDunorTable t;
    t.SetTableName(file);
    auto t0 = Clock::now();
    t.Open();
    tableOpenMs = Ms(t0, Clock::now());
    malloc_trim(0);
    datasetBytes = Resident() - before;
    TField* stol = t.FieldByName("stol");
    TField* price = t.FieldByName("price");
    TField* bname = t.FieldByName("bname");
    double sum = 0;
    size_t chars = 0;
    auto t1 = Clock::now();
    for (t.First(); !t.Eof(); t.Next()) {
      sum += stol->AsInteger() + price->AsFloat();
      chars += bname->AsString().size();
    }
    walkNs = Ms(t1, Clock::now()) * 1e6 / std::max(1, t.RecordCount());
    if (sum < 0 || chars == 0) std::printf("(walk read nothing)\n");
    auto t2 = Clock::now();
    t.SetIndexFieldNames("bname");
    viewSortMs = Ms(t2, Clock::now());
  }
  // The record filters over the table component: the view rebuilt by
  // setting Filtered.
  double periodMs = 1e300, filterMs = 1e300, locatePrefixMs = 0, locateExactMs = 0, locateBinaryUs = 0;
  std::vector<int64_t> periodRows, filterRows;  // 0-based line numbers, as SQLite's
  {
    TDunorTable t;
    t.SetTableName(file);
    t.Open();
    std::unordered_map<const TDunorRecord*, int64_t> lineOf;
    for (int i = 0; i < t.Cursor()->RecordCount(); ++i) lineOf[t.Cursor()->Records(i)] = i;
    auto viewLines = [&] {
      std::vector<int64_t> out;
      for (int row = 0; row < t.ViewCount(); ++row) out.push_back(lineOf.at(t.ViewRecord(row)));
      std::sort(out.begin(), out.end());
      return out;
    };
    TField* date = t.FieldByName("date");
    TField* time = t.FieldByName("time");
    t.OnFilterRecord = [&](TDataSet&, bool& accept) {
      const int32_t day = date->AsInteger();
      if (day < kPeriodFrom || day > kPeriodTo) {
        accept = false;
        return;
      }
      int32_t ms = 0;
      accept = rtl::TextToTime(time->AsString(), ms) && ms >= kTimeFrom && ms <= kTimeTo;
    };
    periodMs = BestMs(kFilterRuns, [&] { t.SetFiltered(true); });
    periodRows = viewLines();
    t.OnFilterRecord = nullptr;
    t.SetFiltered(false);
    t.SetFilter(kFilterText);
    filterMs = BestMs(kFilterRuns, [&] { t.SetFiltered(true); });
    filterRows = viewLines();
    // Locate: a scan by a text prefix, a scan by a number, and a binary
    // search over a view sorted by that number.
    t.SetFiltered(false);
    auto best = [&](const std::function<bool()>& locate, int runs) {
      double ms = 1e300;
      for (int run = 0; run < runs; ++run) {
        t.First();
        auto t0 = Clock::now();
        if (!locate()) std::printf("(locate found nothing)\n");
        ms = std::min(ms, Ms(t0, Clock::now()));
      }
      return ms;
    };
    locatePrefixMs = best([&] { return t.Locate("garc", TVariant(kLastPrefix), loPartialKey); }, kFilterRuns);
    locateExactMs = best([&] { return t.Locate("bid", TVariant(kLastBid), 0); }, kFilterRuns);
    t.SetIndexFieldNames("bid");
    locateBinaryUs = best([&] { return t.Locate("bid", TVariant(kLastBid), 0); }, 200) * 1000;
  }
  // Editing through the table component: appending lines one by one as the
  // waiter station does, then changing every 10th line; each followed by a save.
  double appendMs, appendSaveMs, editMs, editSaveMs;
  {
    TDunorTable t;
    t.SetTableName(file);
    t.Open();
    std::vector<TField*> f;
    for (const char* name : {"date", "time", "stol", "garc", "bid", "bname", "kol", "price", "summ", "type"})
      f.push_back(t.FieldByName(name));
    auto t0 = Clock::now();
    for (size_t i = 0; i < kAppended && i < lines.size(); ++i) {
      const Line& l = lines[i];
      t.Append();
      f[0]->SetAsInteger(l.date);
      f[1]->SetValue(TFieldValue::OfText(l.time));
      f[2]->SetAsInteger(l.stol);
      f[3]->SetValue(TFieldValue::OfText(l.garc));
      f[4]->SetAsInteger(l.bid);
      f[5]->SetValue(TFieldValue::OfText(l.bname));
      f[6]->SetAsInteger(l.kol);
      f[7]->SetAsFloat(l.price);
      f[8]->SetAsFloat(l.summ);
      f[9]->SetValue(TFieldValue::OfText(l.type));
      t.Post();
    }
    appendMs = Ms(t0, Clock::now());
    t0 = Clock::now();
    t.SaveToFile(file);
    appendSaveMs = Ms(t0, Clock::now());
    t0 = Clock::now();
    int row = 0;
    for (t.First(); !t.Eof() && row < n; t.Next(), ++row) {
      if (row % 10 != 0) continue;
      t.Edit();
      f[6]->SetAsInteger(7);
      f[8]->SetAsFloat(7 * f[7]->AsFloat());
      t.Post();
    }
    editMs = Ms(t0, Clock::now());
    t0 = Clock::now();
    t.SaveToFile(file);
    editSaveMs = Ms(t0, Clock::now());
  }
  if (!std::getenv("BENCH_KEEP")) std::filesystem::remove(file);
  const SqliteFigures sq = RunSqlite(lines, dir + "/bench_zal.sqlite");

  // Both sides must have answered the same question.
  const std::pair<const char*, std::pair<const std::vector<int64_t>*, const std::vector<int64_t>*>> answers[] = {
      {"period", {&periodRows, &sq.periodRows}}, {"Filter", {&filterRows, &sq.filterRows}}};
  for (const auto& [what, both] : answers) {
    std::vector<int64_t> theirs = *both.second;
    std::sort(theirs.begin(), theirs.end());
    if (*both.first != theirs) {
      std::fprintf(stderr, "the %s query returns other lines: %zu here, %zu in SQLite\n", what, both.first->size(),
                   theirs.size());
      return 1;
    }
  }

  std::printf("order lines: %d (read back %d; SQLite %zu)\n\n", n, records, sq.rows);
  std::printf("| figure | table file | SQLite | ratio |\n|---|---|---|---|\n");
  std::printf("| file size | %.1f MB | %.1f MB | |\n", fileSize / 1e6, sq.fileSize / 1e6);
  std::printf("| save (build image, write, flush) | %.0f ms | %.0f ms | %.1fx faster |\n", saveMs, sq.writeMs,
              sq.writeMs / saveMs);
  std::printf("| of which building the image | %.0f ms | | |\n", imageMs);
  std::printf("| open (read, parse into memory) | %.0f ms | %.0f ms | %.1fx faster |\n", openMs, sq.readMs,
              sq.readMs / openMs);
  std::printf("| sort by bname | %.0f ms | %.0f ms | %.1fx faster |\n", sortNameMs, sq.sortNameMs,
              sq.sortNameMs / sortNameMs);
  std::printf("| sort by date, time | %.0f ms | %.0f ms | %.1fx faster |\n", sortDateMs, sq.sortDateMs,
              sq.sortDateMs / sortDateMs);
  std::printf(
      "| filter: OnFilterRecord, 7 days x 10:00-18:00 (the same %zu lines on both sides) | %.1f ms | %.1f ms | %.1fx "
      "faster |\n",
      periodRows.size(), periodMs, sq.periodMs, sq.periodMs / periodMs);
  std::printf("| filter: Filter = \"%s\" (the same %zu lines) | %.1f ms | %.1f ms | %.1fx faster |\n", kFilterText,
              filterRows.size(), filterMs, sq.filterMs, sq.filterMs / filterMs);
  std::printf("| Locate garc by prefix, match in the last line | %.1f ms | %.1f ms | %.1fx faster |\n", locatePrefixMs,
              sq.prefixMs, sq.prefixMs / locatePrefixMs);
  std::printf("| Locate bid exactly, match in the last line | %.1f ms | %.1f ms | %.1fx faster |\n", locateExactMs,
              sq.exactMs, sq.exactMs / locateExactMs);
  std::printf("| Locate bid on a view sorted by bid (binary) | %.1f us | | |\n", locateBinaryUs);
  std::printf(
      "| append %zu lines through the table (Append, 10 fields, Post) + save | %.0f + %.0f ms | %.0f ms | %.1fx faster "
      "|\n",
      kAppended, appendMs, appendSaveMs, sq.insertMs, sq.insertMs / (appendMs + appendSaveMs));
  std::printf("| edit every 10th line (Edit, 2 fields, Post) + save | %.0f + %.0f ms | %.0f ms | %.1fx faster |\n",
              editMs, editSaveMs, sq.updateMs, sq.updateMs / (editMs + editSaveMs));
  std::printf("| open as a table component | %.0f ms | | |\n", tableOpenMs);
  std::printf("| walk First/Next reading 3 fields | %.0f ns per record | | |\n", walkNs);
  std::printf("| view sorted by IndexFieldNames = bname | %.0f ms | | |\n", viewSortMs);
  std::printf("| memory of the open table component | %.1f MB | | %.2fx the in-memory table |\n", datasetBytes / 1e6,
              static_cast<double>(datasetBytes) / static_cast<double>(tableBytes));
  std::printf("| memory of the open table | %.1f MB | | %.2fx the file |\n", tableBytes / 1e6,
              static_cast<double>(tableBytes) / fileSize);
  return 0;
}
