// Following a dataset's current record from a window: `onMove` runs after
// every scroll, filter or change that leaves the dataset browsing, whatever
// caused it (a click, a key, a new record stored, a search). A window keeps
// what it shows of the current record (the items of the selected group, the
// recipe of the selected item) true with it, instead of trusting that only
// a click can move the record.
//
//   CurrentRecordLink recipe{&main.sMenu, [this] { ShowRecipe(); }};
//
// Errors in `onMove` are shown like those of any handler (handler.h).
#pragma once

#include <functional>
#include <utility>

#include "DunorTbl.h"
#include "handler.h"

class CurrentRecordLink final : public TDataLink {
 public:
  CurrentRecordLink(TDataSource* source, std::function<void()> onMove) : onMove_(std::move(onMove)) {
    SetDataSource(source);
  }
  ~CurrentRecordLink() override { SetDataSource(nullptr); }

  void DataSetChanged() override { Follow(); }
  void DataSetScrolled() override { Follow(); }

 private:
  void Follow() {
    if (running_ || !Active() || DataSet()->State() != dsBrowse) return;
    running_ = true;
    RunHandler(onMove_);
    running_ = false;
  }

  std::function<void()> onMove_;
  bool running_ = false;
};
