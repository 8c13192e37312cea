/*
 * Builds sales figures from the journal in one pass over its records. Field checks the type of
 * each column that is read, and Column reads the column's slot straight from a record's values.
 * Records that are deleted or outside the period are skipped. Each remaining line is counted into
 * the total and into a group held by Groups, keyed by text or by number. Afterwards the rows get
 * their names or numbers, known flags and shares, and Order sorts them by the grouping's rule.
 */
#include "sales_report.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "DunorTbl.h"
#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "schema.h"

namespace sales {

namespace {

// A field of the journal and how to read its slot in place.
struct Column {
  // Null in a default Column, which BuildReport leaves for a text or shift field the grouping does
  // not read; Number must not be called on such a Column.
  const TDunorField* field = nullptr;

  // Reads the slot at the field's offset as a double, whatever the numeric type: booleans and
  // small ints are 16 bits, integers and dates 32 bits. Any other type gives 0.
  double Number(const uint8_t* values) const {
    const uint8_t* slot = values + field->Offset;
    switch (field->FieldType) {
      case dtSmallInt:
      case dtBoolean: return Load<int16_t>(slot);
      case dtInteger:
      case dtAutoInc:
      case dtDate: return Load<int32_t>(slot);
      case dtInt64: return static_cast<double>(Load<int64_t>(slot));
      case dtDouble:
      case dtCurrency: return Load<double>(slot);
      default: return 0;
    }
  }
  // Truncates toward zero, so 3.9 becomes 3; used for day and shift numbers.
  int32_t Whole(const uint8_t* values) const { return static_cast<int32_t>(Number(values)); }

  template <class T>
  static T Load(const uint8_t* slot) {
    T v;
    std::memcpy(&v, slot, sizeof v);
    return v;
  }
};

enum class Kind { kText, kNumber, kDate };

// kNumber accepts neither Boolean nor Date, although Column::Number can read both.
bool Fits(Kind kind, uint8_t type) {
  switch (kind) {
    case Kind::kText: return type == dtSmallStr || type == dtString;
    case Kind::kNumber:
      return type == dtSmallInt || type == dtInteger || type == dtInt64 || type == dtDouble || type == dtCurrency ||
             type == dtAutoInc;
    case Kind::kDate: return type == dtDate;
  }
  return false;
}

// Throws JournalError, with a UTF-8 text naming the field, when the field is absent or not of the
// expected kind.
Column Field(const TDunorCursor& journal, const char* name, Kind kind) {
  const TDunorField* f = journal.FieldByName(name);
  if (!f) throw JournalError(std::string("В журнале продаж нет поля «") + name + "»");
  if (!Fits(kind, f->FieldType)) {
    const char* what = kind == Kind::kText ? "текст" : kind == Kind::kNumber ? "число" : "дата";
    throw JournalError(std::string("Поле «") + name + "» журнала продаж — не " + what);
  }
  return Column{f};
}

// Collects the groups; `Key` is what tells them apart.
template <class Key>
class Groups {
 public:
  // index_ maps a key to its position in rows_ and keys_, which grow in step, so Keys()[k] is the
  // key of Rows()[k]. A returned reference holds only until the next new key, because rows_ may
  // reallocate.
  Row& At(const Key& key) {
    auto [it, added] = index_.try_emplace(key, rows_.size());
    if (added) {
      rows_.emplace_back();
      keys_.push_back(key);
    }
    return rows_[it->second];
  }
  std::vector<Row>& Rows() { return rows_; }
  const std::vector<Key>& Keys() const { return keys_; }

