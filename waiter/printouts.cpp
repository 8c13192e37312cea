/*
 * Every printout goes through Print, which loads its template, writes the named text objects and
 * prints; each public function only turns its moment, waiter, table and sums into those objects,
 * picks a template file and sets the number of copies.
 */
#include "printouts.h"

#include <optional>
#include <utility>
#include <vector>

namespace waiter {

namespace {

using Objects = std::vector<std::pair<const char*, std::string>>;

// `optional` objects are written where the template has them: a cafe's
// older template without them still prints.
report::PrintResult Print(TfrReport& rep, const char* templateFile, const Objects& objects, int copies,
                          const Objects& optional = {}) {
  // Loading comes first because the objects written below are looked up in the loaded template,
  // and PrepareReport builds from it.
  rep.LoadFromFile(templateFile);
  // Required objects use FindObject, so a template without one fails here before anything prints;
  // optional ones are skipped when FindObjectIfAny finds nothing.
  for (const auto& [name, text] : objects) rep.FindObject(name).SetMemo(text);
  for (const auto& [name, text] : optional)
    if (std::optional<TfrMemoView> object = rep.FindObjectIfAny(name)) object->SetMemo(text);
  rep.PrepareReport();
  // Prints page "1" of the prepared report, `copies` times.
  return rep.PrintPreparedReport("1", copies, false);
}

}  // namespace

report::PrintResult PrintKitchenTicket(TfrReport& rep, const Moment& now, const std::string& garc, int stol,
                                       const std::string& mark) {
  return Print(rep, "zakkuh.frf",
               {{"date", now.date}, {"time", now.time}, {"garc", garc}, {"stol", std::to_string(stol)}}, 1,
               {{"mark", mark}});
}

report::PrintResult PrintBill(TfrReport& rep, const Moment& now, const std::string& garc, int stol,
                              const CategorySums& sums) {
  // Each sum goes through MoneyText: a kitchen sum of 250.5 becomes "250.5 р." with the regional
  // decimal separator.
  return Print(rep, "check.frf",
               {{"date", now.date},
                {"time", now.time},
                {"garc", garc},
                {"stol", std::to_string(stol)},
                {"summkuh", MoneyText(sums.kitchen)},
                {"summbar", MoneyText(sums.bar)},
                {"summpr", MoneyText(sums.other)},
                {"summit", MoneyText(sums.total)}},
               2);
}

report::PrintResult PrintDayReport(TfrReport& rep, const Moment& now, const std::string& garc, const CategorySums& sums,
                                   int32_t shift, const ShiftFigures& figures) {
  // The day report writes its sums with NumberText, without " р.". "nsmena" is empty for a shift
  // of 0 or less, so a journal that numbers no shifts prints a blank while shift 12 prints "12".
  return Print(rep, "dayrep.frf",
               {{"date", now.date + " " + now.time},
                {"kuh", NumberText(sums.kitchen)},
                {"bar", NumberText(sums.bar)},
                {"usl", NumberText(sums.other)},
                {"vsego", NumberText(sums.total)},
                {"garc", garc}},
               1,
               {{"nsmena", shift > 0 ? std::to_string(shift) : std::string()},
                {"first", figures.first},
                {"last", figures.last},
                {"vyruchka", NumberText(figures.takings)}});
}

}  // namespace waiter
