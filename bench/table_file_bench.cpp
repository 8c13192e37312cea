// Saving and opening a journal of order lines, against SQLite doing the same
// work: insert every row into a new database file in one transaction, and
// read every row back into memory. Then the record filters against the same
// queries as full scans in SQLite: a period of days with a time-of-day window
// tested by an OnFilterRecord handler, and a Filter text.
//
// The open and the save are also timed as the machine's own yardsticks see
// them, side by side and in turns: opening the file as a whole process (its
// peak memory too) against a process that only read()s the file into one
// buffer and against SQLite reading every row back, each in a process of its
// own; the durable save against dd writing and flushing the same number of
// bytes into the same folder. Both sides of every comparison read or write
// the same lines, and the benchmark stops when they disagree.
//
//   table_file_bench [N=1000000] [DIR=/tmp]
//   table_file_bench open FILE | read FILE | read-pieces FILE | sqlite-read DB
//                                            one open, in a process of its own
#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "table/slot_access.h"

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

// Every row of the table, read back into memory as a SQLite user would.
std::vector<SqliteLine> ReadEveryRow(sqlite3* db) {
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
  return back;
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
  std::filesystem::copy_file(path, path + ".read", std::filesystem::copy_options::overwrite_existing);

  auto t1 = Clock::now();
  sqlite3_open(path.c_str(), &db);
  const std::vector<SqliteLine> back = ReadEveryRow(db);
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

// What both sides read back, summed over every line: the same lines give
// the same sums whatever the form their texts take.
struct Digest {
  int64_t lines = 0, date = 0, stol = 0, bid = 0, kol = 0, cents = 0;
  void Add(int32_t d, int32_t s, int32_t b, int32_t k, double price, double summ) {
    ++lines;
    date += d;
    stol += s;
    bid += b;
    kol += k;
    cents += std::llround(price * 100) + std::llround(summ * 100);
  }
  std::string Text() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%lld/%lld/%lld/%lld/%lld/%lld", static_cast<long long>(lines),
                  static_cast<long long>(date), static_cast<long long>(stol), static_cast<long long>(bid),
                  static_cast<long long>(kol), static_cast<long long>(cents));
    return buf;
  }
};

long PeakKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// The children: one open each, then their figures on standard output. They
// leave by _exit, as a program that is done would not free a table either.
[[noreturn]] void Report(double ms, const std::string& digest) {
  std::printf("ms=%.2f peak_kb=%ld digest=%s\n", ms, PeakKb(), digest.c_str());
  std::fflush(stdout);
  ::_exit(0);
}

[[noreturn]] void OpenChild(const char* file) {
  const auto t0 = Clock::now();
  TDunorCursor t;
  std::string error;
  int ioError = 0;
  if (!t.ReadTableFile(file, error, ioError)) {
    std::fprintf(stderr, "open failed: %s %s\n", error.c_str(), std::strerror(ioError));
    ::_exit(1);
  }
  const double ms = Ms(t0, Clock::now());
  Digest d;
  auto i32 = [&](const TDunorRecord* e, int k) { return dunor::Load<int32_t>(e->Values + t.Fields(k)->Offset); };
  auto f64 = [&](const TDunorRecord* e, int k) { return dunor::Load<double>(e->Values + t.Fields(k)->Offset); };
  for (int i = 0; i < t.RecordCount(); ++i) {
    const TDunorRecord* e = t.Records(i);
    d.Add(i32(e, 0), i32(e, 2), i32(e, 4), i32(e, 6), f64(e, 7), f64(e, 8));
  }
  Report(ms, d.Text());
}

[[noreturn]] void ReadChild(const char* file) {
  const auto t0 = Clock::now();
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) ::_exit(1);
  auto* buf = static_cast<char*>(std::malloc(static_cast<size_t>(st.st_size)));
  size_t done = 0;
  while (done < static_cast<size_t>(st.st_size)) {
    const ssize_t got = ::read(fd, buf + done, static_cast<size_t>(st.st_size) - done);
    if (got <= 0) ::_exit(1);
    done += static_cast<size_t>(got);
  }
  const double ms = Ms(t0, Clock::now());
  Report(ms, std::to_string(done) + " bytes");
}

