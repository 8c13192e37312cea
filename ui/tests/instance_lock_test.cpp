/*
 * Tests InstanceLock, which creates and locks "<name>.lock" in a given folder. Acquire reports
 * failure through Error() as an errno value, and the lock file stays behind after release. A
 * second InstanceLock with the same name fails with EWOULDBLOCK even inside the same process.
 * LockChild holds a lock from another process to test cross-process conflicts and release when
 * that process dies.
 */
#include <filesystem>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "instance_lock.h"
#include "lock_child.h"

class InstanceLockTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(dir_.isValid()); }

  // Acquiring twice on the same object succeeds. Neither Acquire nor the destructor removes the
  // file.
  void LockFileIsNamedAfterTheInstanceAndStays() {
    const std::filesystem::path folder = dir_.path().toStdString();
    {
      InstanceLock lock("Davudoru", folder);
      QCOMPARE(lock.Path(), (folder / "Davudoru.lock").string());
      QVERIFY(!lock.Held());
      QVERIFY(lock.Acquire());
      QVERIFY(lock.Held());
      QVERIFY(lock.Acquire());  // again: still ours
      QVERIFY(std::filesystem::exists(folder / "Davudoru.lock"));
    }
    QVERIFY(std::filesystem::exists(folder / "Davudoru.lock"));
  }

  // After Release the second object can take the lock. A successful Acquire resets Error() to 0.
  void SecondHolderInTheSameProcessFails() {
    InstanceLock first("Davudoru", dir_.path().toStdString());
    InstanceLock second("Davudoru", dir_.path().toStdString());
    QVERIFY(first.Acquire());
    QVERIFY(!second.Acquire());
    QCOMPARE(second.Error(), EWOULDBLOCK);
    first.Release();
    QVERIFY(!first.Held());
    QVERIFY(second.Acquire());
    QCOMPARE(second.Error(), 0);
  }

  void OtherNamesDoNotConflict() {
    InstanceLock a("Davudoru", dir_.path().toStdString());
    InstanceLock b("Other", dir_.path().toStdString());
    QVERIFY(a.Acquire());
    QVERIFY(b.Acquire());
  }

  void AnotherProcessCannotTakeAHeldLock() {
    InstanceLock mine("Davudoru", dir_.path().toStdString());
    QVERIFY(mine.Acquire());
    InstanceLock theirs("Davudoru", dir_.path().toStdString());
    // The child tries the same name and folder in another process. Held() is false because `mine`
    // already holds the lock.
    LockChild child(theirs);
    QVERIFY(child.Started());
    QVERIFY(!child.Held());
  }

  void LockIsFreedWhenTheHolderDies() {
    InstanceLock theirs("Davudoru", dir_.path().toStdString());
    LockChild child(theirs);
    QVERIFY(child.Started());
    QVERIFY(child.Held());
    InstanceLock mine("Davudoru", dir_.path().toStdString());
    QVERIFY(!mine.Acquire());
    QCOMPARE(mine.Error(), EWOULDBLOCK);
    // Once the holder process is killed, the lock is freed without any release call, so the retry
    // succeeds.
    child.Kill();
    QVERIFY(mine.Acquire());
  }

  void AProgramStartedByTheHolderDoesNotKeepTheLock() {
    QProcess sleeper;
    {
      InstanceLock mine("Davudoru", dir_.path().toStdString());
      QVERIFY(mine.Acquire());
      // The child process is started while the lock is held and keeps running after `mine` is
      // destroyed.
      sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
      QVERIFY(sleeper.waitForStarted());
    }
    InstanceLock again("Davudoru", dir_.path().toStdString());
    const bool acquired = again.Acquire();
    // The sleeper is killed before the check, so it does not outlive a failing QVERIFY. The test
    // expects the child not to keep the lock.
    sleeper.kill();
    sleeper.waitForFinished();
    QVERIFY(acquired);
  }

  void MissingFolderFailsWithTheReason() {
    InstanceLock lock("Davudoru", (dir_.path() + QStringLiteral("/no/such")).toStdString());
    QVERIFY(!lock.Acquire());
    // The errno from the missing folder is kept, and nothing is held.
    QCOMPARE(lock.Error(), ENOENT);
    QVERIFY(!lock.Held());
  }

  void WriteProtectedLockFileStillLocks() {
    const std::filesystem::path folder = dir_.path().toStdString();
    {
      InstanceLock lock("Davudoru", folder);
      QVERIFY(lock.Acquire());
    }
    // The lock file becomes owner-read-only. The test expects Acquire to still succeed on it.
    std::filesystem::permissions(folder / "Davudoru.lock", std::filesystem::perms::owner_read);
    InstanceLock lock("Davudoru", folder);
    QVERIFY(lock.Acquire());
  }

 private:
  // One temporary folder serves every test of this object, so lock files from earlier tests stay
  // in it. Each test relies on destructors having released its locks.
  QTemporaryDir dir_;
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application.
QTEST_GUILESS_MAIN(InstanceLockTest)
#include "instance_lock_test.moc"
