/*
 * Tests RunHandler, which runs a body, reports an escaping exception as an error box and returns
 * false, and runs the registered ScopedHandlerCleanup callbacks after that report. init installs a
 * RecordingDialogService through ScopedDialogService, so the tests read the dialogs back instead
 * of seeing windows. Later tests throw from clicked slots, timer slots and modal windows, and
 * expect the error to be shown and the program to go on. The last test drops the recorder so a
 * real QMessageBox appears. main sets the program title "garc" that every title check compares.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "DunorTbl.h"
#include "dialog_service.h"
#include "garc_application.h"
#include "handler.h"
#include "recording_dialogs.h"

namespace {

// A dataset-style error, to show that derived exceptions are caught too.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

class HandlerTest : public QObject {
  Q_OBJECT

 private slots:
  // Clearing comes before installing so that Shown() starts empty in every test slot. A new
  // ScopedDialogService is made for each test.
  void init() {
    rec_.Clear();
    use_ = std::make_unique<ScopedDialogService>(rec_);
  }
  // Destroying the scoped service uninstalls the recorder. The pointer is already null when a test
  // has reset it itself, and reset on a null unique_ptr does nothing.
  void cleanup() { use_.reset(); }

  void FinishedBodyShowsNothing() {
    int ran = 0;
    QVERIFY(RunHandler([&] { ++ran; }));
    QCOMPARE(ran, 1);
    QVERIFY(rec_.Shown().empty());
  }

  // EAbort counts as a failure, so the result is false, but no dialog is recorded. The registered
  // cleanup still runs exactly once.
  void ASilentAbortShowsNothingButStillCleansUp() {
    int cleaned = 0;
    ScopedHandlerCleanup cleanup([&] { ++cleaned; });
    QVERIFY(!RunHandler([] { throw EAbort(); }));
    QVERIFY(rec_.Shown().empty());
    QCOMPARE(cleaned, 1);
  }

  // Each case checks that exactly one Error dialog is shown with the exception's text, read as
  // UTF-8. The cases cover a derived runtime_error with Cyrillic text and a logic_error, not only
  // runtime_error itself.
  void ThrownErrorShowsTheErrorBoxWithItsUtf8Text() {
    struct Case {
      const char* name;
      std::function<void()> body;
      const char* text;
    };
    const Case cases[] = {
        {"runtime_error", [] { throw std::runtime_error("tZal: Field 'kol' must have a value"); },
         "tZal: Field 'kol' must have a value"},
        {"derived", [] { throw DatabaseError("Нет такого файла: zal.d"); }, "Нет такого файла: zal.d"},
        {"logic_error", [] { throw std::out_of_range("Index out of range"); }, "Index out of range"},
    };
    for (const Case& c : cases) {
      // Cleared for each case, so the size-1 check counts only that case's dialog.
      rec_.Clear();
      QVERIFY2(!RunHandler(c.body), c.name);
      QCOMPARE(rec_.Shown().size(), size_t{1});
      QCOMPARE(rec_.Shown()[0].kind, DialogKind::Error);
      QCOMPARE(rec_.Shown()[0].text, QString::fromUtf8(c.text));
      QCOMPARE(rec_.Shown()[0].title, QStringLiteral("garc"));
    }
  }

  // The first cleanup logs how many dialogs exist at the moment it runs. "first after 1" proves
  // the box came before the cleanups, and the log order shows they run in registration order.
  // After a body that succeeds, no cleanup runs.
  void CleanupsRunAfterTheErrorIsShownInOrder() {
    std::vector<std::string> log;
    ScopedHandlerCleanup first([&] { log.push_back("first after " + std::to_string(rec_.Shown().size())); });
    ScopedHandlerCleanup second([&] { log.push_back("second"); });
    QVERIFY(!RunHandler([] { throw std::runtime_error("x"); }));
    QCOMPARE(log, (std::vector<std::string>{"first after 1", "second"}));
    log.clear();
    QVERIFY(RunHandler([] {}));
    QVERIFY(log.empty());
  }

  void RemovedCleanupNoLongerRuns() {
    int runs = 0;
    {
      // The destructor at the end of this block unregisters the callback, so only the first
      // failing run counts it.
      ScopedHandlerCleanup c([&] { ++runs; });
      RunHandler([] { throw std::runtime_error("one"); });
    }
    RunHandler([] { throw std::runtime_error("two"); });
    QCOMPARE(runs, 1);
  }

  void ACleanupRemovedByAnEarlierOneDoesNotRun() {
    // A window whose cleanup closes another window: the other one's cleanup
    // goes with it and must not run on what is left of it.
    struct Window {
      explicit Window(std::vector<std::string>& log, const char* name)
          : cleanup([&log, name] { log.push_back(name); }) {}
      ScopedHandlerCleanup cleanup;
    };
    std::vector<std::string> log;
    std::unique_ptr<Window> second;
    // This callback destroys `second`, which unregisters its cleanup while the list is being run.
    // The expected log skips "second" but still reaches "third".
    ScopedHandlerCleanup first([&] {
      log.push_back("first");
      second.reset();
    });
    second = std::make_unique<Window>(log, "second");
    Window third(log, "third");
    QVERIFY(!RunHandler([] { throw std::runtime_error("x"); }));
    QCOMPARE(log, (std::vector<std::string>{"first", "third"}));
  }

  // The expected dialogs are two Error boxes: the body's error, then the cleanup's own exception.
  // Cleanups after the throwing one still run, and one cleanup that unregisters itself during the
  // run is tolerated.
  void ThrowingCleanupIsReportedAndTheOthersStillRun() {
    bool laterRan = false;
    std::unique_ptr<ScopedHandlerCleanup> selfRemoving;
    ScopedHandlerCleanup bad([] { throw std::runtime_error("cleanup failed"); });
    // A cleanup that unregisters itself while the list is being run.
    selfRemoving = std::make_unique<ScopedHandlerCleanup>([&] { selfRemoving.reset(); });
    ScopedHandlerCleanup later([&] { laterRan = true; });
    RunHandler([] { throw std::runtime_error("body failed"); });
    QCOMPARE(rec_.Texts(DialogKind::Error),
             (QStringList{QStringLiteral("body failed"), QStringLiteral("cleanup failed")}));
    QVERIFY(laterRan);
    QVERIFY(!selfRemoving);
  }

  void ExceptionFromAClickedSlotShowsTheErrorBoxAndTheProgramGoesOn() {
    QPushButton button(QStringLiteral("Внести"));
    int clicks = 0;
    // The throw leaves the slot inside Qt's signal delivery. The test expects the application to
    // catch it, show it, and run the registered cleanups.
    connect(&button, &QPushButton::clicked, [&] {
      ++clicks;
      throw std::runtime_error("Error saving record: disk full");
    });
    bool cleaned = false;
    ScopedHandlerCleanup cancel([&] { cleaned = true; });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QCOMPARE(rec_.Texts(DialogKind::Error), QStringList{QStringLiteral("Error saving record: disk full")});
    QVERIFY(cleaned);
    // The button still works afterwards.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(rec_.Texts(DialogKind::Error).size(), 2);
  }

  void ExceptionFromATimerSlotIsCaughtInTheEventLoop() {
    bool after = false;
    // The 0 ms timer throws first. The 5 ms timer runs afterwards, and QTRY_VERIFY spins the event
    // loop until it has set `after`.
    QTimer::singleShot(0, [] { throw DatabaseError("tMenu: Cannot open"); });
    QTimer::singleShot(5, [&] { after = true; });
    QTRY_VERIFY(after);
    QCOMPARE(rec_.Texts(DialogKind::Error), QStringList{QStringLiteral("tMenu: Cannot open")});
  }

  void ExceptionInsideAModalWindowKeepsTheWindowOpen() {
    QDialog dialog;
    auto* store = new QPushButton(QStringLiteral("Внести"), &dialog);
    connect(store, &QPushButton::clicked, &dialog, [] { throw std::runtime_error("tCat: Field 'name' not found"); });
    bool openAfterError = false;
    // Using the dialog as the timer's context makes the timer fire inside exec()'s own loop.
    // Visibility is read right after the throwing click, then reject() ends exec with Rejected.
    QTimer::singleShot(0, &dialog, [&] {
      QTest::mouseClick(store, Qt::LeftButton);
      openAfterError = dialog.isVisible();
      dialog.reject();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(openAfterError);
    QCOMPARE(rec_.Texts(DialogKind::Error), QStringList{QStringLiteral("tCat: Field 'name' not found")});
  }

  void RealErrorBoxShowsAnEscapedException() {
    // Without the recorder the default Qt service shows a real message box, which opens its own
    // modal loop.
    use_.reset();  // the Qt dialog service
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [] { throw std::runtime_error("Ошибка записи: zal.d"); });
    // Both timers are 0 ms. The first throws and opens the error box. This second one fires inside
    // that box's event loop and reads the box through activeModalWidget.
    QTimer::singleShot(0, [&] {
      // Runs inside the error box's own event loop.
      QPointer<QWidget> w = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        box->accept();
      }
    });
    QTRY_VERIFY(!text.isEmpty());
    QCOMPARE(text, QStringLiteral("Ошибка записи: zal.d"));
    QCOMPARE(title, QStringLiteral("garc"));
    QCOMPARE(icon, QMessageBox::Critical);
    // Waits until the accepted box has really gone, so no modal widget is left for later tests.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  }

 private:
  // rec_ is declared before use_, so use_ is destroyed first and never outlives the recorder it
  // installed.
  RecordingDialogService rec_;
  std::unique_ptr<ScopedDialogService> use_;
};

int main(int argc, char** argv) {
  // The application is built before the title is set and before the tests run. SetProgramTitle
  // supplies the "garc" expected in dialog titles.
  GarcApplication app(argc, argv);
  SetProgramTitle(QStringLiteral("garc"));
  app.setAttribute(Qt::AA_Use96Dpi, true);
  HandlerTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "handler_test.moc"
