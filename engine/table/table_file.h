// The byte work behind DunorFile.h that the dataset layer builds on: the
// header and field descriptions of a table file, read without its records.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/file_identity.h"

namespace dunor {

// The file's first bytes, as far as its header and field section go, with
// the record count set to 0: an image of the same table without records,
// which the reader checks exactly as it would the whole file. An error image
// is read whole (up to a megabyte), so that its text is the message.
// `recordCount` is the count the header declared (0 when it says none or
// cannot say), `identity` the file read. False when the file cannot be
// opened and read, or is a folder.
[[nodiscard]] bool ReadHeaderImage(const std::string& fileName, std::string& image, int32_t& recordCount,
                                   rtl::FileIdentity& identity);

}  // namespace dunor
