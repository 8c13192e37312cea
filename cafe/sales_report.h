// Sales figures from the journal (oper.d): its lines in a period, grouped by
// menu item, category, waiter, hour of the day, day or shift, with the
// lines, portions, takings and share of each group and of them all. One
// pass over the table's records, reading their slots in place, so that the
// back office's window and `dunor report` give the same figures, at once
// on millions of lines. Qt-free.
//
//   sales::Report r = sales::BuildReport(*tOper.Cursor(), sales::Grouping::kWaiter, period);
//   for (const sales::Row& row : r.rows) ... row.name, row.lines, row.takings, row.share ...
//   r.total.takings;   // every line of the period
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sales_period.h"

class TDunorCursor;

namespace sales {

enum class Grouping { kItem, kCategory, kWaiter, kHour, kDay, kShift };

// Every grouping, in the order they are offered.
const std::vector<Grouping>& Groupings();

struct Row {
  // What the group's lines share: the item's name, the category or the
  // waiter (UTF-8), or the hour (0-23), the day number or the shift number.
  std::string name;
  int32_t number = 0;
  // False for the group of lines that lack it: no name, a time that is no
  // time of day, no date, no shift number.
  bool known = true;
  int64_t lines = 0;
  double portions = 0;
  double takings = 0;
  double share = 0;  // of the total takings, as a fraction of 1; 0 when the total is 0
  // Shifts only: the first and the last settlement among the shift's lines
  // in the period (rtl date-time values); 0 when no line's time is readable.
  double firstSettled = 0, lastSettled = 0;
};

struct Report {
  Grouping by = Grouping::kItem;
  // Items, categories and waiters by takings, largest first, then by name;
  // hours in the order of the working day (from the first hour after the
  // longest stretch of hours without sales, so that a night past midnight
  // follows its evening); days and shifts ascending. The group of lines
  // without the value comes last.
  std::vector<Row> rows;
  Row total;  // every line of the period
};

// The journal lacks a field the report reads (a damaged or foreign file),
// or, for shifts, the shift numbers. The text says which, UTF-8.
class JournalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when the journal holds shift numbers (a journal from before they
// were kept has no such field); NoShiftNumbers() says why there are none.
bool HasShiftNumbers(const TDunorCursor& journal);
std::string NoShiftNumbers();

// The lines of `journal` within `period` (office::InPeriod: both ends
// included), grouped. The journal is only read. Throws JournalError.
Report BuildReport(const TDunorCursor& journal, Grouping by, const office::Period& period);

// A period that holds every line.
office::Period WholeJournal();
// The first and the last day that lines of the journal fall on; false when
// it holds no line with a date.
bool JournalDays(const TDunorCursor& journal, int32_t& first, int32_t& last);

// A line's time text as a time of day: "9:05:00" and "09:05:00" at once,
// any other form the long time format reads through rtl::TextToTime.
bool TimeOfLine(std::string_view text, int32_t& ms);

}  // namespace sales
