// What the engine last learnt of a table file in writer form (table_scan.h),
// kept with the file itself as an extended attribute, so that a program
// started later need not read a long journal again to know that every record
// reads and where the records end.
//
//   RecordsStamp stamp;
//   if (ReadRecordsStamp(fd, st, stamp)) ... stamp.End: where the records end
//   ... after an append that left the file in writer form:
//   WriteRecordsStamp(fd, {.Count = n, .Start = s, .End = e});
//
// A stamp holds only while the file has the size and modification time it
// was taken at: any write to the file makes it stale, and a file that
// replaced it has none. Where the file system keeps no extended attributes
// there is none, and the records are read again. The stamp is read as
// hostile: whoever could write it could write the file.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace dunor {

struct RecordsStamp {
  int64_t Size = 0;        // the file's size and modification time, as taken
  int64_t ModifiedNs = 0;  // (both filled in by WriteRecordsStamp)
  int32_t Count = 0;       // records, as the header counts them; every one reads
  int64_t Start = 0;       // the first record's first byte
  int64_t End = 0;         // the first byte after the last record
  // Where the last append began: after LastCount records, at LastStart
  // (LastCount -1: not known).
  int32_t LastCount = -1;
  int64_t LastStart = 0;
};

// The stamp of the file open on `fd`, when it has one that holds for the
// file as `st` describes it.
[[nodiscard]] bool ReadRecordsStamp(int fd, const struct stat& st, RecordsStamp& out);

// Stamps the file open on `fd` (read-only will do) as it is now; where that
// cannot be done, the file goes without.
void WriteRecordsStamp(int fd, RecordsStamp stamp);

}  // namespace dunor
