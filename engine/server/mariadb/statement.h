// A prepared statement of MariaDB's Connector/C with its parameters and
// result columns held in place: every value goes through the binary
// protocol (no value is ever written into SQL text), doubles bit for bit.
//
//   Statement s(mysql);
//   if (!s.Prepare("SELECT revision FROM _sets WHERE id = ?")) ... s.Error();
//   s.Bytes(id, MYSQL_TYPE_BLOB);
//   s.Execute();
//   s.ResultLong();                 // column 0
//   if (s.Fetch() == Statement::kRow) ... s.LongAt(0);
#pragma once

#include <mysql.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace dunor::mariadb {

class Statement {
 public:
  explicit Statement(MYSQL* mysql) : mysql_(mysql) {}
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Prepare(const std::string& sql);
  unsigned Errno() const;
  // The server's or client's message, in UTF-8.
  std::string Error() const;

  // --- parameters, in order; Reset() starts the list again
  void Reset();
  void Long(int64_t v);
  void Double(double v);
  void Bytes(std::string_view v, enum_field_types type = MYSQL_TYPE_BLOB);
  void Time(const MYSQL_TIME& v, enum_field_types type);
  void Null();
  bool Execute();
  uint64_t Affected() const;

  // --- results: one call per column, in order, before Execute
  void ResultLong();
  void ResultDouble();
  void ResultTime(enum_field_types type);
  void ResultBytes();
  enum FetchResult { kRow, kEnd, kFailed };
  // Streams the rows: one round trip per network packet, not per row.
  FetchResult Fetch();
  bool IsNull(size_t column) const { return results_[column].null != 0; }
  int64_t LongAt(size_t column) const { return results_[column].i; }
  double DoubleAt(size_t column) const { return results_[column].d; }
  const MYSQL_TIME& TimeAt(size_t column) const { return results_[column].t; }
  std::string_view BytesAt(size_t column) const;

 private:
  struct Slot {
    int64_t i = 0;
    double d = 0;
    MYSQL_TIME t{};
    std::string bytes;  // a bound buffer: never reallocated
    std::string whole;  // a result longer than `bytes`
    unsigned long length = 0;
    my_bool null = 0;
    my_bool error = 0;
  };
  // The bind of result column `s`, reporting null and truncation into it.
  MYSQL_BIND& AddResult(enum_field_types type, Slot& s, void* buffer);

  MYSQL* mysql_;
  MYSQL_STMT* stmt_ = nullptr;
  std::deque<Slot> params_;  // a deque: the binds point into its slots
  std::vector<MYSQL_BIND> paramBinds_;
  std::deque<Slot> results_;
  std::vector<MYSQL_BIND> resultBinds_;
  bool resultsBound_ = false;
};

}  // namespace dunor::mariadb
