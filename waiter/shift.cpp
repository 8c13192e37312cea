#include "shift.h"

#include <unordered_map>

#include "save_table.h"
#include "station_messages.h"
#include "undo_log.h"

namespace waiter {

void DefineDayReport(TDunorTable& rTab) {
  rTab.FieldDefs.Clear();
  rTab.FieldDefs.Add("name", ftString, 60);
  rTab.FieldDefs.Add("kol", ftInteger);
  rTab.FieldDefs.Add("price", ftFloat);
  rTab.FieldDefs.Add("summ", ftFloat);
  rTab.FieldDefs.Add("type", ftString, 20);
  rTab.FieldDefs.Add("menuid", ftInteger);
}

CategorySums FillDayReport(TDunorDataset& menu, TDataSet& smena, TDunorTable& rTab) {
  // One pass over the shift instead of one per menu item.
  std::unordered_map<int32_t, int64_t> portions;
  TField* bid = smena.FieldByName("bid");
  TField* kol = smena.FieldByName("kol");
  for (smena.First(); !smena.Eof(); smena.Next()) portions[bid->AsInteger()] += kol->AsInteger();

  rTab.SetIndexFieldNames("");
  rTab.EmptyTable();
  CategorySums sums;
  menu.SetFiltered(false);
  TField* menuid = menu.FieldByName("menuid");
  for (menu.First(); !menu.Eof(); menu.Next()) {
    auto sold = portions.find(menuid->AsInteger());
    if (sold == portions.end() || sold->second <= 0) continue;
    const double price = menu.FieldByName("price")->AsFloat();
    const double summ = price * static_cast<double>(sold->second);
    rTab.Append();
    rTab.FieldByName("menuid")->SetAsInteger(sold->first);
    rTab.FieldByName("name")->SetAsString(menu.FieldByName("name")->AsString());
    rTab.FieldByName("type")->SetAsString(menu.FieldByName("type")->AsString());
    rTab.FieldByName("kol")->SetAsInteger(sold->second);
    rTab.FieldByName("price")->SetAsFloat(price);
    rTab.FieldByName("summ")->SetAsFloat(summ);
    rTab.Post();
    sums.total += summ;
  }
  rTab.SetSortOptions(vsoCaseInsensitive);
  rTab.SetIndexFieldNames("type");
  TField* type = rTab.FieldByName("type");
  TField* summ = rTab.FieldByName("summ");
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
  auto saveShift = [&] { SaveTable(smena, "smena.d", msg::ShiftNotClosed()); };
  if (journaled)
    saveShift();
  else
    SaveSecondOfTwo(
        undo, saveShift, [&] { journal.Append({}, msg::ShiftNotClosed()); }, journal.FileName());
  undo.Commit();
}

}  // namespace waiter
