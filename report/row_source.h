// What a report needs of a table: walk its rows once, in order, and read the
// display text of a field of the current row. The programs adapt their
// datasets to this; MemoryRowSource (memory_row_source.h) serves tests.
//
//   class ZalRows : public report::RowSource { ... wraps tZal ... };
//   ZalRows rows(tZal);
//   TfrDBDataSet frZal("frZal", &rows);
//
// A report calls First(), then FieldText() and Next() until Eof(), all on the
// thread that prepares the report. It never calls FieldText() at Eof().
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace report {

class RowSource {
 public:
  virtual ~RowSource() = default;

  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;

  // The current row's value of the field `name` (compared without regard to
  // case) as the user would read it, UTF-8; nullopt when there is no such
  // field. An empty value is an empty string, not nullopt.
  virtual std::optional<std::string> FieldText(std::string_view name) const = 0;

  // The number of rows, or -1 when the source cannot tell cheaply.
  virtual int RecordCount() const { return -1; }
};

}  // namespace report
