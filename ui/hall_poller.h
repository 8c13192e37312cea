// The hall's "did anything change" check on the event loop: every interval
// a revision check of the store (HallStore::StartRevisionCheck) runs on its
// own connection, waited for with a QSocketNotifier and a timer, so the user
// interface never waits on the network for it. Its answers go to the
// program, which decides what it may refresh given what is open.
//
//   HallPoller poller(hall.Store(), 250);
//   connect(&poller, &HallPoller::Answered, this, [this](quint64 revision) { ... });
//   connect(&poller, &HallPoller::Failed, this, [this](const QString& why) { ... });
//   poller.Start();
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>

#include "server/hall_store.h"

class HallPoller : public QObject {
  Q_OBJECT

 public:
  // `store` must outlive the poller.
  HallPoller(dunor::HallStore& store, int intervalMs, QObject* parent = nullptr);
  ~HallPoller() override;

  void Start();
  void Stop();
  // A check is under way.
  bool Busy() const { return check_ != nullptr; }

 signals:
  // A check ended: the hall's revision, or why it could not be read.
  void Answered(quint64 revision);
  void Failed(const QString& reason);
  // Every interval, whether or not a check ended: the moment to catch up
  // with what an earlier answer asked for.
  void Tick();

 private:
  void Begin();
  // Continues the check with what happened; finishes it when it is done.
  void Step(int events);
  void Watch();
  void Finish();

  dunor::HallStore& store_;
  QTimer interval_;
  QTimer deadline_;
  std::unique_ptr<dunor::RevisionCheck> check_;
  std::unique_ptr<QSocketNotifier> read_, write_;
};
