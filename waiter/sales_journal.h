// The sales journal as the waiter station keeps it. The station only ever
// appends to it, a shift at a time, so it never reads the journal's records
// into memory: at start it reads the header and field descriptions (a
// missing file or a damaged header fails there, as opening the whole table
// would), and at the shift close it checks every record (once: the engine
// remembers a check for as long as the file is unchanged) and adds the
// shift's lines behind the old ones.
//
//   SalesJournal journal(tOper);      // tOper.TableName() is "oper.d"
//   journal.Open();
//   journal.Check("Смена не закрыта."); // before the day report is printed
//   int32_t before = journal.RecordCount();
//   journal.Append(lines, "Смена не закрыта ...");
//   journal.Rewind(before);           // a later save failed: take it back,
//   journal.Append({}, "...");        // on disk too
//
// The file written is byte for byte what reading the journal, appending the
// lines through the table and saving it would give. A file in the writer's
// own form grows where it is; any other file is read and saved whole. The
// engine does the work on the file (DunorFile.h).
//
// The journal remembers which file it read at Open and wrote last (its
// identity: device, inode, size, modification time). When another program
// has replaced the file since, Check and Append refuse with ESaveFailed
// saying so, and write nothing: appending to the other program's file
// would lose what it wrote, or double what this one did.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DunorTbl.h"
#include "order_lines.h"
#include "rtl/file_identity.h"

class SalesJournal {
 public:
  // `table` holds the journal's fields and, only while an append runs, the
  // lines being appended. Not owned.
  explicit SalesJournal(TDunorTable& table) : table_(table) {}

  // Opens the table on the file's header and field descriptions. Throws the
  // error opening the file would raise ("tOper: Error opening file oper.d",
  // "tOper: Error opening table: Buffer structure corruption!").
  void Open();

  // Reads the whole file and checks every record; throws the error opening
  // it would raise. Nothing is kept in memory. A file another program
  // replaced throws ESaveFailed (the file, what happened, `consequence`).
  void Check(const std::string& consequence);

  // The records of the file that count: those it held at Open, plus the
  // lines appended since, less those taken back by Rewind.
  int32_t RecordCount() const { return records_; }

  // True when the journal has the field that numbers shifts (nsmena); a
  // journal made before it has not, and its shifts go unnumbered.
  bool NumbersShifts() const;

  // The number of the shift the journal's last line came from; 0 for an
  // empty journal or one that does not number shifts. Reads the file the
  // first time; after that the journal knows what it wrote itself.
  int32_t LastShiftNumber();

  // Appends the lines to the file, numbered `shift` where the journal
  // numbers shifts. On failure throws ESaveFailed (the file, the reason and
  // `consequence`) and nothing changes. With no lines after a Rewind, writes
  // the file back as it was before what was taken back.
  void Append(const std::vector<waiter::LineValues>& lines, const std::string& consequence, int32_t shift = 0);

  // Appends every record of `rows` (a table with the journal's fields, such
  // as the hall's journal brought up to date) as it is. Fails as Append.
  void AppendFrom(TDunorDataset& rows, const std::string& consequence);

  // True when the last records of the file are exactly these lines numbered
  // `shift`, as the writer writes them (a file not in the writer's own form
  // never is).
  bool EndsWith(const std::vector<waiter::LineValues>& lines, int32_t shift = 0);

  // Counts only the first `count` records from now on: the next Append
  // writes the file with those records and then its own lines.
  void Rewind(int32_t count);

  const std::string& FileName() const { return table_.TableName(); }

  // How the last append wrote the file: keeping the old file's bytes as
  // they are (CopiedBytes), or by reading it and saving it whole.
  enum class Way { None, CopiedBytes, SavedWhole };
  Way LastWrite() const { return lastWrite_; }

 private:
  // Throws ESaveFailed when the file is not the one this journal knows.
  void CheckIdentity(const rtl::FileIdentity& now, const std::string& consequence) const;
  void Write(const std::string& consequence);
  // Adds each record to `table_` through `fill` and writes the file.
  void AppendRecords(const std::vector<waiter::LineValues>& records, const std::string& consequence,
                     const std::function<void(const waiter::LineValues&)>& fill);
  bool WriteWriterForm(const std::string& consequence);
  // Adds the lines to `table_`, numbered as Append says.
  void Stage(const std::vector<waiter::LineValues>& lines, int32_t shift);
  void FillLine(const waiter::LineValues& line, int32_t shift);
  void WriteWhole(const std::string& consequence);

  TDunorTable& table_;
  rtl::FileIdentity identity_;  // the file as Open read it or the last Append wrote it
  int32_t records_ = 0;
  std::optional<int32_t> lastShift_;  // known once read or written
  Way lastWrite_ = Way::None;
};
