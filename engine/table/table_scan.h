// Checking a table image without building its records. A plain image whose
// every byte is what the writer would write for the values it holds is in
// "writer form"; such a file can grow by appending the writer's bytes for
// more records to its own bytes, and the result is, byte for byte, what
// reading it, adding the records and saving it would give.
//
//   ImageScan scan;
//   if (ScanWriterForm(bytes, keep, scan)) ... bytes [0, scan.KeepEnd) are the header and the first `keep` records
//   if (ScanWriterFormFile(fd, keep, scan)) ... the same for an open file, read a few megabytes at a time
//
// Anything else (a protected or error image, notes, a field the writer would
// describe differently, a record the reader would refuse or read otherwise,
// an AutoInc field) is not in writer form: read such a file with the reader.
#pragma once

#include <cstdint>
#include <string_view>

namespace dunor {

struct ImageScan {
  int32_t RecordCount = 0;   // the header's count; every one of them reads
  int64_t RecordsStart = 0;  // the first byte after the field section
  int64_t KeepEnd = 0;       // the first byte after the first `keep` records
  int64_t RecordsEnd = 0;    // the first byte after the last record
};

// True when `image` is in writer form and holds at least `keep` records.
[[nodiscard]] bool ScanWriterForm(std::string_view image, int32_t keep, ImageScan& out);

// True when the header and field section at the start of `head` are in
// writer form; sets RecordCount and RecordsStart only. The records are not
// looked at.
[[nodiscard]] bool ScanWriterFormHeader(std::string_view head, ImageScan& out);

// The same for the file open on `fd` (read with pread; its offset stays).
// False also when the file cannot be read.
[[nodiscard]] bool ScanWriterFormFile(int fd, int32_t keep, ImageScan& out);

}  // namespace dunor
