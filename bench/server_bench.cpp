// The hall on a MariaDB server against table files, the same work on both:
// open the journal of N order lines (oper), append 2,000 lines as one save,
// one line's save into zal (p50 and p95 over 1,000), and the "did anything
// change" check. The server is one of the benchmark's own, on its socket
// (mariadb-server-core), as a station on the machine of the server sees it.
//
//   server_bench [N=1000000]
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "DunorMariaDb.h"
#include "DunorTbl.h"
#include "mariadb_server.h"
#include "rtl/cp1251.h"
#include "schema.h"
#include "table/DunorCursor.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// A table of the order lines' fields with `n` lines.
void MakeLines(TDunorCursor& t, int n, uint32_t seed) {
  std::vector<TDunorField> fields;
  for (const schema::FieldSpec& f : schema::FindTable(schema::file::kOper)->fields) {
    TDunorField d;
    d.FieldName = f.name;
    d.FieldType = f.type;
    d.Size = f.size;
    fields.push_back(d);
  }
  t.DefineFields(fields);
  std::mt19937 rng(seed);
  const std::string waiter = rtl::Utf8ToAnsi("Анна"), dish = rtl::Utf8ToAnsi("Блюдо дня номер "),
                    kind = rtl::Utf8ToAnsi("КУХНЯ");
  dunor::RecordBuffer b = t.AllocRecordBuffer();
  std::string error;
  for (int i = 0; i < n; ++i) {
    // Each line gets a day from 739000 to 739899, a table from 1 to 17, a dish from 1 to 200 and a
    // quantity from 1 to 5; the price is 0.00 to 499.99 in cents, so kol 3 at 120.50 gives summ
    // 361.5.
    const int32_t date = 739000 + static_cast<int32_t>(rng() % 900), stol = static_cast<int32_t>(rng() % 17 + 1),
                  bid = static_cast<int32_t>(rng() % 200 + 1), kol = static_cast<int32_t>(rng() % 5 + 1);
    const double price = static_cast<double>(rng() % 50000) / 100.0, summ = kol * price;
    // One buffer serves every line: what the previous line left in it is freed before its bytes
    // are zeroed, so no value carries over.
    t.FreeValues(b.Data());
    std::memset(b.Data(), 0, static_cast<size_t>(t.RecordSize()));
    // Fields are written by position, so this code depends on the schema listing oper's fields as
    // date, time, table, waiter, dish id, name, quantity, price, sum, kind.
    std::memcpy(b.Data() + t.Fields(0)->Offset, &date, 4);
    t.SetString(b.Data(), *t.Fields(1), "12:" + std::to_string(10 + i % 50) + ":00");
    std::memcpy(b.Data() + t.Fields(2)->Offset, &stol, 4);
    t.SetString(b.Data(), *t.Fields(3), waiter);
    std::memcpy(b.Data() + t.Fields(4)->Offset, &bid, 4);
    t.SetString(b.Data(), *t.Fields(5), dish + std::to_string(bid));
    std::memcpy(b.Data() + t.Fields(6)->Offset, &kol, 4);
    std::memcpy(b.Data() + t.Fields(7)->Offset, &price, 8);
    std::memcpy(b.Data() + t.Fields(8)->Offset, &summ, 8);
    t.SetString(b.Data(), *t.Fields(9), kind);
    // The first failing post throws with its error text, and the table is committed only after all
    // n lines are posted.
    if (!t.PostRecord(b.Data(), nullptr, error)) throw std::runtime_error(error);
  }
  t.CommitAll();
}

// Only table, name, quantity and price are set, so the other fields keep whatever Append gives
// them; i = 20 lands on table 4.
void AppendLine(TDunorTable& t, int i) {
  t.Append();
  t.FieldByName(schema::field::kStol)->SetAsInteger(1 + i % 17);
  t.FieldByName(schema::field::kBname)->SetAsString("Чай номер " + std::to_string(i));
  t.FieldByName(schema::field::kKol)->SetAsInteger(1);
  t.FieldByName(schema::field::kPrice)->SetAsFloat(45.5);
  t.Post();
}

