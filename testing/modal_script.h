// Drives a program's modal windows from a test. Each step names the kind of
// window it waits for and what to do with it; once such a window is the
// active modal window the step runs (inside that window's own event loop, so
// a step may open the next window). A step that does not meet its window
// within the time limit, or a modal window that no step expects, fails the
// script and closes the windows, so a test never hangs on an open dialog.
//
//   ModalScript script;
//   script.On<TfCodeGarc>([](TfCodeGarc* w) { w->eCode->setText("111"); QTest::keyClick(w->eCode, Qt::Key_Return); });
//   script.On<TfStolDetal>([](TfStolDetal* w) { w->BitBtn2->click(); });
//   QTest::mouseClick(window.Panel(12), Qt::LeftButton);   // returns when the windows are closed
//   QVERIFY2(script.Finished(), qPrintable(script.Failure()));
#pragma once

#include <deque>
#include <functional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class ModalScript {
 public:
  explicit ModalScript(int stepTimeoutMs = 10000) : timeoutMs_(stepTimeoutMs) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  ~ModalScript() { timer_.stop(); }
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  template <class W>
  ModalScript& On(std::function<void(W*)> action) {
    steps_.push_back({[](QWidget* w) { return qobject_cast<W*>(w) != nullptr; },
                      [action](QWidget* w) { action(qobject_cast<W*>(w)); }, W::staticMetaObject.className()});
    if (steps_.size() == 1) deadline_ = QDeadlineTimer(timeoutMs_);
    return *this;
  }

  // Every step ran and none timed out.
  bool Finished() const { return steps_.empty() && failure_.isEmpty(); }
  QString Failure() const {
    if (!failure_.isEmpty()) return failure_;
    if (!steps_.empty()) return QStringLiteral("window never shown: ") + steps_.front().name;
    return {};
  }

 private:
  struct Step {
    std::function<bool(QWidget*)> matches;
    std::function<void(QWidget*)> run;
    const char* name;
  };

  void Tick() {
    QWidget* top = QApplication::activeModalWidget();
    if (top && top->isVisible() && !handled_.contains(top)) {
      if (!steps_.empty() && steps_.front().matches(top)) {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        handled_.append(top);
        deadline_ = QDeadlineTimer(timeoutMs_);
        // Not from here: a step that opens the next window blocks in that
        // window's event loop, and a timer never fires while its own slot runs.
        QPointer<QWidget> window(top);
        QTimer::singleShot(0, [run = std::move(step.run), window] {
          if (window) run(window);
        });
        return;
      }
      Fail(QStringLiteral("unexpected window ") + top->metaObject()->className() + " \"" + top->windowTitle() + "\"");
      return;
    }
    if (!deadline_.hasExpired()) return;
    if (!steps_.empty()) Fail(QStringLiteral("timed out waiting for ") + steps_.front().name);
    // A step that failed half-way leaves its window open.
    else if (top)
      Fail(QStringLiteral("window left open: ") + top->metaObject()->className());
  }

  void Fail(const QString& why) {
    if (failure_.isEmpty()) failure_ = why;
    steps_.clear();
    // Close what is open, innermost first, so the test can go on to fail.
    while (QWidget* w = QApplication::activeModalWidget()) {
      if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
      else
        w->close();
      QApplication::processEvents();
      if (QApplication::activeModalWidget() == w) break;
    }
  }

  int timeoutMs_;
  QTimer timer_;
  std::deque<Step> steps_;
  QDeadlineTimer deadline_;
  QList<QPointer<QWidget>> handled_;
  QString failure_;
};
