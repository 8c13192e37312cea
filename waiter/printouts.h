// The station's three printouts: the kitchen ticket ("zakkuh.frf"), the bill
// ("check.frf") and the day report ("dayrep.frf"). Each loads its template
// from the working folder, writes its named text objects, prepares the
// report over the data sets added to `rep` and prints page 1. Every failure
// (a missing or broken template, a missing object, the printer) throws the
// report's error naming the file or object, before any table changes.
#pragma once

#include <string>

#include "fr_report.h"
#include "order_lines.h"
#include "shift.h"

namespace waiter {

// "date", "time", "garc", "stol", and "mark" (empty, «ПОВТОР» or «ОТМЕНА»)
// when the template has it; one copy.
report::PrintResult PrintKitchenTicket(TfrReport& rep, const Moment& now, const std::string& garc, int stol,
                                       const std::string& mark = {});

// "date", "time", "garc", "stol", "summkuh", "summbar", "summpr", "summit"
// (the sums with " р."; "summit" the total of every line); two copies.
report::PrintResult PrintBill(TfrReport& rep, const Moment& now, const std::string& garc, int stol,
                              const CategorySums& sums);

// "date" (date, a blank, time), "kuh", "bar", "usl", "vsego", "garc"; and
// where the template has them, "nsmena" (the shift's number, empty when the
// journal numbers none), "first", "last" (the first and last settlement)
// and "vyruchka" (the takings: the money billed); one copy.
report::PrintResult PrintDayReport(TfrReport& rep, const Moment& now, const std::string& garc, const CategorySums& sums,
                                   int32_t shift, const ShiftFigures& figures);

}  // namespace waiter