// Both sides open the same two tables by the same names, one on the server's database through its
// socket and one on the folder of files, so every step below runs on both unchanged.
struct Side {
  TDunorDatabase db;
  TDunorTable oper{"tOper"}, zal{"tZal"};
  bool server;
  Side(bool onServer, const std::string& folder, const std::string& socket, const std::string& database)
      : server(onServer) {
    if (onServer) {
      db.SetDriverName(vdnMySQL);
      db.Params() = {"Server=" + socket, "DatabaseName=" + database, "UserName=root", "Password="};
    } else {
      db.SetDatabasePath(folder);
    }
    oper.SetDatabase(&db);
    zal.SetDatabase(&db);
    oper.SetTableName(schema::file::kOper);
    zal.SetTableName(schema::file::kZal);
  }
  // A server table sends its pending changes, while a file table writes its whole file again,
  // which is what the timings compare.
  void Save(TDunorTable& t) {
    if (server)
      t.FlushChanges();
    else
      t.SaveToFile(t.FullTableName());
  }
};

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  // The rank is rounded down: with 1,000 timings, p 0.95 picks index 949 (0.95 × 999 = 949.05) and
  // p 0.5 picks index 499.
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  MariaDbServer server;
  const std::string folder = server.Dir() + "/cafe/";
  fs::create_directories(folder);
  // The same generated lines (seed 1 for oper, seed 2 for zal) are saved as the files and loaded
  // into the hall, so both sides start from identical tables.
  TDunorCursor oper, zal;
  MakeLines(oper, n, 1);
  MakeLines(zal, 20, 2);
  std::string error;
  for (auto [t, name] : {std::pair{&oper, schema::file::kOper}, {&zal, schema::file::kZal}})
    if (!t->SaveToFile(folder + name, 0, false, "", error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
  const std::string database = server.NewDatabaseName();
  dunor::UseMariaDbHalls();
  {
    // The store lives only for the hall's creation inside this block; each side later reaches the
    // database through its own TDunorDatabase.
    std::shared_ptr<dunor::HallStore> store = dunor::MakeMariaDbHallStore(server.Config(database));
    dunor::HallContent content;
    content.tables = {{"oper", &oper}, {"zal", &zal}};
    const auto t0 = Clock::now();
    if (!store->CreateHall(content, error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    std::printf("hall-init of %d lines: %.0f ms\n", n, Ms(t0, Clock::now()));
  }
  std::printf("%-44s %14s %14s\n", "", "table files", "server");
  Side files(false, folder, "", ""), hall(true, folder, server.Socket(), database);
  double open[2], append[2], p50[2], p95[2], check[2];
  int counts[2][2];
  // s 0 is the files and s 1 the server; the line counts before and after the append are kept for
  // the comparison at the end.
  for (int s = 0; s < 2; ++s) {
    Side& side = s ? hall : files;
    auto t0 = Clock::now();
    side.oper.Open();
    open[s] = Ms(t0, Clock::now());
    counts[s][0] = side.oper.RecordCount();
    for (int i = 0; i < 2000; ++i) AppendLine(side.oper, i);
    t0 = Clock::now();
    side.Save(side.oper);
    append[s] = Ms(t0, Clock::now());
    counts[s][1] = side.oper.RecordCount();
    side.zal.Open();
    std::vector<double> one;
    // Each of the 1,000 lines is saved on its own, and only the save is timed, not AppendLine.
    for (int i = 0; i < 1000; ++i) {
      AppendLine(side.zal, i);
      t0 = Clock::now();
      side.Save(side.zal);
      one.push_back(Ms(t0, Clock::now()));
    }
    p50[s] = Percentile(one, 0.5);
    p95[s] = Percentile(one, 0.95);
    // The cheap check: the hall's revision, or the file's identity.
    const int kChecks = 10000;
    // Only the server side uses the store: it asks for the hall's revision, while the file side
    // stats zal's file and adds its modification time's nanoseconds.
    std::shared_ptr<dunor::HallStore> store = side.db.Store(error);
    t0 = Clock::now();
    uint64_t sum = 0;
    for (int i = 0; i < kChecks; ++i) {
      if (s) {
        uint64_t revision = 0;
        store->Revision(revision, error);
        sum += revision;
      } else {
        struct stat st {};
        ::stat((folder + schema::file::kZal).c_str(), &st);
        sum += static_cast<uint64_t>(st.st_mtim.tv_nsec);
      }
    }
    // The loop's milliseconds become microseconds per check: × 1000 / 10,000.
    check[s] = Ms(t0, Clock::now()) * 1000 / kChecks;
    // A sum of zero means every check returned a zero revision or zero nanoseconds.
    if (sum == 0) std::printf("(no change seen)\n");
  }
  // Both sides must end with the same counts for oper before and after the append and for zal;
  // otherwise no figures are printed and the exit code is 1.
  if (counts[0][0] != counts[1][0] || counts[0][1] != counts[1][1] ||
      files.zal.RecordCount() != hall.zal.RecordCount()) {
    std::fprintf(stderr, "the two sides differ: %d/%d lines, then %d/%d\n", counts[0][0], counts[1][0], counts[0][1],
                 counts[1][1]);
    return 1;
  }
  std::printf("%-44s %11.0f ms %11.0f ms\n", ("open oper (" + std::to_string(n) + " lines)").c_str(), open[0], open[1]);
  std::printf("%-44s %11.1f ms %11.1f ms\n", "append 2,000 lines to oper, one save", append[0], append[1]);
  std::printf("%-44s %11.2f ms %11.2f ms\n", "one line's save into zal, p50", p50[0], p50[1]);
  std::printf("%-44s %11.2f ms %11.2f ms\n", "one line's save into zal, p95", p95[0], p95[1]);
  std::printf("%-44s %11.1f us %11.1f us\n", "did anything change (file stat / revision)", check[0], check[1]);
  return 0;
}
