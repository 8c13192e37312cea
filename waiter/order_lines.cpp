/*
 * Order-line logic over the open lines (zal) and settled lines (smena). Lines are read and written
 * as value vectors in OrderLineFields order. Money is summed per category, per table or over the
 * view. Each change to a table is first made in memory. A step that takes it back is added to an
 * UndoLog, and Commit runs only after the saves have returned. Settling a table moves its lines
 * into smena in one of two ways: on a server table both tables are saved as one change set,
 * otherwise smena is saved first and zal second.
 */
#include "order_lines.h"

#include <cmath>

#include "dataset_scopes.h"
#include "record_store.h"
#include "refusal.h"
#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "rtl/numconv.h"
#include "save_table.h"
#include "schema.h"
#include "station_messages.h"
#include "undo_log.h"

namespace waiter {

namespace f = schema::field;

// Values come from the current record, one per name of OrderLineFields and in that order.
// AppendLine relies on the same index-to-field mapping.
LineValues ReadLine(const TDataSet& lines) {
  LineValues values;
  values.reserve(schema::OrderLineFields().size());
  for (const std::string& name : schema::OrderLineFields()) values.push_back(lines.FieldByName(name)->Value());
  return values;
}

// An empty id leaves the new record's identity to the dataset. Value i goes to field i of
// OrderLineFields.
void AppendLine(TDunorDataset& lines, const LineValues& values, const dunor::RecordId& id) {
  RecordEdit line = RecordEdit::Append(lines);
  if (!id.Empty()) lines.SetRecordIdentity(id);
  for (size_t i = 0; i < values.size(); ++i) lines.FieldByName(schema::OrderLineFields()[i])->SetValue(values[i]);
  line.Post();
}

// Walks the whole dataset from First and leaves it at Eof.
std::vector<LineValues> ReadLines(TDataSet& lines) {
  std::vector<LineValues> out;
  for (lines.First(); !lines.Eof(); lines.Next()) out.push_back(ReadLine(lines));
  return out;
}

void DeleteRecords(TDataSet& table, const std::vector<TBookmark>& bookmarks) {
  // Deletes the bookmarked records in reverse of the order given.
  for (auto it = bookmarks.rbegin(); it != bookmarks.rend(); ++it) {
    table.GotoBookmark(*it);
    table.Delete();
  }
}

// The time is in milliseconds. The day is floor(dateTime / kMsPerDay) and the remainder is the
// time of day. For example, 1.5 × kMsPerDay gives day 1 and half a day of milliseconds. floor
// sends negative values to the earlier day.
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
  // An empty code returns nullopt without scanning. Otherwise the first matching code wins,
  // leaving the cursor on that record, or at Eof when nothing matches.
  if (code.empty()) return std::nullopt;
  TField* codeField = garc.FieldByName(f::kCode);
  TField* nameField = garc.FieldByName(f::kName);
  for (garc.First(); !garc.Eof(); garc.Next())
    if (codeField->AsString() == code) return nameField->AsString();
  return std::nullopt;
}

bool LineBelongs(int stol, const std::string& type, int stolNo, bool kitchenOnly) {
  return stol == stolNo && (!kitchenOnly || type == schema::kKitchen);
}

// Types other than bar, kitchen and other add to no category, though SumLines still counts them in
// the total.
void CategorySums::Add(const std::string& type, double summ) {
  if (type == schema::kBar)
    bar += summ;
  else if (type == schema::kKitchen)
    kitchen += summ;
  else if (type == schema::kOther)
    other += summ;
}

// Moves the cursor through every record, unlike ViewSum, which reads rows by index.
CategorySums SumLines(TDataSet& lines) {
  CategorySums sums;
  TField* type = lines.FieldByName(f::kType);
  TField* summ = lines.FieldByName(f::kSumm);
  for (lines.First(); !lines.Eof(); lines.Next()) {
    const double s = summ->AsFloat();
    sums.Add(type->AsString(), s);
    sums.total += s;
  }
  return sums;
}

double ViewSum(const TDunorDataset& lines) {
  const TField& summ = *lines.FieldByName(f::kSumm);
  double sum = 0;
  for (int row = 0; row < lines.ViewCount(); ++row) sum += lines.RowValue(row, summ).Float;
  return sum;
}

// Keyed by table number. std::map keeps the tables in ascending order.
std::map<int, double> SumsByTable(const TDunorDataset& lines) {
  const TField& stol = *lines.FieldByName(f::kStol);
  const TField& summ = *lines.FieldByName(f::kSumm);
  std::map<int, double> sums;
  for (int row = 0; row < lines.ViewCount(); ++row)
    sums[static_cast<int>(lines.RowValue(row, stol).Int)] += lines.RowValue(row, summ).Float;
  return sums;
}

// Walks every cursor record, not only the view, and skips those whose State is past rsInserted.
// lastWaiter ends up as the waiter of the last counted record in cursor order. With no cursor the
// result is empty.
std::map<int, TableState> TableStates(const TDunorDataset& zal) {
  std::map<int, TableState> states;
  const TDunorCursor* cursor = zal.Cursor();
  if (!cursor) return states;
  const TField& stol = *zal.FieldByName(f::kStol);
  const TField& summ = *zal.FieldByName(f::kSumm);
  const TField& garc = *zal.FieldByName(f::kGarc);
  for (int i = 0; i < cursor->RecordCount(); ++i) {
    const TDunorRecord* e = cursor->Records(i);
    if (e->State > rsInserted) continue;
    TableState& s = states[static_cast<int>(zal.RecordValue(e, stol).Int)];
    ++s.lines;
    s.sum += zal.RecordValue(e, summ).Float;
    s.lastWaiter = garc.DisplayTextOf(zal.RecordValue(e, garc));
  }
  return states;
}