// The floor under any reading of the file: its bytes through one small
// buffer, used again and again.
[[noreturn]] void ReadPiecesChild(const char* file) {
  const auto t0 = Clock::now();
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) ::_exit(1);
  std::vector<char> buf(size_t{256} << 10);
  size_t done = 0;
  ssize_t got;
  while ((got = ::read(fd, buf.data(), buf.size())) > 0) done += static_cast<size_t>(got);
  const double ms = Ms(t0, Clock::now());
  Report(ms, std::to_string(done) + " bytes");
}

[[noreturn]] void SqliteReadChild(const char* db) {
  const auto t0 = Clock::now();
  sqlite3* handle = nullptr;
  sqlite3_open(db, &handle);
  const std::vector<SqliteLine> back = ReadEveryRow(handle);
  const double ms = Ms(t0, Clock::now());
  Digest d;
  for (const SqliteLine& l : back) d.Add(l.date, l.stol, l.bid, l.kol, l.price, l.summ);
  Report(ms, d.Text());
}

// A command run as a process of its own: its wall time from the start to
// the end of the process, and what it printed.
struct Run {
  double wallMs = 0;
  std::string out;
};
Run Spawn(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("no pipe");
  const auto t0 = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  Run r;
  char buf[512];
  ssize_t got;
  while ((got = ::read(pipeFds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(got));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.wallMs = Ms(t0, Clock::now());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(args[0] + " " + (args.size() > 1 ? args[1] : "") + " failed");
  return r;
}

std::string Value(const std::string& out, const char* key) {
  const size_t at = out.find(std::string(key) + "=");
  if (at == std::string::npos) return {};
  const size_t from = at + std::strlen(key) + 1;
  return out.substr(from, out.find_first_of(" \n", from) - from);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "open") == 0) OpenChild(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "read") == 0) ReadChild(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "read-pieces") == 0) ReadPiecesChild(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "sqlite-read") == 0) SqliteReadChild(argv[2]);
  const int n = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  const std::string dir = argc > 2 ? argv[2] : "/tmp";
  const std::string file = dir + "/bench_zal.d";
  const auto lines = MakeLines(n);

  double saveMs, openMs, sortNameMs, sortDateMs;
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
    std::filesystem::copy_file(file, file + ".read", std::filesystem::copy_options::overwrite_existing);
  }
  {
    malloc_trim(0);
    size_t before = Resident();
    auto t0 = Clock::now();
    TDunorCursor t;
    std::string err;
    int ioError = 0;
    if (!t.ReadTableFile(file, err, ioError)) {
      std::fprintf(stderr, "open failed: %s %s\n", err.c_str(), std::strerror(ioError));
      return 1;
    }
    openMs = Ms(t0, Clock::now());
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

  // The open and the save against the machine's own yardsticks, in turns,
  // each open in a process of its own.
  const std::string readFile = file + ".read", readDb = dir + "/bench_zal.sqlite.read";
  constexpr int kRounds = 7;
  std::vector<double> openWall, openIn, readWall, piecesWall, sqliteWall, sqliteIn, peakKb, openVsRead, sqliteVsOpen;
  for (int round = 0; round < kRounds; ++round) {
    const Run o = Spawn({argv[0], "open", readFile});
    const Run r = Spawn({argv[0], "read", readFile});
    piecesWall.push_back(Spawn({argv[0], "read-pieces", readFile}).wallMs);
    const Run q = Spawn({argv[0], "sqlite-read", readDb});
    if (Value(o.out, "digest") != Value(q.out, "digest")) {
      std::fprintf(stderr, "the open reads other lines than SQLite: %s here, %s in SQLite\n",
                   Value(o.out, "digest").c_str(), Value(q.out, "digest").c_str());
      return 1;
    }
    openWall.push_back(o.wallMs);
    openIn.push_back(std::atof(Value(o.out, "ms").c_str()));
    peakKb.push_back(std::atof(Value(o.out, "peak_kb").c_str()));
    readWall.push_back(r.wallMs);
    sqliteWall.push_back(q.wallMs);
    sqliteIn.push_back(std::atof(Value(q.out, "ms").c_str()));
    openVsRead.push_back(o.wallMs / r.wallMs);
    sqliteVsOpen.push_back(q.wallMs / o.wallMs);
  }
  std::vector<double> durable, dd, saveVsDd;
  {
    TDunorCursor t;
    std::string err;
    int ioError = 0;
    if (!t.ReadTableFile(readFile, err, ioError)) throw std::runtime_error("the saved file does not read: " + err);
    const std::string saved = dir + "/bench_save.d", copied = dir + "/bench_dd.d";
    const std::string bytes = std::to_string(std::filesystem::file_size(readFile));
    for (int round = 0; round < kRounds; ++round) {
      const auto t0 = Clock::now();
      if (!t.SaveToFile(saved, 0, false, "", err)) throw std::runtime_error("save failed: " + err);
      durable.push_back(Ms(t0, Clock::now()));
      // dd's own work: the same bytes (from the page cache) into a file of
      // the same folder, flushed before it ends.
      dd.push_back(Spawn({"dd", "if=" + readFile, "of=" + copied, "bs=1M", "conv=fsync", "status=none"}).wallMs);
      saveVsDd.push_back(durable.back() / dd.back());
    }
    if (std::filesystem::file_size(saved) != std::filesystem::file_size(copied))
      throw std::runtime_error("the save and dd wrote other sizes");
    for (const std::string& f : {saved, copied, readFile, readDb}) std::filesystem::remove(f);
  }

  std::printf("order lines: %d (read back %d; SQLite %zu)\n\n", n, records, sq.rows);
  std::printf("Side by side, in turns (medians of %d; ratios are the medians of each turn's ratio):\n\n", kRounds);
  std::printf("| figure | table file | yardstick | ratio |\n|---|---|---|---|\n");
  std::printf(
      "| open, a whole process (read and parse into memory) | %.0f ms (%.0f in the process) | read() into one "
      "buffer: %.0f ms | %.2fx the read() |\n",
      Median(openWall), Median(openIn), Median(readWall), Median(openVsRead));
  std::printf(
      "| (the same file read() through one buffer of 256 KiB: the floor under any reading of it) | | %.0f ms "
      "| |\n",
      Median(piecesWall));
  std::printf(
      "| open, against SQLite reading every row back | %.0f ms | SQLite: %.0f ms (%.0f in the process) | %.1fx "
      "faster |\n",
      Median(openWall), Median(sqliteWall), Median(sqliteIn), Median(sqliteVsOpen));
  std::printf("| peak memory of the opening process | %.1f MB | the file: %.1f MB | %.2fx the file |\n",
              Median(peakKb) * 1024 / 1e6, fileSize / 1e6, Median(peakKb) * 1024 / static_cast<double>(fileSize));
  std::printf(
      "| durable save (image, write, flush, rename, folder flush) | %.0f ms | dd conv=fsync of as many bytes "
      "into the same folder: %.0f ms | %.2fx dd |\n\n",
      Median(durable), Median(dd), Median(saveVsDd));
  std::printf("| figure | table file | SQLite | ratio |\n|---|---|---|---|\n");
  std::printf("| file size | %.1f MB | %.1f MB | |\n", fileSize / 1e6, sq.fileSize / 1e6);
  std::printf("| save (image, write, flush, rename) | %.0f ms | %.0f ms | %.1fx faster |\n", saveMs, sq.writeMs,
              sq.writeMs / saveMs);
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
