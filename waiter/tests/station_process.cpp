// A waiter station for tests that run several at once: the station as garc
// starts it (the same start, the hall through MariaDB's client library, the
// folder lock), in its own process and folder, driven through its real
// widgets by commands on its standard input, one line each, answered on its
// standard output, one line each ("ok ..." or "error ..."). Every question
// is answered "Да"; every message and error box is kept for `messages`.
// Printouts go to PDF files (no printer).
//
//   station_process FOLDER
//   > open 5 111           click table 5, sign in with code 111: the table window is open
//   > add Борщ 2           "Добавить", the dish found by its name, 2 portions, "Закрыть"
//   > lines                the table window's list: "Борщ 2;Хлеб 1"
//   > del Борщ             the line chosen and "Удалить"
//   > settle | ticket      "Расчет" | "Заказ кухня"
//   > close                the table window closed
//   > shift                "Операции" → "Закрыть смену"
//   > hall 5               the table's waiter and sum on the hall map: "Анна|360 р."
//   > status               the status bar's word on the server
//   > messages             what was shown since the last time, joined by " | "
//   > quit
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>

#include "children.h"
#include "db_grid.h"
#include "dialog_service.h"
#include "garc_application.h"
#include "keyboard.h"
#include "session_prompt.h"
#include "spin_edit.h"
#include "station.h"
#include "uCodeGarc.h"
#include "uStolDetal.h"
#include "uZakazDetal.h"

namespace {

// Says "Да" to every question and keeps every text shown.
class AnswerYes final : public DialogService {
 public:
  void Message(const QString& text) override { shown_ << text; }
  bool Confirm(const QString&) override { return true; }
  void Error(const QString&, const QString& text) override { shown_ << text; }
  bool AskPassword(std::string&) override { return false; }
  bool Empty() const { return shown_.isEmpty(); }
  QString Take() {
    const QString all = shown_.join(" | ");
    shown_.clear();
    return all;
  }

 private:
  QStringList shown_;
};

// One command: steps that each wait for their window, then the answer.
struct Step {
  std::function<bool()> ready;
  std::function<void()> act;
};

class Driver : public QObject {
 public:
  Driver(TfMain& main, AnswerYes& dialogs) : main_(main), dialogs_(dialogs) {
    ::fcntl(0, F_SETFL, ::fcntl(0, F_GETFL) | O_NONBLOCK);
    input_ = new QSocketNotifier(0, QSocketNotifier::Read, this);
    connect(input_, &QSocketNotifier::activated, this, [this] { Read(); });
    tick_.setInterval(10);
    connect(&tick_, &QTimer::timeout, this, [this] { Advance(); });
    tick_.start();
  }

 private:
  static QWidget* Modal() { return QApplication::activeModalWidget(); }
  template <class W>
  static W* Active() {
    return qobject_cast<W*>(Modal());
  }
  static void Later(std::function<void()> act) { QTimer::singleShot(0, std::move(act)); }