std::string NumberText(double value) { return rtl::FloatToText(value); }

std::string MoneyText(double value) { return NumberText(value) + " р."; }

void AddOrderLine(TDunorDataset& zal, TDataSet& menu, int stol, const std::string& garc, int kol, const Moment& now) {
  // Both checks throw before anything changes. kol must lie within kMinPortions to kMaxPortions.
  if (!menu.Active() || menu.IsEmpty()) throw Refusal(msg::NoItemChosen());
  if (kol < kMinPortions || kol > kMaxPortions) throw Refusal(msg::PortionsOutOfRange(std::to_string(kol)));
  const double price = menu.FieldByName(f::kPrice)->AsFloat();
  {
    RecordEdit line = RecordEdit::Append(zal);
    zal.FieldByName(f::kDate)->SetAsDateTime(now.dateTime);
    zal.FieldByName(f::kTime)->SetAsString(now.time);
    zal.FieldByName(f::kStol)->SetAsInteger(stol);
    zal.FieldByName(f::kGarc)->SetAsString(garc);
    zal.FieldByName(f::kBid)->SetAsInteger(menu.FieldByName(f::kMenuId)->AsInteger());
    zal.FieldByName(f::kBname)->SetAsString(menu.FieldByName(f::kName)->AsString());
    zal.FieldByName(f::kKol)->SetAsInteger(kol);
    zal.FieldByName(f::kPrice)->SetAsFloat(price);
    // For example, 3 portions at 120.5 give 361.5.
    zal.FieldByName(f::kSumm)->SetAsFloat(static_cast<double>(kol) * price);
    zal.FieldByName(f::kType)->SetAsString(menu.FieldByName(f::kType)->AsString());
    line.Post();
  }
  // The bookmark of the posted line lets the undo step delete exactly that line if the save
  // throws.
  const TBookmark line = zal.GetBookmark();
  UndoLog undo;
  undo.Add(zal, [&] {
    zal.GotoBookmark(line);
    zal.Delete();
  });
  SaveTable(zal, schema::file::kZal, msg::LineNotAdded());
  undo.Commit();
}

void DeleteOrderLine(TDunorDataset& zal) { DeleteRecord(zal, schema::file::kZal, msg::LineNotDeleted()); }

namespace {

// A settled line carries the settlement's day and time.
void Stamp(LineValues& line, const Moment& now) {
  // Assumes the first two OrderLineFields are the date, stored as a day number, and the time,
  // stored as ANSI text.
  line[0] = TFieldValue::OfInt(now.day);
  line[1] = TFieldValue::OfText(rtl::Utf8ToAnsi(now.time));
}

// On a hall: both tables changed in memory, then one change set.
void SettleOnHall(TDunorDataset& zal, TDunorDataset& smena, const Moment& now) {
  // Each line's identity is kept so its smena copy gets the same RecordId.
  std::vector<LineValues> lines;
  std::vector<dunor::RecordId> ids;
  for (zal.First(); !zal.Eof(); zal.Next()) {
    lines.push_back(ReadLine(zal));
    ids.push_back(zal.RecordIdentity());
  }
  UndoLog undo;
  // Both tables are registered with empty steps, and the combined save goes through SaveBoth.
  undo.Add(smena, {});
  undo.Add(zal, {});
  for (size_t i = 0; i < lines.size(); ++i) {
    Stamp(lines[i], now);
    AppendLine(smena, lines[i], ids[i]);
  }
  zal.First();
  // Deletes as many records as were read, starting at First, relying on each Delete moving onto
  // the next record.
  for (size_t i = 0; i < lines.size(); ++i) zal.Delete();
  SaveBoth(undo, smena, schema::file::kSmena, zal, schema::file::kZal, msg::TableNotSettled());
}

}  // namespace

void SettleTable(TDunorDataset& zal, TDunorDataset& smena, const Moment& now) {
  // A server table takes the single change-set path. Local files are saved one after the other
  // below.
  if (zal.ServerTable()) return SettleOnHall(zal, smena, now);
  const std::vector<LineValues> lines = ReadLines(zal);
  std::vector<TBookmark> moved;
  // Counts the zal deletions made so far, so the undo re-appends only those lines.
  size_t deleted = 0;
  UndoLog undo;  // after what its steps use: it may take them back as it ends
  // If a later save throws, this step deletes the lines already copied into smena.
  undo.Add([&] { DeleteRecords(smena, moved); });
  // Each line is copied by value, so Stamp leaves `lines` unstamped for the undo that re-appends
  // them to zal.
  for (LineValues line : lines) {
    Stamp(line, now);
    AppendLine(smena, line);
    moved.push_back(smena.GetBookmark());
  }
  SaveTable(smena, schema::file::kSmena, msg::TableNotSettled());

  undo.Add([&] {
    for (size_t i = 0; i < deleted; ++i) AppendLine(zal, lines[i]);
    zal.First();
  });
  zal.First();
  for (; deleted < lines.size(); ++deleted) zal.Delete();
  // The zal save and a further smena save both go to SaveSecondOfTwo.
  SaveSecondOfTwo(
      undo, [&] { SaveTable(zal, schema::file::kZal, msg::TableNotSettled()); },
      [&] { SaveTable(smena, schema::file::kSmena, msg::TableNotSettled()); }, schema::file::kSmena);
  undo.Commit();
}

bool HasOpenLines(const TDunorDataset& zal) {
  const TDunorCursor* cursor = zal.Cursor();
  if (!cursor) return false;
  // Any cursor record not deleted or removed counts as open, including records outside the view.
  for (int i = 0; i < cursor->RecordCount(); ++i) {
    const uint8_t state = cursor->Records(i)->State;
    if (state != rsDeleted && state != rsRemoved) return true;
  }
  return false;
}

}  // namespace waiter
