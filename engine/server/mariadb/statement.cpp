/*
 * Wraps one Connector/C prepared statement. Each parameter or result column lives in a slot of a
 * deque, whose elements never move, and a parallel vector of MYSQL_BIND points into those slots.
 * Parameters are bound again at every Execute. Result binds are attached once, after the first
 * successful Execute, and Fetch fills the slots row by row. A text or BLOB value longer than its
 * 256-byte buffer is fetched again into the slot's own string, and BytesAt reads from whichever
 * buffer holds it.
 */
#include "server/mariadb/statement.h"

#include <cstring>

#include "rtl/cp1251.h"

namespace dunor::mariadb {

namespace {

// The first buffer of a text or BLOB column; a longer value is fetched again
// whole.
constexpr size_t kFirstBytes = 256;

// A bind of `type` on `buffer`, every other member zero.
MYSQL_BIND Bind(enum_field_types type, void* buffer) {
  MYSQL_BIND b;
  // Zeroing leaves the length, is_null and error pointers null and is_unsigned false, which the
  // library reads as no length, not null and signed.
  std::memset(&b, 0, sizeof b);
  b.buffer_type = type;
  b.buffer = buffer;
  return b;
}

}  // namespace

Statement::~Statement() {
  if (stmt_) mysql_stmt_close(stmt_);
}

bool Statement::Prepare(const std::string& sql) {
  // The handle is created once and reused by later Prepare calls. If init fails, stmt_ stays null,
  // so Errno and Error report the connection's error instead.
  if (!stmt_ && !(stmt_ = mysql_stmt_init(mysql_))) return false;
  return mysql_stmt_prepare(stmt_, sql.data(), sql.size()) == 0;
}

unsigned Statement::Errno() const { return stmt_ ? mysql_stmt_errno(stmt_) : mysql_errno(mysql_); }

std::string Statement::Error() const {
  // Messages come in the connection's character set, 1251.
  return rtl::AnsiToUtf8(stmt_ ? mysql_stmt_error(stmt_) : mysql_error(mysql_));
}

void Statement::Reset() {
  params_.clear();
  paramBinds_.clear();
}

void Statement::Long(int64_t v) {
  // Adding to a deque keeps earlier slots in place, so binds made before this one still point at
  // live values.
  Slot& s = params_.emplace_back();
  s.i = v;
  paramBinds_.push_back(Bind(MYSQL_TYPE_LONGLONG, &s.i));
}

void Statement::Double(double v) {
  Slot& s = params_.emplace_back();
  s.d = v;
  paramBinds_.push_back(Bind(MYSQL_TYPE_DOUBLE, &s.d));
}

void Statement::Bytes(std::string_view v, enum_field_types type) {
  Slot& s = params_.emplace_back();
  // The value is copied into the slot, so the caller's buffer may go away after this call.
  s.bytes.assign(v);
  s.length = static_cast<unsigned long>(v.size());
  MYSQL_BIND& b = paramBinds_.emplace_back(Bind(type, s.bytes.data()));
  b.buffer_length = s.length;
  b.length = &s.length;
}

void Statement::Time(const MYSQL_TIME& v, enum_field_types type) {
  Slot& s = params_.emplace_back();
  s.t = v;
  paramBinds_.push_back(Bind(type, &s.t));
}

void Statement::Null() {
  Slot& s = params_.emplace_back();
  s.null = 1;
  paramBinds_.emplace_back(Bind(MYSQL_TYPE_NULL, nullptr)).is_null = &s.null;
}

bool Statement::Execute() {
  // The binds are rebuilt after each Reset; a deque keeps the slots in place.
  if (!paramBinds_.empty() && mysql_stmt_bind_param(stmt_, paramBinds_.data())) return false;
  if (mysql_stmt_execute(stmt_)) return false;
  // If binding fails, resultsBound_ stays false, so the next Execute tries again.
  if (!resultBinds_.empty() && !resultsBound_) {
    if (mysql_stmt_bind_result(stmt_, resultBinds_.data())) return false;
    resultsBound_ = true;
  }
  return true;
}

uint64_t Statement::Affected() const { return mysql_stmt_affected_rows(stmt_); }

MYSQL_BIND& Statement::AddResult(enum_field_types type, Slot& s, void* buffer) {
  MYSQL_BIND& b = resultBinds_.emplace_back(Bind(type, buffer));
  b.is_null = &s.null;
  b.error = &s.error;
  return b;
}

void Statement::ResultLong() {
  Slot& s = results_.emplace_back();
  AddResult(MYSQL_TYPE_LONGLONG, s, &s.i);
}

void Statement::ResultDouble() {
  Slot& s = results_.emplace_back();
  AddResult(MYSQL_TYPE_DOUBLE, s, &s.d);
}

void Statement::ResultTime(enum_field_types type) {
  Slot& s = results_.emplace_back();
  AddResult(type, s, &s.t);
}

void Statement::ResultBytes() {
  Slot& s = results_.emplace_back();
  // This buffer is never resized afterwards, so the bound pointer stays valid for every later
  // fetch.
  s.bytes.resize(kFirstBytes);
  MYSQL_BIND& b = AddResult(MYSQL_TYPE_BLOB, s, s.bytes.data());
  b.buffer_length = kFirstBytes;
  b.length = &s.length;
}

Statement::FetchResult Statement::Fetch() {
  const int r = mysql_stmt_fetch(stmt_);
  if (r == MYSQL_NO_DATA) return kEnd;
  // A return of 1 is the library's error result from the fetch.
  if (r == 1) return kFailed;
  if (r == MYSQL_DATA_TRUNCATED) {
    // Only a text or BLOB longer than its buffer: that column is fetched
    // again, whole, into a buffer of its own; the bound one stays in place.
    for (size_t c = 0; c < results_.size(); ++c) {
      Slot& s = results_[c];
      MYSQL_BIND& b = resultBinds_[c];
      // Only BLOB columns that are not null and overflowed are fetched again. A 300-byte value
      // reports a length of 300, which exceeds the 256-byte buffer.
      if (b.buffer_type != MYSQL_TYPE_BLOB || s.null || s.length <= b.buffer_length) continue;
      std::string whole(s.length, '\0');
      MYSQL_BIND one = Bind(MYSQL_TYPE_BLOB, whole.data());
      one.buffer_length = s.length;
      unsigned long length = 0;
      one.length = &length;
      if (mysql_stmt_fetch_column(stmt_, &one, static_cast<unsigned>(c), 0)) return kFailed;
      s.whole = std::move(whole);
    }
  }
  return kRow;
}

std::string_view Statement::BytesAt(size_t column) const {
  const Slot& s = results_[column];
  if (s.null) return {};
  // A length above the buffer means the value sits in whole. For example, 300 returns whole, while
  // 40 returns the first 40 bytes of bytes.
  if (s.length > s.bytes.size()) return s.whole;
  return {s.bytes.data(), s.length};
}

}  // namespace dunor::mariadb
