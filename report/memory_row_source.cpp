/*
 * Holds a data set as rows of strings with a cursor. The number of field names fixes the width of
 * every row. Lookups match names case-insensitively and read from the row at the cursor.
 */
#include "memory_row_source.h"

#include <QString>
#include <stdexcept>

namespace report {

MemoryRowSource::MemoryRowSource(std::vector<std::string> fieldNames) : fields_(std::move(fieldNames)) {}

void MemoryRowSource::AddRow(std::vector<std::string> values) {
  if (values.size() != fields_.size())
    throw std::invalid_argument("MemoryRowSource::AddRow: " + std::to_string(values.size()) + " values for " +
                                std::to_string(fields_.size()) + " fields");
  // Every stored row has exactly one value per field, so FieldText can index rows_[pos_][i]
  // without a bounds check.
  rows_.push_back(std::move(values));
}

void MemoryRowSource::Clear() {
  rows_.clear();
  pos_ = 0;
}

void MemoryRowSource::Next() {
  // The cursor stops at rows_.size(), so Next at Eof keeps Eof true.
  if (pos_ < rows_.size()) ++pos_;
}

std::optional<std::string> MemoryRowSource::FieldText(std::string_view name) const {
  // Field names may be Cyrillic, so the comparison goes through QString.
  QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (QString::fromStdString(fields_[i]).compare(wanted, Qt::CaseInsensitive) != 0) continue;
    // A known field at Eof yields empty text; only an unknown name yields nullopt.
    if (Eof()) return std::string();
    return rows_[pos_][i];
  }
  return std::nullopt;
}

}  // namespace report
