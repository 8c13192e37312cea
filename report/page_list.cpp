/*
 * Parses a typed page list into sorted, distinct 0-based page indices, and expands those indices
 * into the order in which copies go to paper. Both functions only compute lists; errors are thrown
 * as ReportError with a message naming the input.
 */
#include "page_list.h"

#include <QString>
#include <QStringList>
#include <algorithm>

#include "report_error.h"
#include "report_messages.h"

namespace report {

namespace {

// Page numbers beyond this are surely typing errors; it also bounds ranges.
constexpr int kMaxPageNumber = 100000;

bool ToPage(const QString& s, int& out) {
  bool ok = false;
  out = s.trimmed().toInt(&ok);
  // Accepts only whole numbers from 1 to kMaxPageNumber; blanks around the number are trimmed.
  return ok && out >= 1 && out <= kMaxPageNumber;
}

}  // namespace

std::vector<int> ParsePageList(const std::string& pages, int pageCount) {
  QString text = QString::fromStdString(pages).trimmed();
  std::vector<int> selected;
  // An empty list selects every page. With pageCount 0 nothing is selected and the throw below
  // applies.
  if (text.isEmpty()) {
    for (int i = 0; i < pageCount; ++i) selected.push_back(i);
  } else {
    for (const QString& part : text.split(',')) {
      QStringList ends = part.split('-');
      int from = 0, to = 0;
      // A bare number is a range of one page. A part such as "3-", "-2" or "1-2-3" fails because
      // an end is empty or there are three ends.
      bool ok = ends.size() == 1 ? ToPage(ends[0], from) && ToPage(ends[0], to)
                                 : ends.size() == 2 && ToPage(ends[0], from) && ToPage(ends[1], to);
      if (!ok || from > to) throw ReportError(msg::BadPageList(pages));
      // Pages past the end are clipped: "5-9" with 6 pages gives indices 4 and 5.
      for (int p = from; p <= std::min(to, pageCount); ++p) selected.push_back(p - 1);
    }
  }
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  if (selected.empty()) throw ReportError(msg::NoPagesSelected(pages, pageCount));
  return selected;
}

std::vector<int> PrintSequence(const std::vector<int>& pages, int copies, bool collate) {
  std::vector<int> seq;
  if (collate) {
    for (int c = 0; c < copies; ++c) seq.insert(seq.end(), pages.begin(), pages.end());
  } else {
    // With copies 2 and pages {0,1} this gives 0,0,1,1; collated it gives 0,1,0,1. Zero or
    // negative copies give an empty sequence.
    for (int p : pages) seq.insert(seq.end(), static_cast<size_t>(std::max(copies, 0)), p);
  }
  return seq;
}

}  // namespace report
