// The back office over years of sales: a journal of N lines, 500 menu items
// and 2,000 ingredients. Start-up (all seven tables open, main window
// shown) and memory, opening "Меню и калькуляции", the catalogue and the
// sales journal, and "&Фильтр" over the whole journal.
//
//   office_bench [N=1000000] [DIR=/tmp/garc-office-bench]   makes the cafe, runs everything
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
  // A week in the middle of the journal, from 10:00 on its first day.
  Child<TDateEdit>(oper.get(), "eDateFrom")->SetDayNumber(rtl::EncodeDate(2023, 1, 1) + 400);
  Child<TSpinEdit>(oper.get(), "eHFrom")->setValue(10);
  Child<TDateEdit>(oper.get(), "eDateTo")->SetDayNumber(rtl::EncodeDate(2023, 1, 1) + 406);
  Child<TSpinEdit>(oper.get(), "eHTo")->setValue(18);
  const auto f0 = Clock::now();
  oper->Button1Click();
  QApplication::processEvents();
  const double filterMs = Ms(f0, Clock::now());
  std::printf("menu_ms=%.1f catalogue_ms=%.1f journal_ms=%.1f filter_ms=%.1f shown=%d of %d\n", menuMs, catMs, operMs,
              filterMs, main.tOper.RecordCount(), main.tOper.Cursor()->RecordCount());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  if (argc >= 3 && std::strcmp(argv[1], "start") == 0) return MeasureStart<TfMain>(argv[2], argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "windows") == 0) return Windows(argv[2], argc, argv);

  const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/garc-office-bench");
  std::printf("making a cafe: %d menu items, 2000 ingredients, a journal of %d lines\n", kMenuItems, n);
  MakeCafe(dir, n, 2000);
  std::vector<double> ms, peak;
  for (int i = 0; i < 5; ++i) {
    const std::string out = RunSelf(argv[0], {"start", dir.string()});
    ms.push_back(Field(out, "start_ms"));
    peak.push_back(Field(out, "peak_kb"));
  }
  std::printf("start: %.0f ms (median of 5), peak memory %.1f MB\n", Median(ms), Median(peak) / 1024);
  for (int i = 0; i < 3; ++i) std::printf("%s", RunSelf(argv[0], {"windows", dir.string()}).c_str());
  return 0;
}
