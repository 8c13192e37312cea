// The conditions of a compiled Filter bound to one in-memory table: for each
// condition the fields it reads and its constant converted once to the left
// field's type, or for LIKE the compiled mask and the bytes any match must
// hold. Testing a record then reads slots only.
//
//   FilterBinding binding;
//   binding.Bind(conditions, table, dataset);
//   if (binding.Matches(conditions, *record, caseInsensitive, dataset)) ...
//
// Errors go through the owning dataset's DatabaseError, so they carry its
// name; a mask's compile error is an EDatabaseError of its own text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/DataSet.h"
#include "filter/DunorParser.h"
#include "table/DunorCursor.h"

namespace dunor {

class FilterBinding {
 public:
  // Binds `conditions` to `table`, setting each one's Constant and, for
  // LIKE, its Mask. Throws FilterFieldNotFound, FilterLikeField,
  // FilterLikeKeyword and FilterStarEqual, or a mask's error; a failure
  // leaves the binding empty.
  void Bind(TDunorCFieldList& conditions, TDunorCursor& table, const TDataSet& owner);
  // Bound to exactly these conditions on this table.
  bool BoundTo(const TDunorCFieldList& conditions, const TDunorCursor* table) const {
    return table_ && table_ == table && bindings_.size() == conditions.size();
  }
  void Clear();

  // True when `record` passes every condition; false for a record whose
  // values are gone. Throws SFilterTypesNotEqual at the first comparison of
  // two fields whose values cannot be compared. `caseInsensitive` applies
  // to the comparisons; LIKE always ignores letter case.
  bool Matches(const TDunorCFieldList& conditions, const TDunorRecord& record, bool caseInsensitive,
               const TDataSet& owner) const;

 private:
  struct Binding {
    const TDunorField* Left = nullptr;
    const TDunorField* Right = nullptr;  // compared with this field, not a constant
    bool Compatible = true;
    bool ConstantNull = false;  // String and memo kinds: held as text
    std::string ConstantText;
    std::vector<uint8_t> ConstantSlot;  // every other kind: the slot's bytes
    std::string LikeNeedles;            // LIKE: the bytes one of which any match holds
  };
  int Compare(const Binding& b, const uint8_t* values, bool caseInsensitive) const;

  std::vector<Binding> bindings_;
  const TDunorCursor* table_ = nullptr;
};

}  // namespace dunor
