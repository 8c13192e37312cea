// What the waiter station decides and computes about order lines, without
// windows: signing in by code, the menu search, the table's filter, the sums
// by category, entering and deleting a line and settling a table. The
// windows call these and tests drive them directly.
//
// Every function that changes tables saves them before it returns. When a
// save fails it puts back in memory exactly what it changed (never through
// CancelChanges) and throws ESaveFailed (save_table.h) naming the file, the
// reason and where the lines are now. What the waiter asked for against the
// station's rules is refused with a Refusal (refusal.h) before anything
// changes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DunorTbl.h"

namespace waiter {

// The ten values of an order line, in the order of schema::OrderLineFields().
using LineValues = std::vector<TFieldValue>;
// The current record's ten values.
LineValues ReadLine(const TDataSet& lines);
// Appends and posts a line with these values; on a hall with the identity
// `id` when one is given (a line moved on keeps its own).
void AppendLine(TDunorDataset& lines, const LineValues& values, const dunor::RecordId& id = {});
// Every line of the view, from the first.
std::vector<LineValues> ReadLines(TDataSet& lines);
// Deletes the records of `bookmarks`, the last first (taking back appends).
void DeleteRecords(TDataSet& table, const std::vector<TBookmark>& bookmarks);

// One reading of the clock for everything a handler stamps.
struct Moment {
  double dateTime = 0;  // day number * 86 400 000 + milliseconds
  int32_t day = 0;      // what a date field stores
  std::string date;     // short date format
  std::string time;     // long time format
};
Moment Now();
Moment MomentAt(double dateTime);

// The name of the first waiter, in table order, whose code is exactly `code`
// (letter case counts); nothing for an empty code or no match.
std::optional<std::string> FindWaiter(TDataSet& garc, const std::string& code);

// The table window's filter: lines of table `stolNo`, and with `kitchenOnly`
// only those of the kitchen category.
bool LineBelongs(int stol, const std::string& type, int stolNo, bool kitchenOnly);

struct CategorySums {
  double bar = 0, kitchen = 0, other = 0;
  double total = 0;  // every line, whatever its category
  // Adds `summ` to the sum of `type` when it is exactly one of the three.
  void Add(const std::string& type, double summ);
};
// Sums `summ` of the view's lines, from its first to its last; the view is
// left on its last line.
CategorySums SumLines(TDataSet& lines);

// The sum of `summ` over the rows of the view, read without moving it.
double ViewSum(const TDunorDataset& lines);
// The same by table: `summ` of every row of the view added up per `stol`;
// tables without a line are not in it.
std::map<int, double> SumsByTable(const TDunorDataset& lines);

// What the hall map shows of a table: its open lines, their sum, and the
// waiter of the last of them.
struct TableState {
  int lines = 0;
  double sum = 0;
  std::string lastWaiter;
  bool operator==(const TableState&) const = default;
};
// Every table with open lines, whatever the view shows, without moving it.
std::map<int, TableState> TableStates(const TDunorDataset& zal);

// The general number format with the regional decimal separator: 0, 7.5,
// 250.5, up to 15 significant digits.
std::string NumberText(double value);
// NumberText and " р.".
std::string MoneyText(double value);

// The portions of one line: 1 to 999.
inline constexpr int kMinPortions = 1;
inline constexpr int kMaxPortions = 999;

// Stores a line of `kol` portions of `menu`'s current item for table `stol`,
// entered by `garc`, and saves "zal.d". Refuses when the menu view is empty
// (the search found no item) or `kol` is not 1 to 999.
void AddOrderLine(TDunorDataset& zal, TDataSet& menu, int stol, const std::string& garc, int kol, const Moment& now);

// Deletes `zal`'s current line and saves "zal.d". On an empty view the
// framework's own error is raised and nothing changes.
void DeleteOrderLine(TDunorDataset& zal);

// Moves every line of `zal`'s view to `smena`, stamped with `now`, and
// removes them from `zal`. "smena.d" is saved before "zal.d": an interrupted
// settlement can leave a line in both files, never in neither. On a hall the
// move is one change set and each line keeps its identity.
void SettleTable(TDunorDataset& zal, TDunorDataset& smena, const Moment& now);

// True when the table holds any line, whatever its view shows.
bool HasOpenLines(const TDunorDataset& zal);

}  // namespace waiter
