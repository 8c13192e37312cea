// Sales reports over years of sales: a journal of N lines (1,000 a day, one
// shift a day). Each grouping over the whole journal and over a week, as the
// back office computes it from the table it holds and as `dunor report`
// does from the file; and "Отчеты о продажах" made and shown.
//
//   report_bench [N=1000000] [DIR=/tmp/garc-report-bench]
#include <QApplication>
#include <functional>

#include "bench_cafe.h"
#include "rtl/datetime.h"
#include "sales_export.h"
#include "sales_report.h"
#include "uMain.h"
#include "uSalesReport.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

// The best and the median of `runs` timings of `work`.
std::pair<double, double> Time(int runs, const std::function<void()>& work) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    work();
    ms.push_back(Ms(t0, Clock::now()));
  }
  return {*std::min_element(ms.begin(), ms.end()), Median(ms)};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/garc-report-bench");
  std::printf("making a cafe with a journal of %d lines\n", n);
  MakeCafe(dir, n);
  fs::current_path(dir);
  QApplication app(argc, argv);

  TDunorTable journal("tOper");
  journal.SetTableName(schema::file::kOper);
  journal.Open();
  const int32_t first = rtl::EncodeDate(2023, 1, 1);
  // A week in the middle of the journal, from 10:00 on its first day to 18:00 on its last.
  office::Period week;
  week.fromDay = first + n / 2000;
  week.toDay = week.fromDay + 6;
  week.fromMs = office::TimeOfDay(10, 0, 0);
  week.toMs = office::TimeOfDay(18, 0, 0);
  std::printf("%-10s %28s %28s\n", "grouping", "whole journal: best / median", "a week: best / median");
  for (sales::Grouping by : sales::Groupings()) {
    sales::Report all, part;
    const auto whole = Time(5, [&] { all = sales::BuildReport(*journal.Cursor(), by, sales::WholeJournal()); });
    const auto days = Time(5, [&] { part = sales::BuildReport(*journal.Cursor(), by, week); });
    // Every line counted once (the demo's three shifts are in the journal too).
    if (all.total.lines != journal.RecordCount())
      std::printf("!! %s: %lld lines of %d\n", sales::Keyword(by), static_cast<long long>(all.total.lines),
                  journal.RecordCount());
    std::printf("%-10s %13.1f / %6.1f ms (%4zu groups) %11.1f / %6.1f ms (%3zu groups, %lld lines)\n",
                sales::Keyword(by), whole.first, whole.second, all.rows.size(), days.first, days.second,
                part.rows.size(), static_cast<long long>(part.total.lines));
  }

  // What `dunor report DIR --by waiter` does: read the file, then report.
  std::vector<double> reads;
  const auto tool = Time(3, [&] {
    const auto t0 = Clock::now();
    TDunorCursor t;
    rtl::TMemoryStream s;
    std::string error;
    if (!s.LoadFromFile(schema::file::kOper) || !t.ReadTable(s, error)) std::printf("!! %s\n", error.c_str());
    reads.push_back(Ms(t0, Clock::now()));
    const std::string text = sales::TextTable(sales::BuildReport(t, sales::Grouping::kWaiter, sales::WholeJournal()),
                                              sales::PeriodText(sales::WholeJournal()));
    if (text.empty()) std::printf("!! no table\n");
  });
  std::printf("dunor report --by waiter: best %.1f ms, median %.1f ms (of which reading %s: median %.1f ms)\n",
              tool.first, tool.second, schema::file::kOper, Median(reads));

  TfMain main;
  main.show();
  QApplication::processEvents();
  const auto window = Time(5, [&] {
    TfSalesReport w(main, sales::WholeJournal());
    w.show();
    QApplication::processEvents();
  });
  std::printf("\"Отчеты о продажах\" made and shown over the whole journal: best %.1f ms, median %.1f ms\n",
              window.first, window.second);
  return 0;
}
