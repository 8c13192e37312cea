/*
 * Maps engine field types onto MariaDB column definitions and converts StoredValue to and from
 * statement parameters and result columns. KindOf sorts field types into seven kinds, and
 * BindValue, BindResult and ReadValue switch on those kinds. Dates are day numbers in i, times are
 * signed millisecond counts in i, and date-times are millisecond counts in d. A zero date, time or
 * date-time and an empty blob are bound as NULL. A NULL column reads back as zero or empty, so
 * those values round-trip. Storable uses the same date helpers as BindValue, so a value it accepts
 * is not silently bound as NULL.
 */
#include "server/mariadb/column_codec.h"

#include <cmath>
#include <cstdlib>

#include "rtl/datetime.h"

namespace dunor::mariadb {

namespace {

enum class Kind { kInteger, kDouble, kDate, kTime, kDateTime, kText, kBlob };

Kind KindOf(uint8_t type) {
  switch (type) {
    case dtSmallInt:
    case dtInteger:
    case dtInt64:
    case dtBoolean:
    case dtAutoInc: return Kind::kInteger;
    case dtDouble:
    case dtCurrency: return Kind::kDouble;
    case dtDate: return Kind::kDate;
    case dtTime: return Kind::kTime;
    case dtDateTime: return Kind::kDateTime;
    case dtBLOB:
    case dtMemo:
    case dtFmtMemo:
    case dtGraphic: return Kind::kBlob;
    // Every type not listed, dtSmallStr among them, is text.
    default: return Kind::kText;
  }
}

bool DateParts(int64_t day, MYSQL_TIME& t) {
  int y, m, d;
  // Days below 1 or beyond INT32_MAX are refused before narrowing; DecodeDate decides the rest.
  // Only year, month and day are set.
  if (day < 1 || day > INT32_MAX || !rtl::DecodeDate(static_cast<int32_t>(day), y, m, d)) return false;
  t.year = static_cast<unsigned>(y);
  t.month = static_cast<unsigned>(m);
  t.day = static_cast<unsigned>(d);
  return true;
}

// Day number and milliseconds of a DateTime that is a whole millisecond.
bool DateTimeParts(double v, MYSQL_TIME& t) {
  // Negative and fractional counts are refused. For v = 2 * kMsPerDay + 3723004, day is 2 and ms
  // is 3723004. That gives 01:02:03 with second_part 4000 microseconds.
  if (!std::isfinite(v) || v < 0 || std::floor(v) != v) return false;
  const double day = std::floor(v / rtl::kMsPerDay);
  const int64_t ms = static_cast<int64_t>(v - day * rtl::kMsPerDay);
  if (!DateParts(static_cast<int64_t>(day), t)) return false;
  t.hour = static_cast<unsigned>(ms / 3600000);
  t.minute = static_cast<unsigned>(ms / 60000 % 60);
  t.second = static_cast<unsigned>(ms / 1000 % 60);
  t.second_part = static_cast<unsigned long>(ms % 1000) * 1000;
  t.time_type = MYSQL_TIMESTAMP_DATETIME;
  // The parts give the value back: nothing was lost on the way.
  return day * rtl::kMsPerDay + static_cast<double>(ms) == v;
}

int32_t DayOf(const MYSQL_TIME& t) {
  int32_t day = 0;
  // Gives 0 whenever TryEncodeDate refuses the server's parts, so such a date reads back as an
  // empty date.
  return rtl::TryEncodeDate(static_cast<int>(t.year), static_cast<int>(t.month), static_cast<int>(t.day), day) ? day
                                                                                                               : 0;
}

}  // namespace

// A backtick inside the name is doubled, e.g. a`b becomes `a``b`.
std::string Quoted(std::string_view name) {
  std::string q = "`";
  for (char c : name) {
    if (c == '`') q += '`';
    q += c;
  }
  return q + "`";
}

std::string ColumnType(const TDunorField& f) {
  // Numeric and text columns are NOT NULL with a zero or empty default, matching what ReadValue
  // yields. Date, time and blob columns are NULL because zero or empty values are bound as NULL.
  switch (f.FieldType) {
    case dtSmallInt:
    case dtBoolean: return "SMALLINT NOT NULL DEFAULT 0";
    case dtInteger:
    case dtAutoInc: return "INT NOT NULL DEFAULT 0";
    case dtInt64: return "BIGINT NOT NULL DEFAULT 0";
    case dtDouble:
    case dtCurrency: return "DOUBLE NOT NULL DEFAULT 0";
    case dtDate: return "DATE NULL";
    case dtTime: return "TIME(3) NULL";
    case dtDateTime: return "DATETIME(3) NULL";
    case dtSmallStr: return "VARCHAR(" + std::to_string(f.Size) + ") CHARACTER SET cp1251 NOT NULL DEFAULT ''";
    case dtBLOB:
    case dtMemo:
    case dtFmtMemo:
    case dtGraphic: return "LONGBLOB NULL";
    default: return "TEXT CHARACTER SET cp1251 NOT NULL DEFAULT ''";
  }
}

// Zero is accepted for dates and date-times because BindValue binds it as NULL. Integer, time,
// text and blob values are always accepted.
bool Storable(uint8_t type, const StoredValue& v, std::string& why) {
  MYSQL_TIME t{};
  switch (KindOf(type)) {
    case Kind::kDouble:
      if (std::isfinite(v.d)) return true;
      why = "a number that is not finite";
      return false;
    case Kind::kDate:
      if (v.i == 0 || DateParts(v.i, t)) return true;
      why = "day number " + std::to_string(v.i) + " (dates run from 0001-01-01 to 9999-12-31)";
      return false;
    case Kind::kDateTime:
      if (v.d == 0 || DateTimeParts(v.d, t)) return true;
      why = "a date and time that is not a whole millisecond from 0001-01-01 to 9999-12-31";
      return false;
    default: return true;
  }
}

void BindValue(Statement& s, uint8_t type, const StoredValue& v) {
  MYSQL_TIME t{};
  switch (KindOf(type)) {
    // Every integer kind, booleans included, is bound as a 64-bit value.
    case Kind::kInteger: return s.Long(v.i);
    case Kind::kDouble: return s.Double(v.d);
    case Kind::kDate:
      if (v.i == 0 || !DateParts(v.i, t)) return s.Null();
      t.time_type = MYSQL_TIMESTAMP_DATE;
      return s.Time(t, MYSQL_TYPE_DATE);
    case Kind::kTime: {
      // Midnight, a time of 0 ms, is stored as NULL and reads back as 0.
      if (v.i == 0) return s.Null();
      // TIME(3) spans +-838:59:59.999, more than any 32-bit count of ms.
      const int64_t ms = std::llabs(v.i);
      t.neg = v.i < 0;
      // The protocol carries hours below 24 and the days apart.
      t.day = static_cast<unsigned>(ms / rtl::kMsPerDay);
      t.hour = static_cast<unsigned>(ms / 3600000 % 24);
      t.minute = static_cast<unsigned>(ms / 60000 % 60);
      t.second = static_cast<unsigned>(ms / 1000 % 60);
      t.second_part = static_cast<unsigned long>(ms % 1000) * 1000;
      t.time_type = MYSQL_TIMESTAMP_TIME;
      return s.Time(t, MYSQL_TYPE_TIME);
    }
    case Kind::kDateTime:
      if (v.d == 0 || !DateTimeParts(v.d, t)) return s.Null();
      return s.Time(t, MYSQL_TYPE_DATETIME);
    // Text is always bound, even when empty, to fit the NOT NULL '' column.
    case Kind::kText: return s.Bytes(v.bytes, MYSQL_TYPE_STRING);
    case Kind::kBlob:
      if (v.bytes.empty()) return s.Null();
      return s.Bytes(v.bytes, MYSQL_TYPE_BLOB);
  }
}

// Result columns must be bound in select order, one call per column, with the same type used for
// BindValue.
void BindResult(Statement& s, uint8_t type) {
  switch (KindOf(type)) {
    case Kind::kInteger: return s.ResultLong();
    case Kind::kDouble: return s.ResultDouble();
    case Kind::kDate: return s.ResultTime(MYSQL_TYPE_DATE);
    case Kind::kTime: return s.ResultTime(MYSQL_TYPE_TIME);
    case Kind::kDateTime: return s.ResultTime(MYSQL_TYPE_DATETIME);
    case Kind::kText:
    case Kind::kBlob: return s.ResultBytes();
  }
}

void ReadValue(const Statement& s, size_t column, uint8_t type, StoredValue& v) {
  // All three members are reset, so a NULL column leaves zero and empty, and no member keeps stale
  // data.
  v.i = 0;
  v.d = 0;
  v.bytes.clear();
  if (s.IsNull(column)) return;
  switch (KindOf(type)) {
    case Kind::kInteger: v.i = s.LongAt(column); break;
    case Kind::kDouble: v.d = s.DoubleAt(column); break;
    case Kind::kDate: v.i = DayOf(s.TimeAt(column)); break;
    case Kind::kTime: {
      const MYSQL_TIME& t = s.TimeAt(column);
      // Folds days back into hours, the inverse of the split in BindValue. Day 1 and hour 1 give
      // 25 hours.
      const int64_t hours = int64_t{t.day} * 24 + t.hour;
      const int64_t ms = (hours * 3600 + t.minute * 60 + t.second) * 1000 + t.second_part / 1000;
      v.i = t.neg ? -ms : ms;
      break;
    }
    case Kind::kDateTime: {
      const MYSQL_TIME& t = s.TimeAt(column);
      const int64_t ms = (int64_t{t.hour} * 3600 + t.minute * 60 + t.second) * 1000 + t.second_part / 1000;
      // Microseconds below a millisecond are dropped, matching the whole-millisecond values
      // Storable allows.
      v.d = static_cast<double>(DayOf(t)) * rtl::kMsPerDay + static_cast<double>(ms);
      break;
    }
    case Kind::kText:
    case Kind::kBlob: v.bytes.assign(s.BytesAt(column)); break;
  }
}

}  // namespace dunor::mariadb