  void Read() {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(0, buf, sizeof buf)) > 0) pending_.append(buf, static_cast<size_t>(n));
    if (n == 0) QApplication::exit(0);
    size_t at;
    while ((at = pending_.find('\n')) != std::string::npos) {
      commands_.push_back(QString::fromUtf8(pending_.substr(0, at)));
      pending_.erase(0, at + 1);
    }
  }

  // One line: a text's line breaks travel as "\n".
  void Reply(QString text) {
    std::fputs((text.replace('\n', QStringLiteral("\\n")).toStdString() + "\n").c_str(), stdout);
    std::fflush(stdout);
  }

  void Advance() {
    if (steps_.empty()) {
      if (commands_.empty()) return;
      const QString command = commands_.front();
      commands_.pop_front();
      Start(command.split(' ', Qt::SkipEmptyParts));
      deadline_ = QDeadlineTimer(20000);
      return;
    }
    if (deadline_.hasExpired()) {
      steps_.clear();
      Reply("error timed out; open: " + QString(Modal() ? Modal()->metaObject()->className() : "nothing"));
      return;
    }
    Step& step = steps_.front();
    if (!step.ready()) return;
    std::function<void()> act = std::move(step.act);
    steps_.pop_front();
    act();
  }

  // The answer once no step is left: `text` read at that moment.
  void Then(const std::function<bool()>& ready, std::function<void()> act) {
    steps_.push_back({ready, std::move(act)});
  }
  void Answer(std::function<QString()> text) {
    Then([] { return true; }, [this, text] { Reply("ok " + text()); });
  }

  QString TableLines() {
    auto* w = Active<TfStolDetal>();
    if (!w) return "(no table window)";
    TDBGrid* grid = Child<TDBGrid>(w, "RxDBGrid1");
    QStringList rows;
    for (int r = 0; r < grid->Model()->rowCount(); ++r)
      rows << grid->Model()->CellText(r, 0) + " " + grid->Model()->CellText(r, 1);
    return rows.join(';');
  }

  void Start(const QStringList& c) {
    const QString what = c.value(0);
    auto noModal = [] { return Modal() == nullptr; };
    auto tableWindow = [] { return Active<TfStolDetal>() != nullptr; };
    if (what == "open" && c.size() == 3) {
      const int number = c[1].toInt();
      const QString code = c[2];
      if (!main_.Panel(number)) return Reply("error no table " + c[1]);
      Then(noModal, [this, number] { Later([this, number] { main_.Panel(number)->click(); }); });
      Then([] { return Active<TfCodeGarc>() != nullptr; },
           [code] {
             QLineEdit* e = Child<QLineEdit>(Active<TfCodeGarc>(), "eCode");
             TypeText(e, code);
             Later([e] { QTest::keyClick(e, Qt::Key_Return); });
           });
      Then([] { return Active<TfCodeGarc>() == nullptr; }, [] {});
      Answer([this] { return Active<TfStolDetal>() ? QString("table") : "no table window: " + dialogs_.Take(); });
    } else if (what == "add" && c.size() == 3) {
      const QString search = c[1];
      const int kol = c[2].toInt();
      Then(tableWindow, [] { Later([] { Child<QToolButton>(Active<TfStolDetal>(), "sAdd")->click(); }); });
      Then([this] { return Active<TfZakazDetal>() != nullptr || (Active<TfStolDetal>() && !dialogs_.Empty()); },
           [this, search, kol] {
             auto* w = Active<TfZakazDetal>();
             if (!w) return;
             Child<QLineEdit>(w, "efName")->clear();
             TypeText(Child<QLineEdit>(w, "efName"), search);
             Child<TSpinEdit>(w, "eKol")->setValue(kol);
             Child<QPushButton>(w, "BitBtn1")->click();
             Later([w] { Child<QPushButton>(w, "BitBtn2")->click(); });
           });
      Then(tableWindow, [] {});
      Answer([this] { return dialogs_.Take(); });
    } else if (what == "del" && c.size() == 2) {
      const QString name = c[1];
      Then(tableWindow, [this, name] {
        auto* w = Active<TfStolDetal>();
        TDBGrid* grid = Child<TDBGrid>(w, "RxDBGrid1");
        for (int r = 0; r < grid->Model()->rowCount(); ++r)
          if (grid->Model()->CellText(r, 0) == name) main_.tZal.SetRecNo(r + 1);
        Later([w] { Child<QToolButton>(w, "sDel")->click(); });
      });
      Then(tableWindow, [] {});
      Answer([this] { return dialogs_.Take(); });
    } else if ((what == "settle" || what == "ticket") && c.size() == 1) {
      const char* button = what == "settle" ? "BitBtn1" : "BitBtn3";
      Then(tableWindow, [button] { Later([button] { Child<QPushButton>(Active<TfStolDetal>(), button)->click(); }); });
      Then(tableWindow, [] {});
      Answer([this] { return dialogs_.Take(); });
    } else if (what == "close" && c.size() == 1) {
      Then(tableWindow, [] { Later([] { Child<QPushButton>(Active<TfStolDetal>(), "BitBtn2")->click(); }); });
      Then(noModal, [] {});
      Answer([] { return QString(); });
    } else if (what == "shift" && c.size() == 1) {
      Then(noModal, [this] { Later([this] { Child<QAction>(&main_, "N2")->trigger(); }); });
      Then(noModal, [] {});
      Answer([this] { return dialogs_.Take(); });
    } else if (what == "lines") {
      Answer([this] { return TableLines(); });
    } else if (what == "hall" && c.size() == 2) {
      const int number = c[1].toInt();
      if (!main_.Panel(number)) return Reply("error no table " + c[1]);
      Answer([this, number] {
        return main_.NameLabel(number)->text() + "|" +
               main_.findChild<QLabel*>(QStringLiteral("Sum%1").arg(number))->text();
      });
    } else if (what == "status") {
      Answer([this] { return Child<QLabel>(&main_, "HallNote")->text().replace('\n', ' '); });
    } else if (what == "messages") {
      Answer([this] { return dialogs_.Take(); });
    } else if (what == "quit") {
      Then(noModal, [] { QApplication::exit(0); });
    } else {
      Reply("error unknown command: " + c.join(' '));
    }
  }

  TfMain& main_;
  AnswerYes& dialogs_;
  QSocketNotifier* input_ = nullptr;
  QTimer tick_;
  std::string pending_;
  std::deque<QString> commands_;
  std::deque<Step> steps_;
  QDeadlineTimer deadline_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || ::chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: station_process FOLDER\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // No printer: every printout is a PDF in print/.
  qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
  GarcApplication app(argc, argv);
  SetProgramTitle(StationSetup().title);
  AnswerYes dialogs;
  ScopedDialogService use(dialogs);
  InstallPasswordPrompt();
  dunor::UseMariaDbHalls(StationStoreOptions());
  InstanceLock lock(StationSetup().lockName, ".");
  std::unique_ptr<TfMain> window = StartStation(lock);
  if (!window) {
    std::printf("error %s\n", dialogs.Take().toStdString().c_str());
    return 1;
  }
  window->show();
  Driver driver(*window, dialogs);
  std::printf("ok started %s\n", dialogs.Take().toStdString().c_str());
  std::fflush(stdout);
  return app.exec();
}
