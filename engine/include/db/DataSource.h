// The link between a dataset and the controls that show it: a data source
// fans the dataset's events out to its data links (a grid, an edit, a detail
// dataset), which hear about scrolls, field changes, state and layout.
#pragma once

#include <vector>

#include "db/DataSet.h"

class TDataLink;

class TDataSource {
 public:
  TDataSource() = default;
  explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  TDataSetState State() const { return dataSet_ ? dataSet_->State() : dsInactive; }

  // Called by the dataset.
  void DataEvent(TDataEvent event, TField* field);
  // Tells the links when the dataset opened or closed since they last heard;
  // also while its controls are disabled, since a closed dataset's field
  // objects are gone.
  void ActiveCheck();
  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link);

 private:
  TDataSet* dataSet_ = nullptr;
  bool wasActive_ = false;
  std::vector<TDataLink*> links_;
};

class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return source_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }
  bool Active() const { return DataSet() && DataSet()->Active(); }

  // Notices; the defaults do nothing.
  virtual void ActiveChanged() {}
  // A scroll is a change, and a change is a new current record.
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled() { DataSetChanged(); }
  virtual void LayoutChanged() {}
  virtual void RecordChanged(TField* /*field*/) {}
  virtual void EditingChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  TDataSource* source_ = nullptr;
};

// A link that drives a detail dataset from its master.
class TDetailDataLink : public TDataLink {
 public:
  virtual TDataSet* DetailDataSet() const = 0;
};
