/*
 * Polls the hall store's revision on a repeating timer without blocking the event loop. On each
 * tick a dunor::RevisionCheck starts if none is running. Step then drives it: it waits on the
 * check's socket with socket notifiers and a single-shot deadline, and passes each ready event, or
 * kTimeout, to Continue. When the check is done, Finish reads its result and emits Answered or
 * Failed. Tick is emitted on every interval, whether or not a check is running.
 */
#include "hall_poller.h"

HallPoller::HallPoller(dunor::HallStore& store, int intervalMs, QObject* parent) : QObject(parent), store_(store) {
  interval_.setInterval(intervalMs);
  connect(&interval_, &QTimer::timeout, this, [this] {
    // A check still waiting is left alone, so checks never overlap.
    if (!check_) Begin();
    emit Tick();
  });
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] { Step(dunor::RevisionCheck::kTimeout); });
}

HallPoller::~HallPoller() { Stop(); }

void HallPoller::Start() { interval_.start(); }

void HallPoller::Stop() {
  interval_.stop();
  deadline_.stop();
  read_.reset();
  write_.reset();
  check_.reset();
}

void HallPoller::Begin() {
  check_ = store_.StartRevisionCheck();
  Step(0);
}

void HallPoller::Step(int events) {
  if (!check_) return;
  read_.reset();
  write_.reset();
  deadline_.stop();
  // Begin calls Step(0). A check that has no socket by then is already finished, so its result is
  // read at once.
  if (events == 0 && check_->Socket() < 0) return Finish();
  // Continue returning true means the check has finished.
  if (events != 0 && check_->Continue(events)) return Finish();
  if (check_->Socket() < 0) return Finish();
  Watch();
}

void HallPoller::Watch() {
  const int fd = check_->Socket();
  const int wanted = check_->WaitEvents();
  // Notifiers are made anew for each wait: a socket the library reopened is
  // another descriptor.
  if (wanted & dunor::RevisionCheck::kRead) {
    read_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(read_.get(), &QSocketNotifier::activated, this, [this] { Step(dunor::RevisionCheck::kRead); });
  }
  if (wanted & dunor::RevisionCheck::kWrite) {
    write_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(write_.get(), &QSocketNotifier::activated, this, [this] { Step(dunor::RevisionCheck::kWrite); });
  }
  // The deadline is at least 1 ms. For example, a TimeoutMs of 0 gives 1.
  deadline_.start(std::max(1, check_->TimeoutMs()));
}

void HallPoller::Finish() {
  uint64_t revision = 0;
  std::string error;
  const bool ok = check_->Result(revision, error);
  // The check is cleared before the signals go out. Slots therefore see no check running, and the
  // next tick starts a fresh one.
  check_.reset();
  if (ok)
    emit Answered(revision);
  else
    emit Failed(QString::fromStdString(error));
}
