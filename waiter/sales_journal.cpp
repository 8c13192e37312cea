/*
 * Appends lines to the journal file without holding its old records: Open records the counted
 * records and the file's identity, and Check compares the file against that identity. Append and
 * AppendFrom stage the lines in `table_`, and Write grows the file in place or rewrites it whole.
 * `table_` is emptied on every exit. `records_`, `identity_` and `lastShift_` are shared by all of
 * these and change only after a write succeeds. Rewind lowers the count so the next write trims
 * the file.
 */
#include "sales_journal.h"

#include <algorithm>

#include "DunorFile.h"
#include "dataset_scopes.h"
#include "save_table.h"
#include "schema.h"

namespace {

// Copies every field of the current record of `from` into a new record of
// `to`; both have the same fields.
void CopyRecord(const TDataSet& from, TDataSet& to) {
  // Fields are copied by position, so `to` must have the fields in the same order; on any failure
  // the half-filled record is cancelled rather than left in `to`.
  to.Append();
  try {
    for (size_t i = 0; i < from.Fields().size(); ++i) to.Fields()[i]->SetValue(from.Fields()[i]->Value());
    to.Post();
  } catch (...) {
    to.Cancel();
    throw;
  }
}

}  // namespace

void SalesJournal::Open() {
  // Reset before opening: if the header read throws, no count or cached shift from an earlier file
  // remains.
  records_ = 0;
  lastShift_.reset();
  records_ = dunor::OpenTableHeader(table_, identity_);
}

void SalesJournal::Check(const std::string& consequence) {
  dunor::TableFileScan scan;
  const bool writerForm = dunor::ScanTableFile(FileName(), records_, scan);
  // Identity is checked before the form, so a replaced file is refused even when it is in the
  // writer's form.
  CheckIdentity(scan.Identity, consequence);
  if (writerForm) return;
  // Not in the writer's form, or not there at all: the reader says why.
  TDunorTable whole(table_.Name);
  whole.SetTableName(FileName());
  // A file that opens fine here raises nothing, and Check returns normally.
  whole.Open();
}

void SalesJournal::CheckIdentity(const rtl::FileIdentity& now, const std::string& consequence) const {
  // When either identity is unknown, the comparison is skipped and nothing is refused.
  if (identity_.Known() && now.Known() && now != identity_)
    throw ESaveFailed(FileName(), FileReplacedMessage(FileName(), consequence));
}

bool SalesJournal::NumbersShifts() const { return table_.FindField(schema::field::kNsmena) != nullptr; }

int32_t SalesJournal::LastShiftNumber() {
  if (!NumbersShifts() || records_ == 0) return 0;
  if (lastShift_) return *lastShift_;
  TDunorTable whole(table_.Name);
  whole.SetTableName(FileName());
  if (!table_.Password().empty()) whole.SetPassword(table_.Password());
  whole.Open();
  // A file now shorter than the count gives 0 and caches nothing, so the next call reads again.
  if (whole.RecordCount() < records_) return 0;
  // Reads the record numbered `records_`, so records beyond the count, left by an append that was
  // later rewound, are ignored.
  whole.SetRecNo(records_);
  lastShift_ = whole.FieldByName(schema::field::kNsmena)->AsInteger();
  return *lastShift_;
}

void SalesJournal::Stage(const std::vector<waiter::LineValues>& lines, int32_t shift) {
  for (const waiter::LineValues& line : lines) {
    RecordEdit record = RecordEdit::Append(table_);
    FillLine(line, shift);
    record.Post();
  }
}

void SalesJournal::FillLine(const waiter::LineValues& line, int32_t shift) {
  // Values are set by name in the order of OrderLineFields; nsmena is set only for a positive
  // shift on a journal that has the field.
  for (size_t i = 0; i < line.size(); ++i) table_.FieldByName(schema::OrderLineFields()[i])->SetValue(line[i]);
  if (TField* number = shift > 0 ? table_.FindField(schema::field::kNsmena) : nullptr) number->SetAsInteger(shift);
}

void SalesJournal::AppendFrom(TDunorDataset& rows, const std::string& consequence) {
  // No rows means no write at all, and LastWrite keeps its old value.
  if (rows.IsEmpty()) return;
  std::vector<waiter::LineValues> records;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    records.emplace_back();
    for (const auto& f : rows.Fields()) records.back().push_back(f->Value());
  }
  AppendRecords(records, consequence, [&](const waiter::LineValues& record) {
    // Values were read by the position of `rows`' fields and are set by field name, so `rows` may
    // order its fields differently from the journal.
    for (size_t i = 0; i < record.size(); ++i) table_.FieldByName(rows.Fields()[i]->FieldName())->SetValue(record[i]);
  });
  // The copied rows carry their own shift numbers, so the cache is dropped and the next
  // LastShiftNumber reads the file.
  lastShift_.reset();
}

