// A loopback proxy for tests: listens on 127.0.0.1 (a free port) and passes
// every connection on to a Unix socket, so a server behind it needs no port
// of its own. It can refuse new connections, reset the open ones, stall them
// (pass nothing either way), and cut a connection right after a client's
// COMMIT went through to the server (the server commits; the client never
// hears) or right before it would (the server never sees it), or hold a
// COMMIT back from the server after cutting its client, until the test lets
// it through (a loaded server that reads it late) or drops it.
//
//   TcpProxy proxy(server.Socket());
//   config.server = "127.0.0.1:" + std::to_string(proxy.Port());
//   proxy.Arm(TcpProxy::kCutAfterCommit);    // one shot
//   proxy.SetRefusing(true);
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class TcpProxy {
 public:
  enum Shot { kNone, kCutAfterCommit, kCutBeforeCommit, kHoldCommit };

  explicit TcpProxy(std::string target) : target_(std::move(target)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("the proxy cannot listen");
    port_ = ntohs(a.sin_port);
    if (::pipe(wake_) != 0) throw std::runtime_error("the proxy cannot make a pipe");
    thread_ = std::thread([this] { Loop(); });
  }
  ~TcpProxy() {
    stop_ = true;
    Wake();
    thread_.join();
    for (Pair& p : pairs_) Close(p, false);
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  int Port() const { return port_; }
  // New connections are accepted and closed at once.
  void SetRefusing(bool on) {
    refusing_ = on;
    Wake();
  }
  // Nothing passes either way while set; the connections stay open.
  void SetStalled(bool on) {
    stalled_ = on;
    Wake();
  }
  // Every open connection is reset (RST to both ends).
  void ResetAll() {
    reset_ = true;
    Wake();
  }
  // The next COMMIT of a client ends its connection, after or before the
  // COMMIT reaches the server.
  void Arm(Shot shot) {
    shot_ = shot;
    Wake();
  }
  bool Fired() const { return shot_ == kNone; }
  // After kHoldCommit fired: the held COMMIT reaches the server, or its
  // connection is reset without it (the server rolls back).
  void ReleaseHeldCommit(bool deliver) {
    release_ = deliver ? 1 : 2;
    Wake();
  }
  int Accepted() const { return accepted_; }

 private:
  struct Pair {
    int client = -1, server = -1;
    std::string held;  // a COMMIT held back from the server; its client is gone
  };

  void Wake() {
    char c = 0;
    (void)!::write(wake_[1], &c, 1);
  }
  static void Close(Pair& p, bool reset) {
    for (int* fd : {&p.client, &p.server}) {
      if (*fd < 0) continue;
      if (reset) {
        linger l{1, 0};
        ::setsockopt(*fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      }
      ::close(*fd);
      *fd = -1;
    }
  }
  // A COM_QUERY packet holding exactly "COMMIT": length 7, sequence 0.
  static bool HoldsCommit(const char* data, size_t n) {
    static const char kCommit[] =
        "\x07\x00\x00\x00\x03"
        "COMMIT";
    return std::string_view(data, n).find(std::string_view(kCommit, 11)) != std::string_view::npos;
  }
  int Connect() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, target_.c_str(), sizeof a.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
  }
  void Loop() {
    std::vector<char> buf(1 << 16);
    while (!stop_) {
      if (reset_) {
        for (Pair& p : pairs_) Close(p, true);
        pairs_.clear();
        reset_ = false;
      }
      if (const int release = release_.exchange(0)) {
        for (Pair& p : pairs_) {
          if (p.held.empty()) continue;
          if (release == 1) {
            (void)!::write(p.server, p.held.data(), p.held.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
          }
          Close(p, release == 2);
        }
      }
      // Indices: an accepted connection may move the pairs.
      std::vector<size_t> polled;
      std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
      if (!stalled_) {
        for (size_t k = 0; k < pairs_.size(); ++k) {
          const Pair& p = pairs_[k];
          if (!p.held.empty() || p.client < 0) continue;
          polled.push_back(k);
          fds.push_back({p.client, POLLIN, 0});
          fds.push_back({p.server, POLLIN, 0});
        }
      }
      if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
      if (fds[0].revents & POLLIN) {
        char drain[64];
        (void)!::read(wake_[0], drain, sizeof drain);
      }
      if (fds[1].revents & POLLIN) {
        const int client = ::accept(listen_, nullptr, nullptr);
        if (client >= 0) {
          ++accepted_;
          const int server = refusing_ ? -1 : Connect();
          if (server < 0)
            ::close(client);
          else
            pairs_.push_back({client, server});
        }
      }
      for (size_t i = 2; i + 1 < fds.size(); i += 2) {
        Pair& p = pairs_[polled[(i - 2) / 2]];
        for (int side = 0; side < 2 && p.client >= 0; ++side) {
          if (!(fds[i + side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
          const int from = side == 0 ? p.client : p.server, to = side == 0 ? p.server : p.client;
          const ssize_t n = ::read(from, buf.data(), buf.size());
          if (n <= 0) {
            Close(p, false);
            break;
          }
          const Shot shot = shot_;
          if (side == 0 && shot != kNone && HoldsCommit(buf.data(), static_cast<size_t>(n))) {
            shot_ = kNone;
            if (shot == kHoldCommit) {
              p.held.assign(buf.data(), static_cast<size_t>(n));
              linger l{1, 0};
              ::setsockopt(p.client, SOL_SOCKET, SO_LINGER, &l, sizeof l);
              ::close(p.client);
              p.client = -1;
              break;
            }
            if (shot == kCutAfterCommit) (void)!::write(to, buf.data(), static_cast<size_t>(n));
            // The server side closes only after its commit: give it a moment
            // to read what was written.
            if (shot == kCutAfterCommit) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Close(p, true);
            break;
          }
          if (::write(to, buf.data(), static_cast<size_t>(n)) != n) {
            Close(p, false);
            break;
          }
        }
      }
      std::vector<Pair> open;
      for (Pair& p : pairs_)
        if (p.client >= 0 || (!p.held.empty() && p.server >= 0)) open.push_back(p);
      pairs_ = std::move(open);
    }
  }

  std::string target_;
  int listen_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::vector<Pair> pairs_;  // the loop's own
  std::atomic<bool> stop_{false}, refusing_{false}, stalled_{false}, reset_{false};
  std::atomic<Shot> shot_{kNone};
  std::atomic<int> accepted_{0};
  std::atomic<int> release_{0};  // 1: deliver the held COMMIT, 2: drop it
};
