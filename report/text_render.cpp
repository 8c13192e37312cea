/*
 * RenderText sorts each page's items by top, gathers a row from every item starting within
 * kSameRowMm of the row's first item, orders that row by left and hands it to RenderRow. RenderRow
 * turns each item into lines through LinesOf, which splits at newlines and wraps through WrapLine,
 * and writes line k of every item in the row into one shared buffer k. Columns count from the
 * page's leftmost item, so that item starts at column 0.
 */
#include "text_render.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace report {

namespace {

constexpr double kSameRowMm = 1.0;
constexpr double kBlankLineGapMm = 4.0;

QStringList WrapLine(const QString& line, int columns) {
  QStringList out;
  QString rest = line;
  while (rest.size() > columns) {
    // Breaks at the last space at or before index columns: "ab cd ef" at 5 columns cuts at 5,
    // giving "ab cd" then "ef"; with no space after index 0 the cut is hard, at columns.
    qsizetype cut = rest.lastIndexOf(' ', columns);
    if (cut <= 0) cut = columns;  // one long word: break it
    out << rest.left(cut).trimmed();
    rest = rest.mid(cut).trimmed();
  }
  out << rest;
  return out;
}

QStringList LinesOf(const PreparedItem& item, int columns) {
  QStringList lines;
  for (const QString& l : item.text.split('\n')) {
    QString line = l;
    line.remove('\r');
    if (item.wordWrap)
      lines << WrapLine(line, std::max(columns, 1));
    else
      lines << line;
  }
  return lines;
}

// Rounds to the nearest cell: 5 mm is 2.5 cells, which std::lround takes to column 3.
int Column(double mm) { return static_cast<int>(std::lround(mm / kTextCellMm)); }

void RenderRow(const std::vector<const PreparedItem*>& row, double originMm, QString& out) {
  std::vector<QString> lines;
  for (const PreparedItem* item : row) {
    int col = Column(item->left - originMm);
    int width = std::max(1, static_cast<int>(std::floor(item->width / kTextCellMm)));
    QStringList texts = LinesOf(*item, width);
    if (lines.size() < static_cast<size_t>(texts.size())) lines.resize(texts.size());
    for (qsizetype k = 0; k < texts.size(); ++k) {
      const QString& t = texts[k];
      if (t.isEmpty()) continue;
      int len = static_cast<int>(t.size());
      int start = col;
      if (item->align == HAlign::Right)
        start = col + std::max(0, width - len);
      else if (item->align == HAlign::Center)
        start = col + std::max(0, (width - len) / 2);
      QString& line = lines[k];
      int used = static_cast<int>(line.size());
      // Keeps at least one blank after the text already on this line.
      if (used > 0 && start < used + 1) start = used + 1;
      line = line.leftJustified(start, ' ') + t;
    }
  }
  for (QString& l : lines) {
    while (l.endsWith(' ')) l.chop(1);
    out += l + '\n';
  }
}

}  // namespace

std::string RenderText(const PreparedReport& report) {
  QString out;
  for (size_t p = 0; p < report.pages.size(); ++p) {
    if (p > 0) out += "\f\n";
    const PreparedPage& page = report.pages[p];
    std::vector<const PreparedItem*> items;
    for (const PreparedItem& item : page.items) items.push_back(&item);
    std::stable_sort(items.begin(), items.end(),
                     [](const PreparedItem* a, const PreparedItem* b) { return a->top < b->top; });
    double origin = page.width;
    for (const PreparedItem* item : items) origin = std::min(origin, item->left);

    double lastBottom = -1;
    size_t i = 0;
    while (i < items.size()) {
      double rowTop = items[i]->top;
      std::vector<const PreparedItem*> row;
      double rowBottom = rowTop;
      // Items are compared with the row's first top, not the previous item's, so tops 0, 0.8 and
      // 1.6 make two rows.
      while (i < items.size() && items[i]->top < rowTop + kSameRowMm) {
        row.push_back(items[i]);
        rowBottom = std::max(rowBottom, items[i]->top + items[i]->height);
        ++i;
      }
      std::stable_sort(row.begin(), row.end(),
                       [](const PreparedItem* a, const PreparedItem* b) { return a->left < b->left; });
      // lastBottom starts at -1, so the first row never gets an empty line before it.
      if (lastBottom >= 0 && rowTop - lastBottom >= kBlankLineGapMm) out += '\n';
      RenderRow(row, origin, out);
      lastBottom = std::max(lastBottom, rowBottom);
    }
  }
  return out.toStdString();
}

}  // namespace report
