/*
 * Connects one dataset to any number of data links. The source registers with its dataset, and
 * each link registers with at most one source, which keeps them in links_. DataEvent first
 * compares the dataset's active state with wasActive_. It then forwards the event to every link by
 * kind, walking a copy of the list each time.
 */
#include "db/DataSource.h"

#include <algorithm>

TDataSource::~TDataSource() {
  SetDataSet(nullptr);
  // Each link's SetDataSource(nullptr) calls RemoveLink on this source and shrinks links_, so the
  // loop walks a copy.
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) dataSet_->RemoveDataSource(this);
  dataSet_ = dataSet;
  // wasActive_ starts from the new dataset's state, so a later ActiveCheck reports only a change
  // made after this call.
  wasActive_ = dataSet_ && dataSet_->Active();
  if (dataSet_) dataSet_->AddDataSource(this);
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->ActiveChanged();
}

void TDataSource::AddLink(TDataLink* link) {
  // Adding a link already present does nothing, so it is never notified twice.
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TDataSource::ActiveCheck() {
  const bool active = dataSet_ && dataSet_->Active();
  if (active == wasActive_) return;
  wasActive_ = active;
  // A link may remove itself while it is told; walk a copy.
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->ActiveChanged();
}

void TDataSource::DataEvent(TDataEvent event, TField* field) {
  // Opening and closing are told as such, before the event that follows
  // them; other state changes as editing.
  ActiveCheck();
  for (TDataLink* link : std::vector<TDataLink*>(links_)) {
    switch (event) {
      case deFieldChange:
      case deRecordChange: link->RecordChanged(field); break;
      case deDataSetChange: link->DataSetChanged(); break;
      case deDataSetScroll: link->DataSetScrolled(); break;
      case deLayoutChange: link->LayoutChanged(); break;
      case deUpdateRecord: link->UpdateData(); break;
      case deUpdateState: link->EditingChanged(); break;
      case deCheckBrowseMode: link->CheckBrowseMode(); break;
    }
  }
}

TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource* source) {
  // Setting the same source again sends no ActiveChanged; any real change notifies the link, even
  // to a null source.
  if (source == source_) return;
  if (source_) source_->RemoveLink(this);
  source_ = source;
  if (source_) source_->AddLink(this);
  ActiveChanged();
}
