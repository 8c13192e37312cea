// Page lists as a user types them: "1", "1,3", "2-4", blanks allowed; an
// empty list means every page.
#pragma once

#include <string>
#include <vector>

namespace report {

// The 0-based indices of the pages of `pageCount` that `pages` names, in
// ascending order without repeats. Throws ReportError on a malformed list
// (BadPageList) and when it names no existing page (NoPagesSelected).
std::vector<int> ParsePageList(const std::string& pages, int pageCount);

// The order in which the pages go to paper: with collation every copy is a
// full run of the pages; without it, each page is repeated `copies` times.
std::vector<int> PrintSequence(const std::vector<int>& pages, int copies, bool collate);

}  // namespace report
