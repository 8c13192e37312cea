// Table files worked on without holding their records in memory: what a
// program that only ever appends to a long table needs. Such a program opens
// the table on the file's header alone, checks the file's records before it
// relies on them, and appends the writer's bytes for the new records behind
// the old ones, in the file itself: an append costs the new records, not the
// file. What a check or an append learns of a file (that every record reads,
// where the records end) is kept with the file (an extended attribute) for as
// long as the file's size and modification time stay as they were, so a long
// journal is read through once, not at every check.
//
//   rtl::FileIdentity known;
//   int32_t count = dunor::OpenTableHeader(tOper, known);   // tOper holds no records
//   ... append the new lines to tOper ...
//   rtl::FileIdentity written;
//   std::string error;
//   switch (dunor::AppendInWriterForm("oper.d", count, *tOper.Cursor(), known, written, error)) {
//     case dunor::AppendResult::kAppended: known = written; break;
//     case dunor::AppendResult::kNotWriterForm: ... read the whole file, add the lines, save it ...
//     case dunor::AppendResult::kReplaced: ... another program's file: leave it alone ...
//     case dunor::AppendResult::kFailed: ... `error` names the file and the reason ...
//   }
//
// A file is in "writer form" when every byte of it is what the writer writes
// for the values it holds: a plain image with no notes, no AutoInc field, and
// every record read back exactly as written. Appending to such a file gives,
// byte for byte, what reading it, adding the records and saving it would.
// Any other file (protected, an error image, written by another program)
// has to be read whole, and the reader then says what is wrong with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/file_identity.h"
#include "table/DunorCursor.h"

class TDunorTable;

namespace dunor {

// Opens `table` on the header and field descriptions of the file its
// TableName names, reading no record: the table is open and empty, with the
// file's fields, and it is left in lmStream mode. Returns the record count
// the header declares (0 for an error image) and sets `identity` to the file
// read. Throws what opening the whole file would: "Error opening file NAME"
// for a file that is missing or unreadable, "Error opening table: ..." for a
// damaged header or field section, an error image's own text.
[[nodiscard]] int32_t OpenTableHeader(TDunorTable& table, rtl::FileIdentity& identity);

// What ScanTableFile learns of a file.
struct TableFileScan {
  rtl::FileIdentity Identity;  // the file looked at; unknown when there is none
  // In writer form only:
  int32_t RecordCount = 0;   // the header's count; every one of them reads
  int64_t RecordsStart = 0;  // the first byte of the first record
};

// True when the file is in writer form and holds at least `keep` records,
// each checked as the reader would read it (or found so earlier, and the file
// unchanged since). False for a missing file and for any file not in writer
// form: read that one whole to learn more.
[[nodiscard]] bool ScanTableFile(const std::string& fileName, int32_t keep, TableFileScan& scan);

// True when the file is in writer form and the last of its first `keep`
// records are exactly the writer's bytes for the live records of `records`
// (a table with the file's fields), no more and no fewer.
[[nodiscard]] bool EndsWithRecords(const std::string& fileName, int32_t keep, TDunorCursor& records);

enum class AppendResult : uint8_t {
  kAppended,       // `written` is the new file's identity
  kNotWriterForm,  // not in writer form, fewer than `keep` records, other fields: nothing written
  kReplaced,       // the file is not `expected`: another program replaced it; nothing written
  kFailed,         // `error` names the file and the reason; the file is as it was
};

// Makes the file its header, its first `keep` records and then the live
// records of `records` (a table with the file's fields) as the writer writes
// them; the kept records are never read into memory. With every record
// kept, the new ones are written behind them in the file itself, and only
// then, flushed, does the header count them; with records taken back and
// none added, the header counts fewer first, then the file is cut. Either way
// a reader, a kill or a power cut finds the old table or the new one, and
// after a failure the file is as it was, its size and time too. Otherwise
// (records taken back and others added, a file with a second name or not
// writable here) the file is written anew as every save writes one.
// `expected`, when known, is the file as this program last read or wrote it.
[[nodiscard]] AppendResult AppendInWriterForm(const std::string& fileName, int32_t keep, TDunorCursor& records,
                                              const rtl::FileIdentity& expected, rtl::FileIdentity& written,
                                              std::string& error);

// Writes `bytes` as the new content of `fileName` the way a table is saved:
// whole or not at all, flushed to the disk before it takes the name (a file
// a program keeps beside its tables). False with the reason in `error`.
[[nodiscard]] bool WriteWholeFile(const std::string& fileName, std::string_view bytes, std::string& error);

}  // namespace dunor
