#include "record_store.h"

#include "save_table.h"
#include "undo_log.h"

namespace {

void SetField(TField& f, const TVariant& v) {
  switch (v.kind) {
    case TVariant::vNull: f.Clear(); break;
    case TVariant::vBool: f.SetAsBoolean(v.i != 0); break;
    case TVariant::vText: f.SetAsString(v.s); break;
    case TVariant::vInt:
    case TVariant::vFloat: {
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
  std::vector<std::pair<TField*, TFieldValue>> old;
  if (isNew) {
    table.Append();
  } else {
    for (const auto& [name, value] : values) {
      TField* f = table.FieldByName(name);
      old.emplace_back(f, f->Value());
    }
    table.Edit();
  }
  try {
    for (const auto& [name, value] : values) SetField(*table.FieldByName(name), value);
    table.Post();
  } catch (...) {
    table.Cancel();
    throw;
  }
  const TBookmark record = table.GetBookmark();
  return [&table, isNew, record, old = std::move(old)] {
    table.GotoBookmark(record);
    if (isNew) {
      table.Delete();
      return;
    }
    table.Edit();
    try {
      for (const auto& [field, value] : old) field->SetValue(value);
      table.Post();
    } catch (...) {
      table.Cancel();
      throw;
    }
  };
}

void StoreRecord(TDunorDataset& table, bool isNew, const FieldValues& values, const std::string& file,
                 const std::string& consequence) {
  UndoLog undo;
  undo.Add(WriteRecord(table, isNew, values));
  SaveTable(table, file, consequence);
  undo.Commit();
}

void DeleteRecord(TDunorDataset& table, const std::string& file, const std::string& consequence) {
  std::vector<TFieldValue> values;
  for (const auto& f : table.Fields()) values.push_back(f->Value());
  table.Delete();  // an empty view raises here, before anything changed
  UndoLog undo;
  undo.Add([&] {
    table.Append();
    try {
      for (size_t i = 0; i < values.size(); ++i) table.Fields()[i]->SetValue(values[i]);
      table.Post();
    } catch (...) {
      table.Cancel();
      throw;
    }
  });
  SaveTable(table, file, consequence);
  undo.Commit();
}

int32_t NextId(TDunorDataset& table, const std::string& field) {
  const bool filtered = table.Filtered();
  if (filtered) table.SetFiltered(false);
  table.Last();
  const int32_t next = table.IsEmpty() ? 1 : table.FieldByName(field)->AsInteger() + 1;
  if (filtered) table.SetFiltered(true);
  return next;
}
