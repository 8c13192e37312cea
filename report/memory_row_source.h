// A RowSource over rows of text held in memory: fixed field names, then rows
// of values in the same order.
//
//   report::MemoryRowSource rows({"bname", "kol"});
//   rows.AddRow({"Борщ", "2"});
#pragma once

#include <string>
#include <vector>

#include "row_source.h"

namespace report {

class MemoryRowSource : public RowSource {
 public:
  explicit MemoryRowSource(std::vector<std::string> fieldNames);

  // Throws std::invalid_argument when the number of values differs from the
  // number of fields.
  void AddRow(std::vector<std::string> values);
  void Clear();

  void First() override { pos_ = 0; }
  void Next() override;
  bool Eof() const override { return pos_ >= rows_.size(); }
  std::optional<std::string> FieldText(std::string_view name) const override;
  int RecordCount() const override { return static_cast<int>(rows_.size()); }

  // The 0-based index of the current row; RecordCount() at Eof.
  int Position() const { return static_cast<int>(pos_); }

 private:
  std::vector<std::string> fields_;
  std::vector<std::vector<std::string>> rows_;
  size_t pos_ = 0;
};

}  // namespace report
