// A second program on the same folder, for tests: `body` runs in a child
// process. Needs nothing but the C++ library and POSIX, so the engine's
// tests use it too.
//
//   ASSERT_TRUE(InAnotherProcess([] { /* open, change and save a table */ }));
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// True when `body` ended in the child without an exception.
inline bool InAnotherProcess(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      body();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
