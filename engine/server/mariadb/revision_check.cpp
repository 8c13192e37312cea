// The revision check that does not block: Connector/C's *_start / *_cont
// calls on a connection of its own opened with MYSQL_OPT_NONBLOCK, driven by
// the caller's event loop (engine/server/DESIGN.md).
#include <mysql.h>

#include <chrono>

#include "DunorConst.h"
#include "rtl/cp1251.h"
#include "server/mariadb/mariadb_store.h"

namespace dunor {

namespace {

const char kRevisionQuery[] = "SELECT revision FROM _hall WHERE k = 1";

// The wait flags of Connector/C are the RevisionCheck events.
static_assert(RevisionCheck::kRead == MYSQL_WAIT_READ && RevisionCheck::kWrite == MYSQL_WAIT_WRITE &&
              RevisionCheck::kTimeout == MYSQL_WAIT_TIMEOUT);

}  // namespace

class MariaDbRevisionCheck : public RevisionCheck {
 public:
  explicit MariaDbRevisionCheck(MariaDbHallStore& store) : store_(store) {
    store_.pollBusy_ = true;
    if (!store_.poll_) {
      std::string ignored;
      store_.poll_ = store_.Open(true, false, ignored);
      phase_ = kConnect;
      const HallConfig& c = store_.config_;
      MYSQL* ret = nullptr;
      status_ = mysql_real_connect_start(&ret, store_.poll_, c.host.empty() ? nullptr : c.host.c_str(), c.user.c_str(),
                                         c.password.c_str(), c.database.c_str(), c.port,
                                         c.socket.empty() ? nullptr : c.socket.c_str(), 0);
      if (status_ == 0 && !ret) {
        Fail(true);
        return;
      }
    } else {
      StartQuery();
    }
    Advance();
  }
  ~MariaDbRevisionCheck() override {
    // A check given up half-way leaves its connection in no known state.
    if (phase_ != kDone) Close();
    store_.pollBusy_ = false;
  }

  int Socket() const override { return phase_ == kDone ? -1 : static_cast<int>(mysql_get_socket(store_.poll_)); }
  int WaitEvents() const override { return status_ & (kRead | kWrite); }
  // The check's own deadline stands for the library's time-outs (the same
  // connect and read time-outs), so that a stalled server always ends the
  // check the same way.
  int TimeoutMs() const override {
    if (phase_ == kDone) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return static_cast<int>(std::max<int64_t>(left, 1));
  }

  bool Continue(int events) override {
    if (phase_ == kDone) return true;
    if (Clock::now() >= deadline_) {
      error_ = DunorConst::ServerUnreachable(store_.ServerName(), "no answer in time");
      Close();
      phase_ = kDone;
      return true;
    }
    // Resumed without the event it waits for, the library would read
    // nothing and take that for a lost connection: wait on.
    const int ready = events & status_ & (kRead | kWrite);
    if (ready == 0) return false;
    if (phase_ == kConnect) {
      MYSQL* ret = nullptr;
      status_ = mysql_real_connect_cont(&ret, store_.poll_, ready);
      if (status_ == 0 && !ret) {
        Fail(true);
        return true;
      }
    } else if (phase_ == kQuery) {
      int err = 0;
      status_ = mysql_real_query_cont(&err, store_.poll_, ready);
      if (status_ == 0 && err) {
        Fail(false);
        return true;
      }
    } else {
      MYSQL_RES* res = nullptr;
      status_ = mysql_store_result_cont(&res, store_.poll_, ready);
      if (status_ == 0) Read(res);
    }
    Advance();
    return phase_ == kDone;
  }

  bool Result(uint64_t& revision, std::string& error) const override {
    revision = revision_;
    error = error_;
    return error_.empty();
  }

 private:
  using Clock = std::chrono::steady_clock;
  enum Phase { kConnect, kQuery, kStore, kDone };

  void StartQuery() {
    phase_ = kQuery;
    deadline_ = Clock::now() + std::chrono::seconds(store_.options_.readTimeoutS);
    int err = 0;
    status_ = mysql_real_query_start(&err, store_.poll_, kRevisionQuery, sizeof kRevisionQuery - 1);
    if (status_ == 0 && err) Fail(false);
  }

  // Runs the next phase on as far as it goes without waiting.
  void Advance() {
    while (phase_ != kDone && status_ == 0) {
      if (phase_ == kConnect) {
        StartQuery();
      } else if (phase_ == kQuery) {
        phase_ = kStore;
        MYSQL_RES* res = nullptr;
        status_ = mysql_store_result_start(&res, store_.poll_);
        if (status_ == 0) Read(res);
      }
    }
  }

  void Read(MYSQL_RES* res) {
    MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr;
    if (row && row[0]) {
      revision_ = std::stoull(row[0]);
    } else {
      error_ = res ? DunorConst::NoServerTable("_hall")
                   : DunorConst::ServerFailed("tell its revision", rtl::AnsiToUtf8(mysql_error(store_.poll_)));
    }
    if (res) mysql_free_result(res);
    if (!error_.empty()) Close();
    phase_ = kDone;
  }

  void Fail(bool connecting) {
    const std::string reason = rtl::AnsiToUtf8(mysql_error(store_.poll_));
    error_ = connecting ? DunorConst::ServerUnreachable(store_.ServerName(), reason)
                        : DunorConst::ServerFailed("tell its revision", reason);
    Close();
    phase_ = kDone;
  }

  void Close() {
    if (store_.poll_) mysql_close(store_.poll_);
    store_.poll_ = nullptr;
  }

  MariaDbHallStore& store_;
  Phase phase_ = kConnect;
  int status_ = 0;
  Clock::time_point deadline_ = Clock::now() + std::chrono::seconds(store_.options_.connectTimeoutS);
  uint64_t revision_ = 0;
  std::string error_;
};

std::unique_ptr<RevisionCheck> MariaDbHallStore::StartRevisionCheck() {
  return std::make_unique<MariaDbRevisionCheck>(*this);
}

}  // namespace dunor
