// A child process holding an InstanceLock, for tests of the single-instance
// rule: the child tries the lock, tells the parent whether it got it, and
// waits until it is killed, as a crash would end it. The destructor kills and
// reaps it, so a failing test never leaves a child holding the lock.
//
//   InstanceLock lock("Davudoru", folder);
//   LockChild child(lock);
//   QVERIFY(child.Held());
//   ... a second start is refused ...
//   child.Kill();
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "instance_lock.h"

// A child process that tries the lock, reports '1' (held) or '0' through a
// pipe, and then waits until it is killed. Only async-signal-safe calls run in
// the child: the lock's path was built before the fork.
class LockChild {
 public:
  explicit LockChild(InstanceLock& lock) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const char r = lock.Acquire() ? '1' : '0';
      (void)::write(fds[1], &r, 1);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    char r = '?';
    if (pid_ > 0 && ::read(fds[0], &r, 1) == 1) held_ = r == '1';
    ::close(fds[0]);
  }
  ~LockChild() { Kill(); }
  LockChild(const LockChild&) = delete;
  LockChild& operator=(const LockChild&) = delete;

  bool Started() const { return pid_ > 0; }
  bool Held() const { return held_; }

  // Ends the child the hard way, as a crash would, and reaps it.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};
