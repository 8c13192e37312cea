// A table's view as rows for the report engine's data band.
#pragma once

#include "DunorTbl.h"
#include "row_source.h"

// Adapts a dataset to the report engine's RowSource by forwarding navigation to it. It does not
// own the dataset pointer.
class DatasetRows : public report::RowSource {
 public:
  explicit DatasetRows(TDunorDataset* dataSet) : dataSet_(dataSet) {}
  void First() override { dataSet_->First(); }
  void Next() override { dataSet_->Next(); }
  // An inactive dataset counts as at its end and as having zero records, so a closed table yields
  // an empty band.
  bool Eof() const override { return !dataSet_->Active() || dataSet_->Eof(); }
  std::optional<std::string> FieldText(std::string_view name) const override {
    TField* f = dataSet_->FindField(std::string(name));
    // Unknown field names give nullopt, not an error.
    if (!f) return std::nullopt;
    return f->DisplayText();
  }
  int RecordCount() const override { return dataSet_->Active() ? dataSet_->RecordCount() : 0; }

 private:
  TDunorDataset* dataSet_;
};
