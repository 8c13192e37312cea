/*
 * WriteRecord and DeleteCurrentRecord change a dataset in memory and each returns a closure that
 * reverses that one change. StoreRecord and DeleteRecord hand that closure to an UndoLog, save the
 * table with SaveTable, and call Commit only after SaveTable returns. A save that throws therefore
 * skips Commit. NextId reads the table's last record with any filter switched off.
 */
#include "record_store.h"

#include "dataset_scopes.h"
#include "save_table.h"
#include "undo_log.h"

namespace {

// Picks the setter from the variant's kind. An array value leaves the field untouched.
void SetField(TField& f, const TVariant& v) {
  switch (v.kind) {
    case TVariant::vNull: f.Clear(); break;
    case TVariant::vBool: f.SetAsBoolean(v.i != 0); break;
    case TVariant::vText: f.SetAsString(v.s); break;
    case TVariant::vInt:
    case TVariant::vFloat: {
      // An integer is widened to double here so that a date field takes both kinds through
      // SetAsDateTime, while other fields keep SetAsInteger for integers.
      const double number = v.kind == TVariant::vInt ? static_cast<double>(v.i) : v.f;
      if (f.DataType() == ftDate || f.DataType() == ftDateTime)
        f.SetAsDateTime(number);
      else if (v.kind == TVariant::vInt)
        f.SetAsInteger(v.i);
      else
        f.SetAsFloat(v.f);
      break;
    }
    case TVariant::vArray: break;
  }
}

}  // namespace

std::function<void()> WriteRecord(TDataSet& table, bool isNew, const FieldValues& values) {
  // Old values are saved only when editing, and only for the fields named in `values`, so the undo
  // restores exactly those fields.
  std::vector<std::pair<TField*, TFieldValue>> old;
  if (!isNew)
    for (const auto& [name, value] : values) {
      TField* f = table.FieldByName(name);
      old.emplace_back(f, f->Value());
    }
  {
    RecordEdit edit = isNew ? RecordEdit::Append(table) : RecordEdit::Edit(table);
    for (const auto& [name, value] : values) SetField(*table.FieldByName(name), value);
    edit.Post();
  }
  // The bookmark is taken after Post, so it points at the record as stored, including a newly
  // appended one.
  const TBookmark record = table.GetBookmark();
  // The closure keeps `table` by reference, so the table must outlive it.
  return [&table, isNew, record, old = std::move(old)] {
    table.GotoBookmark(record);
    if (isNew) {
      table.Delete();
      return;
    }
    RecordEdit edit = RecordEdit::Edit(table);
    for (const auto& [field, value] : old) field->SetValue(value);
    edit.Post();
  };
}

std::function<void()> DeleteCurrentRecord(TDataSet& table) {
  std::vector<TFieldValue> values;
  // Values are kept in field order and restored by index, so the table's field list must be the
  // same when the undo runs.
  for (const auto& f : table.Fields()) values.push_back(f->Value());
  table.Delete();  // an empty view raises here, before anything changed
  return [&table, values = std::move(values)] {
    RecordEdit copy = RecordEdit::Append(table);
    for (size_t i = 0; i < values.size(); ++i) table.Fields()[i]->SetValue(values[i]);
    copy.Post();
  };
}

void StoreRecord(TDunorDataset& table, bool isNew, const FieldValues& values, const std::string& file,
                 const std::string& consequence) {
  UndoLog undo;
  undo.Add(table, WriteRecord(table, isNew, values));
  SaveTable(table, file, consequence);
  undo.Commit();
}

void DeleteRecord(TDunorDataset& table, const std::string& file, const std::string& consequence) {
  UndoLog undo;
  undo.Add(table, DeleteCurrentRecord(table));
  SaveTable(table, file, consequence);
  undo.Commit();
}

int32_t NextId(TDunorDataset& table, const std::string& field) {
  FilterSuspended all(table);
  // With the filter off, the id comes from the last record of the whole table in its current
  // order: if that record has id 41, the result is 42.
  table.Last();
  return table.IsEmpty() ? 1 : table.FieldByName(field)->AsInteger() + 1;
}
