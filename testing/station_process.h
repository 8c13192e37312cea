// A station under test in a process of its own (waiter/tests/
// station_process.cpp), driven by commands: one line out, one line back.
// Killed with the object, or with the test if that dies first. Qt-free.
//
//   StationProcess a(STATION_PROCESS, "/tmp/hall-a");
//   ASSERT_EQ(a.Started(), "ok started ");
//   EXPECT_EQ(a.Send("open 5 111"), "ok table");
//   a.Kill();                                  // SIGKILL, as a power cut would
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

class StationProcess {
 public:
  StationProcess(const std::string& program, const std::string& folder) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("no pipe");
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::execl(program.c_str(), program.c_str(), folder.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~StationProcess() { Kill(); }
  StationProcess(const StationProcess&) = delete;
  StationProcess& operator=(const StationProcess&) = delete;

  // The first line: "ok started ..." or "error <why it did not start>".
  std::string Started(int timeoutMs = 60000) { return Line(timeoutMs); }

  // One command and its answer; "error no answer" after `timeoutMs`.
  std::string Send(const std::string& command, int timeoutMs = 30000) {
    const std::string line = command + "\n";
    if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "error gone";
    return Line(timeoutMs);
  }

  // Sends `command` until the answer is `expected` or `timeoutMs` passed;
  // the last answer.
  std::string Await(const std::string& command, const std::string& expected, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string answer;
    do {
      answer = Send(command);
      if (answer == expected) break;
      ::usleep(20000);
    } while (std::chrono::steady_clock::now() < end);
    return answer;
  }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    ::close(to_);
    ::close(from_);
  }
  // Asks it to quit and waits for it.
  void Quit() {
    if (pid_ <= 0) return;
    Send("quit", 5000);
    Kill();
  }
  pid_t Pid() const { return pid_; }

  // A text as an answer carries it: its line breaks as "\n".
  static std::string OneLine(std::string text) {
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.replace(at, 1, "\\n");
    return text;
  }

  // How the process ended ("exit 1", "signal 11"), waiting for it.
  std::string Ended() {
    if (pid_ <= 0) return "gone";
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    ::close(to_);
    ::close(from_);
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
  }

 private:
  std::string Line(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (const size_t at = buffer_.find('\n'); at != std::string::npos) {
        std::string line = buffer_.substr(0, at);
        buffer_.erase(0, at + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "error no answer";
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(from_, buf, sizeof buf);
      if (n <= 0) return "error gone: " + Ended();
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buffer_;
};
