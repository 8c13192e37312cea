#include "order_lines.h"

#include <cmath>
#include <stdexcept>

#include "record_store.h"
#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "rtl/numconv.h"
#include "save_table.h"
#include "station_messages.h"
#include "undo_log.h"

namespace waiter {

const std::vector<std::string>& LineFieldNames() {
  static const std::vector<std::string> kNames = {"date",  "time", "stol",  "garc", "bid",
                                                  "bname", "kol",  "price", "summ", "type"};
  return kNames;
}

LineValues ReadLine(const TDataSet& lines) {
  LineValues values;
  values.reserve(LineFieldNames().size());
  for (const std::string& name : LineFieldNames()) values.push_back(lines.FieldByName(name)->Value());
  return values;
}

void AppendLine(TDataSet& lines, const LineValues& values) {
  lines.Append();
  try {
    for (size_t i = 0; i < values.size(); ++i) lines.FieldByName(LineFieldNames()[i])->SetValue(values[i]);
    lines.Post();
  } catch (...) {
    lines.Cancel();
    throw;
  }
}

std::vector<LineValues> ReadLines(TDataSet& lines) {
  std::vector<LineValues> out;
  for (lines.First(); !lines.Eof(); lines.Next()) out.push_back(ReadLine(lines));
  return out;
}

void DeleteRecords(TDataSet& table, const std::vector<TBookmark>& bookmarks) {
  for (auto it = bookmarks.rbegin(); it != bookmarks.rend(); ++it) {
    table.GotoBookmark(*it);
    table.Delete();
  }
}

Moment MomentAt(double dateTime) {
  Moment m;
  m.dateTime = dateTime;
  m.day = static_cast<int32_t>(std::floor(dateTime / rtl::kMsPerDay));
  const auto ms = static_cast<int32_t>(dateTime - static_cast<double>(m.day) * rtl::kMsPerDay);
  m.date = rtl::DateToText(m.day);
  m.time = rtl::TimeToText(ms);
  return m;
}

Moment Now() { return MomentAt(rtl::Now()); }

std::optional<std::string> FindWaiter(TDataSet& garc, const std::string& code) {
  if (code.empty()) return std::nullopt;
  TField* codeField = garc.FieldByName("code");
  TField* nameField = garc.FieldByName("name");
  for (garc.First(); !garc.Eof(); garc.Next())
    if (codeField->AsString() == code) return nameField->AsString();
  return std::nullopt;
}

bool LineBelongs(int stol, const std::string& type, int stolNo, bool kitchenOnly) {
  return stol == stolNo && (!kitchenOnly || type == kKitchen);
}

void CategorySums::Add(const std::string& type, double summ) {
  if (type == kBar)
    bar += summ;
  else if (type == kKitchen)
    kitchen += summ;
  else if (type == kOther)
    other += summ;
}

CategorySums SumLines(TDataSet& lines) {
  CategorySums sums;
  TField* type = lines.FieldByName("type");
  TField* summ = lines.FieldByName("summ");
  for (lines.First(); !lines.Eof(); lines.Next()) {
    const double s = summ->AsFloat();
    sums.Add(type->AsString(), s);
    sums.total += s;
  }
  return sums;
}

std::string NumberText(double value) { return rtl::FloatToText(value); }

std::string MoneyText(double value) { return NumberText(value) + " р."; }

void AddOrderLine(TDunorDataset& zal, TDataSet& menu, int stol, const std::string& garc, int kol, const Moment& now) {
  if (!menu.Active() || menu.IsEmpty()) throw std::runtime_error(msg::NoItemChosen());
  const double price = menu.FieldByName("price")->AsFloat();
  zal.Append();
  try {
    zal.FieldByName("date")->SetAsDateTime(now.dateTime);
    zal.FieldByName("time")->SetAsString(now.time);
    zal.FieldByName("stol")->SetAsInteger(stol);
    zal.FieldByName("garc")->SetAsString(garc);
    zal.FieldByName("bid")->SetAsInteger(menu.FieldByName("menuid")->AsInteger());
    zal.FieldByName("bname")->SetAsString(menu.FieldByName("name")->AsString());
    zal.FieldByName("kol")->SetAsInteger(kol);
    zal.FieldByName("price")->SetAsFloat(price);
    zal.FieldByName("summ")->SetAsFloat(static_cast<double>(kol) * price);
    zal.FieldByName("type")->SetAsString(menu.FieldByName("type")->AsString());
    zal.Post();
  } catch (...) {
    zal.Cancel();
    throw;
  }
  const TBookmark line = zal.GetBookmark();
  UndoLog undo;
  undo.Add([&] {
    zal.GotoBookmark(line);
    zal.Delete();
  });
  SaveTable(zal, "zal.d", msg::LineNotAdded());
  undo.Commit();
}

void DeleteOrderLine(TDunorDataset& zal) { DeleteRecord(zal, "zal.d", msg::LineNotDeleted()); }

void SettleTable(TDunorDataset& zal, TDunorDataset& smena, const Moment& now) {
  const std::vector<LineValues> lines = ReadLines(zal);
  std::vector<TBookmark> moved;
  size_t deleted = 0;
  UndoLog undo;  // after what its steps use: it may take them back as it ends
  undo.Add([&] { DeleteRecords(smena, moved); });
  for (LineValues line : lines) {
    // A settled line carries the settlement's day and time.
    line[0] = TFieldValue::OfInt(now.day);
    line[1] = TFieldValue::OfText(rtl::Utf8ToAnsi(now.time));
    AppendLine(smena, line);
    moved.push_back(smena.GetBookmark());
  }
  SaveTable(smena, "smena.d", msg::TableNotSettled());

  undo.Add([&] {
    for (size_t i = 0; i < deleted; ++i) AppendLine(zal, lines[i]);
    zal.First();
  });
  zal.First();
  for (; deleted < lines.size(); ++deleted) zal.Delete();
  SaveSecondOfTwo(
      undo, [&] { SaveTable(zal, "zal.d", msg::TableNotSettled()); },
      [&] { SaveTable(smena, "smena.d", msg::TableNotSettled()); }, "smena.d");
  undo.Commit();
}

bool HasOpenLines(const TDunorDataset& zal) {
  const TDunorCursor* cursor = zal.Cursor();
  if (!cursor) return false;
  for (int i = 0; i < cursor->RecordCount(); ++i) {
    const uint8_t state = cursor->Records(i)->State;
    if (state != rsDeleted && state != rsRemoved) return true;
  }
  return false;
}

}  // namespace waiter