void SalesJournal::AppendRecords(const std::vector<waiter::LineValues>& records, const std::string& consequence,
                                 const std::function<void(const waiter::LineValues&)>& fill) {
  try {
    for (const waiter::LineValues& record : records) {
      RecordEdit row = RecordEdit::Append(table_);
      fill(record);
      row.Post();
    }
    Write(consequence);
  } catch (const dunor::EFileReplaced&) {
    // Every failure path empties the staged lines, so a failed append leaves `table_` and
    // `records_` as they were.
    table_.EmptyTable();
    throw ESaveFailed(FileName(), FileReplacedMessage(FileName(), consequence));
  } catch (const EDatabaseError& e) {
    table_.EmptyTable();
    throw ESaveFailed(FileName(), SaveFailedMessage(table_.Name, FileName(), e.what(), consequence));
  } catch (...) {
    table_.EmptyTable();
    throw;
  }
  // The count grows only after Write succeeds: 40 counted records and 5 lines give 45.
  records_ += static_cast<int32_t>(records.size());
  table_.EmptyTable();
}

void SalesJournal::Append(const std::vector<waiter::LineValues>& lines, const std::string& consequence, int32_t shift) {
  AppendRecords(lines, consequence, [&](const waiter::LineValues& line) { FillLine(line, shift); });
  // An empty append, such as a write-back after Rewind, leaves the cached shift alone.
  if (!lines.empty() && shift > 0) lastShift_ = shift;
}

bool SalesJournal::EndsWith(const std::vector<waiter::LineValues>& lines, int32_t shift) {
  const auto n = static_cast<int32_t>(lines.size());
  // An empty list, or more lines than counted records, cannot be the journal's tail.
  if (n == 0 || n > records_) return false;
  bool ends = false;
  try {
    Stage(lines, shift);
    ends = dunor::EndsWithRecords(FileName(), records_, *table_.Cursor());
  } catch (...) {
    table_.EmptyTable();
    throw;
  }
  table_.EmptyTable();
  return ends;
}

void SalesJournal::Rewind(int32_t count) {
  // Rewind can only lower the count; a count above it keeps it, and a negative one gives 0. The
  // file changes at the next Append.
  records_ = std::clamp(count, 0, records_);
  lastShift_.reset();
}

void SalesJournal::Write(const std::string& consequence) {
  if (WriteWriterForm(consequence)) {
    // The way is recorded only after a write succeeds.
    lastWrite_ = Way::CopiedBytes;
    return;
  }
  WriteWhole(consequence);
  lastWrite_ = Way::SavedWhole;
}

bool SalesJournal::WriteWriterForm(const std::string& consequence) {
  rtl::FileIdentity written;
  std::string error;
  switch (dunor::AppendInWriterForm(FileName(), records_, *table_.Cursor(), identity_, written, error)) {
    case dunor::AppendResult::kAppended: identity_ = written; return true;
    case dunor::AppendResult::kNotWriterForm: return false;
    case dunor::AppendResult::kReplaced: throw ESaveFailed(FileName(), FileReplacedMessage(FileName(), consequence));
    // kFailed leaves the switch so the engine's message is raised through the table's
    // DatabaseError.
    case dunor::AppendResult::kFailed: break;
  }
  table_.DatabaseError(error);
}

void SalesJournal::WriteWhole(const std::string& consequence) {
  TDunorTable whole(table_.Name);
  whole.SetTableName(FileName());
  if (!table_.Password().empty()) whole.SetPassword(table_.Password());
  whole.Open();
  // The identity is checked after opening and before the file is changed.
  CheckIdentity(whole.Cursor()->OriginIdentity, consequence);
  // Records an append left behind before it was taken back.
  while (whole.RecordCount() > records_) {
    whole.Last();
    whole.Delete();
  }
  // Staged lines go after the counted records. With 45 records on disk, a count rewound to 40 and
  // no lines, 5 records are deleted and the file is saved with 40.
  for (table_.First(); !table_.Eof(); table_.Next()) CopyRecord(table_, whole);
  whole.SaveToFile(FileName());
  // The saved file's identity becomes the one the next Check or Append compares against.
  identity_ = whole.Cursor()->OriginIdentity;
}
