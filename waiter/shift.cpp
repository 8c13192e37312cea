#include "shift.h"

#include <unordered_map>

#include "dataset_scopes.h"
#include "save_table.h"
#include "schema.h"
#include "station_messages.h"
#include "undo_log.h"

namespace waiter {

namespace f = schema::field;

void DefineDayReport(TDunorTable& rTab) {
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
  for (smena.First(); !smena.Eof(); smena.Next()) portions[bid->AsInteger()] += kol->AsInteger();

  rTab.SetIndexFieldNames("");
  rTab.EmptyTable();
  CategorySums sums;
  menu.SetFiltered(false);
  TField* menuid = menu.FieldByName(f::kMenuId);
  for (menu.First(); !menu.Eof(); menu.Next()) {
    auto sold = portions.find(menuid->AsInteger());
    if (sold == portions.end() || sold->second <= 0) continue;
    const double price = menu.FieldByName(f::kPrice)->AsFloat();
    const double summ = price * static_cast<double>(sold->second);
    RecordEdit row = RecordEdit::Append(rTab);
    rTab.FieldByName(f::kMenuId)->SetAsInteger(sold->first);
    rTab.FieldByName(f::kName)->SetAsString(menu.FieldByName(f::kName)->AsString());
    rTab.FieldByName(f::kType)->SetAsString(menu.FieldByName(f::kType)->AsString());
    rTab.FieldByName(f::kKol)->SetAsInteger(sold->second);
    rTab.FieldByName(f::kPrice)->SetAsFloat(price);
    rTab.FieldByName(f::kSumm)->SetAsFloat(summ);
    row.Post();
    sums.total += summ;
  }
  rTab.SetSortOptions(vsoCaseInsensitive);
  rTab.SetIndexFieldNames(f::kType);
  TField* type = rTab.FieldByName(f::kType);
  TField* summ = rTab.FieldByName(f::kSumm);
  for (rTab.First(); !rTab.Eof(); rTab.Next()) sums.Add(type->AsString(), summ->AsFloat());
  rTab.First();
  return sums;
}

void CloseShift(TDunorDataset& smena, SalesJournal& journal) {
  const std::vector<LineValues> lines = ReadLines(smena);
  // A close cut short after the journal took the shift (killed between the
  // two saves, or the shift's save and then the journal's write-back failed)
  // left the same lines in both. The journal's last lines equal to the whole
  // shift, settlement times and all, can be nothing else: the shift only
  // needs emptying.
  const bool journaled = journal.EndsWith(lines);
  const int32_t before = journal.RecordCount();
  bool emptied = false;
  UndoLog undo;  // after what its steps use: it may take them back as it ends
  if (!journaled) {
    journal.Append(lines, msg::ShiftNotClosed());
    undo.Add([&] { journal.Rewind(before); });
  }

  undo.Add([&] {
    if (!emptied) return;
    for (const LineValues& line : lines) AppendLine(smena, line);
    smena.First();
  });
  smena.EmptyTable();
  emptied = true;
  auto saveShift = [&] { SaveTable(smena, schema::file::kSmena, msg::ShiftNotClosed()); };
  if (journaled)
    saveShift();
  else
    SaveSecondOfTwo(
        undo, saveShift, [&] { journal.Append({}, msg::ShiftNotClosed()); }, journal.FileName());
  undo.Commit();
}

}  // namespace waiter
