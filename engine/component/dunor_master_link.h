// The link that keeps a detail dataset's range on its master's current record.
#pragma once

#include <algorithm>
#include <vector>

#include "DunorTbl.h"

// Keeps the master field list for a TDunorDataset detail and turns master changes into ReRange or
// CancelRange calls on that detail.
class TDunorMasterLink : public TDetailDataLink {
 public:
  explicit TDunorMasterLink(TDunorDataset* detail) : detail_(detail) {}
  TDataSet* DetailDataSet() const override { return detail_; }
  const std::vector<TField*>& MasterFieldList() const { return fields_; }

  // Rebuilds the field list by looking up each name in the detail's masterFields_ on the master
  // dataset. The detail is then re-ranged when fields were found, or has its range cancelled
  // otherwise. A closed detail, or a link flagged destroying_, is left untouched.
  void ActiveChanged() override {
    fields_.clear();
    if (Active()) {
      std::vector<TField*> found;
      for (const std::string& name : dunor::SplitFieldNames(detail_->masterFields_))
        found.push_back(DataSet()->FieldByName(name));
      fields_ = std::move(found);
    }
    if (!detail_->Active() || destroying_) return;
    if (Active() && !fields_.empty())
      detail_->ReRange();
    else if (detail_->Cursor())
      detail_->CancelRange();
  }
  void LayoutChanged() override { ActiveChanged(); }
  // Nothing happens in key-setting state or for a field outside the master list. A null field
  // counts as a change of the whole record.
  void RecordChanged(TField* field) override {
    if (DataSource()->State() == dsSetKey || !detail_->Active() || fields_.empty()) return;
    if (field && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
    if (!dynamic_cast<TDunorDataset*>(DataSet())) return;
    detail_->ReRange();
  }
  void CheckBrowseMode() override {
    if (detail_->Active()) detail_->CheckBrowseMode();
  }
  bool destroying_ = false;

 private:
  TDunorDataset* detail_;
  std::vector<TField*> fields_;
};
