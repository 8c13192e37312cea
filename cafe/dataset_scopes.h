// Two scopes over a dataset that must end the same way however the code in
// them ends.
//
// RecordEdit: an insert or edit of one record. Post() ends it; leaving the
// scope any other way (an exception while the fields are set, a refused
// post) cancels, so no half-filled record is left for a later scroll or save
// to post.
//
//   RecordEdit line = RecordEdit::Append(zal);
//   zal.FieldByName("kol")->SetAsInteger(2);
//   line.Post();
//
// FilterSuspended: the dataset's record filter switched off for the scope and
// on again at its end, also when the work throws. Switching it on re-applies
// it; the record current before stays current when the filter still passes
// it, else the first record of the view is (so a look past the filter does
// not move the list a window shows).
//
//   {
//     FilterSuspended all(cat);   // every ingredient, whatever the search hides
//     cat.Locate("catid", id, 0);
//   }                             // the search applies again
#pragma once

#include <exception>

#include "DunorTbl.h"

class RecordEdit {
 public:
  [[nodiscard]] static RecordEdit Append(TDataSet& dataSet) {
    dataSet.Append();
    return RecordEdit(dataSet);
  }
  [[nodiscard]] static RecordEdit Edit(TDataSet& dataSet) {
    dataSet.Edit();
    return RecordEdit(dataSet);
  }
  RecordEdit(const RecordEdit&) = delete;
  RecordEdit& operator=(const RecordEdit&) = delete;
  ~RecordEdit() {
    if (!open_) return;
    try {
      dataSet_.Cancel();
    } catch (...) {
      // The error that ended the scope is the one to report.
    }
  }

  // Posts the record; a refused post cancels it (as the scope ends) and throws.
  void Post() {
    dataSet_.Post();
    open_ = false;
  }

 private:
  explicit RecordEdit(TDataSet& dataSet) : dataSet_(dataSet) {}

  TDataSet& dataSet_;
  bool open_ = true;
};

class FilterSuspended {
 public:
  explicit FilterSuspended(TDunorDataset& dataSet)
      : dataSet_(dataSet),
        filtered_(dataSet.Filtered()),
        current_(dataSet.Active() && !dataSet.IsEmpty() ? dataSet.GetBookmark() : nullptr) {
    if (filtered_) dataSet_.SetFiltered(false);
  }
  FilterSuspended(const FilterSuspended&) = delete;
  FilterSuspended& operator=(const FilterSuspended&) = delete;
  // A filter that fails to apply again is reported, unless the scope is
  // already ending by an error: that one is what the user must see.
  ~FilterSuspended() noexcept(false) {
    if (!filtered_) return;
    if (std::uncaught_exceptions() > exceptions_) {
      try {
        dataSet_.SetFiltered(true);
      } catch (...) {}
      return;
    }
    dataSet_.SetFiltered(true);
  }

 private:
  void Restore() {
    dataSet_.SetFiltered(true);
    if (current_ && dataSet_.BookmarkValid(current_)) dataSet_.GotoBookmark(current_);
  }

  TDunorDataset& dataSet_;
  const bool filtered_;
  const TBookmark current_;
  const int exceptions_ = std::uncaught_exceptions();
};
