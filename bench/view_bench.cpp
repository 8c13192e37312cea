// What a grid over a long journal asks of the dataset's view: finding the
// row of a bookmark, checking a bookmark, and deleting lines.
//
//   view_bench [N=1000000] [DELETES=10000] [GOTOS=100000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "DunorTbl.h"
#include "table/slot_access.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The image of a table of n lines: id (Integer), name (SmallStr of 20).
rtl::TMemoryStream MakeImage(int n) {
  TDunorCursor t;
  TDunorField id, name;
  id.FieldName = "id";
  id.FieldType = dtInteger;
  name.FieldName = "name";
  name.FieldType = dtSmallStr;
  name.Size = 20;
  t.DefineFields({id, name});
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  std::string err;
  for (int i = 1; i <= n; ++i) {
    dunor::Store<int32_t>(buf.Data() + t.Fields(0)->Offset, i);
    t.SetString(buf.Data(), *t.Fields(1), "line " + std::to_string(i));
    if (!t.PostRecord(buf.Data(), nullptr, err)) throw std::runtime_error(err);
  }
  rtl::TMemoryStream image;
  if (t.WriteTable(image, err) < 0) throw std::runtime_error(err);
  image.SetPosition(0);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int deletes = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int gotos = argc > 3 ? std::atoi(argv[3]) : 100000;
  if (n < 2 || deletes < 0 || deletes >= n || gotos < 0) {
    std::fprintf(stderr, "usage: view_bench [N] [DELETES < N] [GOTOS]\n");
    return 2;
  }
  rtl::TMemoryStream image = MakeImage(n);
  TDunorTable t;
  t.SetLoadMode(lmStream);
  t.LoadingStream = &image;
  t.Open();

  // Bookmarks of lines spread over the whole view, visited in random order.
  std::mt19937 rng(7);
  std::vector<TBookmark> marks;
  for (int i = 0; i < 1000; ++i) {
    t.SetRecNo(static_cast<int>(rng() % static_cast<unsigned>(n)) + 1);
    marks.push_back(t.GetBookmark());
  }
  long long sum = 0;
  auto gotoMs = [&] {
    auto t0 = Clock::now();
    for (int i = 0; i < gotos; ++i) {
      t.GotoBookmark(marks[static_cast<size_t>(rng() % marks.size())]);
      sum += t.RecNo();
    }
    return Ms(t0, Clock::now());
  };
  const double gotoBefore = gotoMs();
  auto t1 = Clock::now();
  for (int i = 0; i < gotos; ++i) sum += t.BookmarkValid(marks[static_cast<size_t>(rng() % marks.size())]);
  const double validMs = Ms(t1, Clock::now());

  // Lines spread evenly over the view, so each delete works in the middle.
  const int step = (n - deletes) / std::max(deletes, 1) + 1;
  auto t2 = Clock::now();
  for (int k = 0; k < deletes; ++k) {
    t.SetRecNo(1 + k * (step - 1));
    t.Delete();
  }
  const double deleteMs = Ms(t2, Clock::now());
  const double gotoAfter = gotoMs();
  if (t.RecordCount() != n - deletes || sum == 0) {
    std::fprintf(stderr, "view_bench: %d lines left, expected %d\n", t.RecordCount(), n - deletes);
    return 1;
  }
  auto each = [](double ms, int count) { return count ? ms * 1000.0 / count : 0.0; };
  std::printf("| view of %d lines | total | each |\n|---|---|---|\n", n);
  std::printf("| %d GotoBookmark | %.1f ms | %.2f us |\n", gotos, gotoBefore, each(gotoBefore, gotos));
  std::printf("| %d BookmarkValid | %.1f ms | %.2f us |\n", gotos, validMs, each(validMs, gotos));
  std::printf("| delete %d lines spread over the view | %.1f ms | %.2f us |\n", deletes, deleteMs,
              each(deleteMs, deletes));
  std::printf("| %d GotoBookmark after the deletes | %.1f ms | %.2f us |\n", gotos, gotoAfter, each(gotoAfter, gotos));
  return 0;
}
