// The back office over years of sales: a journal of N lines, 500 menu items
// and 2,000 ingredients, against the same cafe with an empty journal.
// Start-up (six tables and the journal's header read, main window shown)
// and its peak memory, side by side; then, with the N lines, opening "Меню
// и калькуляции", the catalogue and the sales journal (read when first
// opened), "&Фильтр" over the whole journal, and the journal opened again.
//
//   office_bench [N=1000000] [DIR=/tmp/garc-office-bench]   makes the cafes, runs everything
//   office_bench start FOLDER                                one start, in a process of its own
//   office_bench windows FOLDER                              the windows, in one process
#include <QApplication>

#include "bench_cafe.h"
#include "children.h"
#include "rtl/datetime.h"
#include "uCat.h"
#include "uMain.h"
#include "uMenu.h"
#include "uOper.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

// Makes, shows and paints a window; the milliseconds until it is on screen.
template <class Window>
double Open(TfMain& main, std::unique_ptr<Window>& window) {
  const auto t0 = Clock::now();
  window = std::make_unique<Window>(main);
  window->show();
  QApplication::processEvents();
  return Ms(t0, Clock::now());
}

int Windows(const char* folder, int argc, char** argv) {
  fs::current_path(folder);
  QApplication app(argc, argv);
  TfMain main;
  main.show();
  QApplication::processEvents();
  std::unique_ptr<TfMenu> menu;
  std::unique_ptr<TfCat> cat;
  std::unique_ptr<TfOper> oper;
  const double menuMs = Open(main, menu);
  menu.reset();
  const double catMs = Open(main, cat);
  cat.reset();
  const double operMs = Open(main, oper);
  const int lines = main.tOper.RecordCount();
  // A week in the middle of the journal, from 10:00 on its first day.
  Child<TDateEdit>(oper.get(), "eDateFrom")->SetDayNumber(rtl::EncodeDate(2023, 1, 1) + 400);
  Child<TSpinEdit>(oper.get(), "eHFrom")->setValue(10);
  Child<TDateEdit>(oper.get(), "eDateTo")->SetDayNumber(rtl::EncodeDate(2023, 1, 1) + 406);
  Child<TSpinEdit>(oper.get(), "eHTo")->setValue(18);
  const auto f0 = Clock::now();
  oper->Button1Click();
  QApplication::processEvents();
  const double filterMs = Ms(f0, Clock::now());
  const int shown = main.tOper.RecordCount();
  oper.reset();
  const double againMs = Open(main, oper);
  std::printf("menu_ms=%.1f catalogue_ms=%.1f journal_ms=%.1f filter_ms=%.1f again_ms=%.1f shown=%d of %d\n", menuMs,
              catMs, operMs, filterMs, againMs, shown, lines);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  if (argc >= 3 && std::strcmp(argv[1], "start") == 0) return MeasureStart<TfMain>(argv[2], argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "windows") == 0) return Windows(argv[2], argc, argv);

  const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/garc-office-bench");
  const fs::path full = dir / "full", empty = dir / "empty";
  std::printf("making two cafes: %d menu items, 2000 ingredients, journals of %d lines and of none\n", kMenuItems, n);
  MakeCafe(full, n, 2000);
  MakeCafe(empty, 0, 2000);
  std::printf("oper.d: %.1f MB\n", static_cast<double>(fs::file_size(full / schema::file::kOper)) / 1e6);
  // The starts take turns, so that the machine's drift touches both alike.
  std::vector<double> ms[2], peak[2], msRatio, peakRatio;
  for (int i = 0; i < 9; ++i) {
    for (int k = 0; k < 2; ++k) {
      const std::string out = RunSelf(argv[0], {"start", (k == 0 ? empty : full).string()});
      ms[k].push_back(Field(out, "start_ms"));
      peak[k].push_back(Field(out, "peak_kb"));
    }
    msRatio.push_back(ms[1].back() / ms[0].back());
    peakRatio.push_back(peak[1].back() / peak[0].back());
  }
  for (int k = 0; k < 2; ++k)
    std::printf("start, journal of %d lines: %.0f ms (median of 9), peak memory %.1f MB\n", k == 0 ? 0 : n,
                Median(ms[k]), Median(peak[k]) / 1024);
  std::printf("start with %d lines / with none: time %.2fx, peak memory %.2fx (medians of the 9 pairs' ratios)\n", n,
              Median(msRatio), Median(peakRatio));
  for (int i = 0; i < 3; ++i) std::printf("%s", RunSelf(argv[0], {"windows", full.string()}).c_str());
  return 0;
}