 private:
  std::unordered_map<Key, size_t> index_;
  std::vector<Row> rows_;
  std::vector<Key> keys_;
};

void Count(Row& row, double portions, double takings) {
  ++row.lines;
  row.portions += portions;
  row.takings += takings;
}

// The hours that had sales, from the hour after the longest stretch without.
int FirstHourOfTheDay(const std::vector<Row>& rows) {
  // The unknown-hour row (number -1) is left out by the known check, so every index stays within
  // 0-23.
  bool sold[24] = {};
  for (const Row& r : rows)
    if (r.known) sold[r.number] = true;
  int best = 0, bestGap = -1;
  for (int h = 0; h < 24; ++h) {
    if (!sold[h]) continue;
    // gap counts the unsold hours just before h, wrapping past midnight. Example: with sales only
    // at 10-23 and 0-1, h=10 looks back over 9 down to 2, giving gap 8, the largest; the day then
    // starts at 10, and 0 and 1 follow 23.
    int gap = 0;
    while (gap < 23 && !sold[(h + 23 - gap) % 24]) ++gap;
    // The strict comparison keeps the earliest hour on a tie; with no sales at all, best stays 0.
    if (gap > bestGap) {
      bestGap = gap;
      best = h;
    }
  }
  return best;
}

// Sorts a permutation of indices rather than the rows, so the comparator can use ansiNames, which
// lines up with report.rows by position. The rows are then moved into the new order.
void Order(Report& report, const std::vector<std::string>& ansiNames) {
  std::vector<size_t> order(report.rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const std::vector<Row>& rows = report.rows;
  const int firstHour = report.by == Grouping::kHour ? FirstHourOfTheDay(rows) : 0;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Row &x = rows[a], &y = rows[b];
    // Unknown groups sort after every known one.
    if (x.known != y.known) return x.known;
    switch (report.by) {
      case Grouping::kItem:
      case Grouping::kCategory:
      case Grouping::kWaiter:
        if (x.takings != y.takings) return x.takings > y.takings;
        // Equal takings fall back to comparing the names as the journal stores them, before their
        // conversion to UTF-8.
        return rtl::AnsiCompareStr(ansiNames[a], ansiNames[b]) < 0;
      // Hours are counted from firstHour. With firstHour 10, hour 23 maps to 13 and hour 1 maps to
      // 15, so 1 follows 23.
      case Grouping::kHour: return (x.number - firstHour + 24) % 24 < (y.number - firstHour + 24) % 24;
      case Grouping::kDay:
      case Grouping::kShift: return x.number < y.number;
    }
    return false;
  });
  std::vector<Row> sorted;
  sorted.reserve(rows.size());
  for (size_t i : order) sorted.push_back(std::move(report.rows[i]));
  report.rows = std::move(sorted);
}

// A record counts only when it has values and is neither deleted nor removed.
bool Valid(const TDunorRecord* r) { return r->Values && r->State != rsDeleted && r->State != rsRemoved; }

// The decimal value of an all-digit text, or -1 when any other character appears; an empty text
// gives 0.
int32_t Digits(std::string_view s) {
  int32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

const std::vector<Grouping>& Groupings() {
  static const std::vector<Grouping> kAll = {Grouping::kItem, Grouping::kCategory, Grouping::kWaiter,
                                             Grouping::kHour, Grouping::kDay,      Grouping::kShift};
  return kAll;
}

bool TimeOfLine(std::string_view text, int32_t& ms) {
  // The station writes H:mm:ss; reading that by hand is what makes a report
  // by hour fast on a big journal.
  const size_t n = text.size();
  // Fast path for length 7 or 8 with colons three and six characters from the end. For example,
  // "9:05:00" has n=7: the hour comes from the first character, the minutes from "05" and the
  // seconds from "00", giving 32700000 ms.
  if ((n == 7 || n == 8) && text[n - 3] == ':' && text[n - 6] == ':') {
    const int32_t h = Digits(text.substr(0, n - 6)), m = Digits(text.substr(n - 5, 2)), s = Digits(text.substr(n - 2));
    if (h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60) {
      ms = ((h * 60 + m) * 60 + s) * 1000;
      return true;
    }
  }
  // Any other form, or parts out of range, goes to the general parser, and the result must land
  // within one day.
  return rtl::TextToTime(text, ms) && ms >= 0 && ms < rtl::kMsPerDay;
}

bool HasShiftNumbers(const TDunorCursor& journal) {
  const TDunorField* f = journal.FieldByName(schema::field::kNsmena);
  return f && Fits(Kind::kNumber, f->FieldType);
}

std::string NoShiftNumbers() {
  return "В журнале продаж нет номеров смен: он заведен до того, как их стали записывать (нет поля «nsmena»). "
         "Отчет по сменам из него не составить.";
}

// With the day bounds at the int32 extremes, every real day lies strictly inside, so DayDecides
// settles each line without reading its time.
office::Period WholeJournal() {
  office::Period p;
  p.fromDay = std::numeric_limits<int32_t>::min();
  p.toDay = std::numeric_limits<int32_t>::max();
  p.toMs = rtl::kMsPerDay - 1;
  return p;
}

// Days of zero or less are skipped. first and last are written only when some record counts, so
// they are left untouched when the result is false.
bool JournalDays(const TDunorCursor& journal, int32_t& first, int32_t& last) {
  const Column date = Field(journal, schema::field::kDate, Kind::kDate);
  bool any = false;
  for (int i = 0; i < journal.RecordCount(); ++i) {
    const TDunorRecord* r = journal.Records(i);
    if (!Valid(r)) continue;
    const int32_t day = date.Whole(r->Values);
    if (day <= 0) continue;
    first = any ? std::min(first, day) : day;
    last = any ? std::max(last, day) : day;
    any = true;
  }
  return any;
}

// All fields are checked before any record is read, so a wrong journal throws before any counting.
// The shift check runs first, so its message names the missing shift numbers rather than giving
// Field's generic text.
Report BuildReport(const TDunorCursor& journal, Grouping by, const office::Period& period) {
  namespace f = schema::field;
  const Column date = Field(journal, f::kDate, Kind::kDate), time = Field(journal, f::kTime, Kind::kText),
               kol = Field(journal, f::kKol, Kind::kNumber), summ = Field(journal, f::kSumm, Kind::kNumber);
  // Only item, category and waiter read a text field. For hours, days and shifts textField is
  // null, and the numbered groups are used instead.
  const char* textField = by == Grouping::kItem       ? f::kBname
                          : by == Grouping::kCategory ? f::kType
                          : by == Grouping::kWaiter   ? f::kGarc
                                                      : nullptr;
  const Column text = textField ? Field(journal, textField, Kind::kText) : Column{};
  if (by == Grouping::kShift && !HasShiftNumbers(journal)) throw JournalError(NoShiftNumbers());
  const Column shift = by == Grouping::kShift ? Field(journal, f::kNsmena, Kind::kNumber) : Column{};

  Report report;
  report.by = by;
  Groups<std::string_view> named;
  Groups<int32_t> numbered;
  for (int i = 0; i < journal.RecordCount(); ++i) {
    const TDunorRecord* r = journal.Records(i);
    if (!Valid(r)) continue;
    const uint8_t* v = r->Values;
    const int32_t day = date.Whole(v);
    bool in = false;
    // The time text is converted only when the day does not settle the line, that is, on a
    // boundary day.
    if (!office::DayDecides(period, day, in))
      in = office::InPeriod(period, day, std::string(journal.GetString(v, *time.field)));
    if (!in) continue;
    const double portions = kol.Number(v), takings = summ.Number(v);
    Count(report.total, portions, takings);
    switch (by) {
      case Grouping::kItem:
      case Grouping::kCategory:
      case Grouping::kWaiter: Count(named.At(journal.GetString(v, *text.field)), portions, takings); break;
      case Grouping::kHour: {
        int32_t ms = 0;
        // Example: 32700000 / 3600000 = 9. A time that cannot be read goes to group -1.
        const int32_t hour = TimeOfLine(journal.GetString(v, *time.field), ms) ? ms / 3600000 : -1;
        Count(numbered.At(hour), portions, takings);
        break;
      }
      // Days of zero or less share group -1, the unknown day.
      case Grouping::kDay: Count(numbered.At(day > 0 ? day : -1), portions, takings); break;
      case Grouping::kShift: {
        const int32_t number = shift.Whole(v);
        Row& row = numbered.At(number > 0 ? number : -1);
        Count(row, portions, takings);
        int32_t ms = 0;
        if (day > 0 && TimeOfLine(journal.GetString(v, *time.field), ms)) {
          // Combines day and time into one number, so a later settlement always compares larger.
          const double at = double(day) * rtl::kMsPerDay + ms;
          // 0 means unset, so the first readable line sets the value; because day > 0, at is never
          // 0.
          if (row.firstSettled == 0 || at < row.firstSettled) row.firstSettled = at;
          if (at > row.lastSettled) row.lastSettled = at;
        }
        break;
      }
    }
  }

  std::vector<std::string> ansiNames;
  if (textField) {
    // The rows are moved out of named; its Keys() still supplies the names.
    report.rows = std::move(named.Rows());
    for (size_t k = 0; k < report.rows.size(); ++k) {
      // Each key is copied into a std::string that Order uses to compare names.
      ansiNames.emplace_back(named.Keys()[k]);
      report.rows[k].name = rtl::AnsiToUtf8(ansiNames.back());
      // An empty name marks the unknown group.
      report.rows[k].known = !ansiNames.back().empty();
    }
  } else {
    report.rows = std::move(numbered.Rows());
    for (size_t k = 0; k < report.rows.size(); ++k) {
      report.rows[k].number = numbered.Keys()[k];
      // -1 was the key of the unknown group.
      report.rows[k].known = report.rows[k].number >= 0;
    }
  }
  // Example: takings of 250 out of a total of 1000 give a share of 0.25; a zero total gives 0 to
  // every row.
  for (Row& row : report.rows) row.share = report.total.takings != 0 ? row.takings / report.total.takings : 0;
  report.total.share = report.total.takings != 0 ? 1 : 0;
  // Runs after names and shares are set, while ansiNames still lines up with the rows by position.
  Order(report, ansiNames);
  return report;
}

}  // namespace sales
