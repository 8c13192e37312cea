/*
 * Builds the shift close's in-memory reports and moves the shift's lines into the sales journal.
 * FillDayReport and FillWaiterReport each read `smena` from first to last and refill an emptied
 * report table. ShiftNumber and CloseShift both use the journal's EndsWith to recognise a close
 * the journal already took. CloseShift rolls back through an UndoLog whose steps run in reverse if
 * a save fails.
 */
#include "shift.h"

#include "station_hall.h"

#include <map>
#include <tuple>
#include <unordered_map>

#include "rtl/datetime.h"

#include "dataset_scopes.h"
#include "save_table.h"
#include "schema.h"
#include "station_messages.h"
#include "undo_log.h"

namespace waiter {

namespace f = schema::field;

void DefineDayReport(TDunorTable& rTab) {
  // Clearing first keeps a second definition from duplicating fields.
  rTab.FieldDefs.Clear();
  rTab.FieldDefs.Add(f::kName, ftString, 60);
  rTab.FieldDefs.Add(f::kKol, ftInteger);
  rTab.FieldDefs.Add(f::kPrice, ftFloat);
  rTab.FieldDefs.Add(f::kSumm, ftFloat);
  rTab.FieldDefs.Add(f::kType, ftString, 20);
  rTab.FieldDefs.Add(f::kMenuId, ftInteger);
}

CategorySums FillDayReport(TDunorDataset& menu, TDataSet& smena, TDunorTable& rTab) {
  // One pass over the shift instead of one per menu item.
  std::unordered_map<int32_t, int64_t> portions;
  TField* bid = smena.FieldByName(f::kBid);
  TField* kol = smena.FieldByName(f::kKol);
  // Portions are summed per `bid` in one pass: lines of item 7 with kol 2 and 3 give 5.
  for (smena.First(); !smena.Eof(); smena.Next()) portions[bid->AsInteger()] += kol->AsInteger();

  // The index is dropped before emptying and filling; the sort by type is applied once every row
  // is in.
  rTab.SetIndexFieldNames("");
  rTab.EmptyTable();
  CategorySums sums;
  menu.SetFiltered(false);
  TField* menuid = menu.FieldByName(f::kMenuId);
  for (menu.First(); !menu.Eof(); menu.Next()) {
    auto sold = portions.find(menuid->AsInteger());
    // Items not sold, or whose portions net to 0 or less (3 and -3), get no row.
    if (sold == portions.end() || sold->second <= 0) continue;
    const double price = menu.FieldByName(f::kPrice)->AsFloat();
    // The current menu price is used: 5 portions at 120 give 600.
    const double summ = price * static_cast<double>(sold->second);
    RecordEdit row = RecordEdit::Append(rTab);
    rTab.FieldByName(f::kMenuId)->SetAsInteger(sold->first);
    rTab.FieldByName(f::kName)->SetAsString(menu.FieldByName(f::kName)->AsString());
    rTab.FieldByName(f::kType)->SetAsString(menu.FieldByName(f::kType)->AsString());
    rTab.FieldByName(f::kKol)->SetAsInteger(sold->second);
    rTab.FieldByName(f::kPrice)->SetAsFloat(price);
    rTab.FieldByName(f::kSumm)->SetAsFloat(summ);
    row.Post();
    // The total takes every row, including types that Add below does not match.
    sums.total += summ;
  }
  rTab.SetSortOptions(vsoCaseInsensitive);
  rTab.SetIndexFieldNames(f::kType);
  TField* type = rTab.FieldByName(f::kType);
  TField* summ = rTab.FieldByName(f::kSumm);
  // The category sums are read in the order of the type index.
  for (rTab.First(); !rTab.Eof(); rTab.Next()) sums.Add(type->AsString(), summ->AsFloat());
  // The report is left on its first row.
  rTab.First();
  return sums;
}

void DefineWaiterReport(TDunorTable& rGarc) {
  rGarc.FieldDefs.Clear();
  rGarc.FieldDefs.Add(f::kName, ftString, 40);
  rGarc.FieldDefs.Add("lines", ftInteger);
  rGarc.FieldDefs.Add(f::kSumm, ftFloat);
}

ShiftFigures FillWaiterReport(TDataSet& smena, TDunorTable& rGarc) {
  struct Waiter {
    int lines = 0;
    double takings = 0;
  };
  std::map<std::string, Waiter> waiters;
  ShiftFigures figures;
  // Settlements compare by day, then by time of day.
  std::tuple<int32_t, int32_t> first{0, 0}, last{0, 0};
  bool any = false;
  TField* garc = smena.FieldByName(f::kGarc);
  TField* summ = smena.FieldByName(f::kSumm);
  TField* date = smena.FieldByName(f::kDate);
  TField* time = smena.FieldByName(f::kTime);
  for (smena.First(); !smena.Eof(); smena.Next()) {
    Waiter& w = waiters[garc->AsString()];
    ++w.lines;
    w.takings += summ->AsFloat();
    figures.takings += summ->AsFloat();
    int32_t ms = 0;
    // A time that does not parse counts as 0 ms, but the stored text is still what is shown.
    if (!rtl::TextToTime(time->AsString(), ms)) ms = 0;
    const std::tuple<int32_t, int32_t> at{date->AsInteger(), ms};
    const std::string text = date->AsString() + " " + time->AsString();
    // First uses a strict comparison and last uses >=, so among equal moments first keeps the
    // earliest line read and last takes the latest.
    if (!any || at < first) {
      first = at;
      figures.first = text;
    }
    if (!any || at >= last) {
      last = at;
      figures.last = text;
    }
    any = true;
  }
  rGarc.SetIndexFieldNames("");
  rGarc.EmptyTable();
  // std::map iterates names in sorted order, so the rows are added by name.
  for (const auto& [name, w] : waiters) {
    RecordEdit row = RecordEdit::Append(rGarc);
    rGarc.FieldByName(f::kName)->SetAsString(name);
    rGarc.FieldByName("lines")->SetAsInteger(w.lines);
    rGarc.FieldByName(f::kSumm)->SetAsFloat(w.takings);
    row.Post();
  }
  rGarc.First();
  return figures;
}

int32_t ShiftNumber(TDataSet& smena, SalesJournal& journal) {
  if (!journal.NumbersShifts()) return 0;
  const int32_t last = journal.LastShiftNumber();
  // If the last shift is 12 and the journal ends with these lines under 12, the result is 12;
  // otherwise it is 13. An empty journal gives 1 without comparing.
  if (last > 0 && journal.EndsWith(ReadLines(smena), last)) return last;
  return last + 1;
}

void CloseShift(TDunorDataset& smena, SalesJournal& journal, int32_t shift) {
  // A hall's dataset does the whole close itself.
  if (auto* hall = dynamic_cast<StationHall*>(hall::Hall::Of(smena))) return hall->CloseShift(smena, shift);
  const std::vector<LineValues> lines = ReadLines(smena);
  // A close cut short after the journal took the shift (killed between the
  // two saves, or the shift's save and then the journal's write-back failed)
  // left the same lines in both. The journal's last lines equal to the whole
  // shift, settlement times and all, can be nothing else: the shift only
  // needs emptying.
  const bool journaled = journal.EndsWith(lines, shift);
  // The count before appending lets the undo step rewind the journal.
  const int32_t before = journal.RecordCount();
  bool emptied = false;
  UndoLog undo;  // after what its steps use: it may take them back as it ends
  if (!journaled) {
    journal.Append(lines, msg::ShiftNotClosed(), shift);
    undo.Add([&] { journal.Rewind(before); });
  }

  // Registered before EmptyTable so that a failure after emptying puts the lines back; before
  // emptying there is nothing to restore.
  undo.Add([&] {
    if (!emptied) return;
    for (const LineValues& line : lines) AppendLine(smena, line);
    smena.First();
  });
  smena.EmptyTable();
  emptied = true;
  auto saveShift = [&] { SaveTable(smena, schema::file::kSmena, msg::ShiftNotClosed()); };
  // An already journaled shift only needs its own save. Otherwise, the journal write-back (Append
  // with no lines after Rewind) is handed to SaveSecondOfTwo as the step that restores the
  // journal.
  if (journaled)
    saveShift();
  else
    SaveSecondOfTwo(
        undo, saveShift, [&] { journal.Append({}, msg::ShiftNotClosed()); }, journal.FileName());
  // Commit runs only after both saves succeed.
  undo.Commit();
}

}  // namespace waiter
