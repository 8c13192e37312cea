/*
 * Draws a bar chart of a sales report's takings, both in the SalesChart widget and through
 * PaintSalesChart on any painter. Time groupings (hour, day, shift) become vertical columns in
 * report order over a grid of round steps; other groupings become horizontal bars, and the groups
 * that do not fit are folded into one grey bar. Sizes are given in millimetres and scaled by
 * pxPerMm. The widget keeps a copy of the report and describes it for screen readers.
 */
#include "sales_chart.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <algorithm>
#include <cmath>

#include "rtl/datetime.h"
#include "rtl/numconv.h"
#include "sales_export.h"

namespace {

// Text height, spacing and line width in millimetres, multiplied by pixels per millimetre when
// painting.
constexpr double kFontMm = 3.0;
constexpr double kGapMm = 1.5;
constexpr double kLineMm = 0.25;
const QColor kBarColour(70, 110, 170);
const QColor kRestColour(150, 150, 150);
const QColor kGridColour(205, 205, 205);

struct Bar {
  QString caption;
  QString value;
  double takings;
  bool rest;  // the groups that had no room of their own, or the group without a value
};

QFont Font(double pxPerMm, double mm) {
  QFont f(QStringLiteral("DejaVu Sans"));
  // Rounded to whole pixels and at least 1: 3 mm at about 3.78 px/mm (96 dpi) gives 11 px.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(mm * pxPerMm))));
  return f;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool TimeOrdered(sales::Grouping by) {
  return by == sales::Grouping::kHour || by == sales::Grouping::kDay || by == sales::Grouping::kShift;
}

// Under a column there is little room: the hour, the day and month, the
// shift's number.
QString ShortCaption(sales::Grouping by, const sales::Row& row) {
  // A row whose group is unknown shows "?".
  if (!row.known) return QStringLiteral("?");
  if (by == sales::Grouping::kDay) {
    int y = 0, m = 0, d = 0;
    // For days, row.number is a day number; when it decodes, the caption is day.month padded to
    // two digits, such as "05.03", and otherwise the bare number.
    if (rtl::DecodeDate(row.number, y, m, d))
      return QStringLiteral("%1.%2").arg(d, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
  }
  return QString::number(row.number);
}

std::vector<Bar> Bars(const sales::Report& report) {
  std::vector<Bar> bars;
  for (const sales::Row& row : report.rows)
    bars.push_back({TimeOrdered(report.by) ? ShortCaption(report.by, row)
                                           : Q(sales::CellText(report.by, row, sales::kGroupColumn)),
                    Q(sales::CellText(report.by, row, sales::kTakingsColumn)), row.takings, !row.known});
  return bars;
}

// The smallest groups beyond the first `keep - 1` share the last bar.
void FoldRest(std::vector<Bar>& bars, size_t keep, sales::Grouping by) {
  // keep bars or fewer stay as they are; otherwise 10 bars with keep 4 keep the first 3 and fold 7
  // into "Остальные (7)".
  if (bars.size() <= keep) return;
  // keep 0 is raised to 1 so that keep - 1 does not wrap around; every bar is then folded into
  // one.
  keep = std::max<size_t>(keep, 1);
  // A Row is built only so CellText formats the summed takings like any other takings cell.
  sales::Row rest;
  for (size_t i = keep - 1; i < bars.size(); ++i) rest.takings += bars[i].takings;
  const size_t folded = bars.size() - (keep - 1);
  bars.resize(keep - 1);
  bars.push_back({QStringLiteral("Остальные (%1)").arg(folded), Q(sales::CellText(by, rest, sales::kTakingsColumn)),
                  rest.takings, true});
}

double Largest(const std::vector<Bar>& bars) {
  double top = 0;
  for (const Bar& b : bars) top = std::max(top, b.takings);
  // 1 when no takings are positive, so lengths divided by it are all zero and no division is by
  // zero.
  return top > 0 ? top : 1;
}

// A round step for about `parts` grid lines up to `top`: 1, 2 or 5 times a
// power of ten.
double GridStep(double top, int parts) {
  // For top 1730 and 4 parts, raw is 432.5 and power 100; 100 and 200 fall short and 500 is taken.
  // A raw of 700 passes all three and gives 1000.
  const double raw = top / parts;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= raw) return m * power;
  return 10 * power;
}

void PaintHorizontal(QPainter& p, const QRectF& box, double mm, std::vector<Bar> bars, sales::Grouping by) {
  const QFont font = Font(mm, kFontMm);
  const QFontMetricsF fm(font, p.device());
  const double gap = kGapMm * mm;
  // As many rows as fit at 1.6 text heights each, at least one; the others are folded into the
  // rest bar.
  FoldRest(bars, static_cast<size_t>(std::max(1.0, std::floor(box.height() / (fm.height() * 1.6)))), by);
  // Few bars grow thicker, up to twice the text's height, rather than leave the box empty.
  const double rowHeight =
      std::clamp(box.height() / static_cast<double>(bars.size()), fm.height() * 1.6, fm.height() * 2.5);
  double captionWidth = 0, valueWidth = 0;
  for (const Bar& b : bars) {
    captionWidth = std::max(captionWidth, fm.horizontalAdvance(b.caption));
    valueWidth = std::max(valueWidth, fm.horizontalAdvance(b.value));
  }
  // Captions take at most 40% of the width and are elided beyond it.
  captionWidth = std::min(captionWidth, box.width() * 0.4);
  const double barLeft = box.left() + captionWidth + gap;
  double barRoom = box.right() - barLeft - gap - valueWidth;
  // Values are printed only if at least 10 mm of bar room is left beside them; otherwise the bars
  // take the full width.
  const bool values = barRoom >= 10 * mm;
  if (!values) barRoom = box.right() - barLeft;
  const double top = Largest(bars);
  p.setFont(font);
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    const double y = box.top() + static_cast<double>(i) * rowHeight;
    p.setPen(Qt::black);
    p.drawText(QRectF(box.left(), y, captionWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
               fm.elidedText(b.caption, Qt::ElideRight, captionWidth));
    // Negative takings draw at zero length, and the largest bar spans the whole barRoom.
    const double length = std::max(0.0, b.takings) / top * barRoom;
    p.fillRect(QRectF(barLeft, y + rowHeight * 0.2, length, rowHeight * 0.6), b.rest ? kRestColour : kBarColour);
    if (values)
      p.drawText(QRectF(barLeft + length + gap, y, valueWidth + gap, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                 b.value);
  }
}

void PaintColumns(QPainter& p, const QRectF& box, double mm, const std::vector<Bar>& bars) {
  const QFont font = Font(mm, kFontMm);
  const QFontMetricsF fm(font, p.device());
  const double gap = kGapMm * mm;
  const double step = GridStep(Largest(bars), 4);
  // The 1e-9 absorbs rounding, so a largest value that is an exact multiple of the step, computed
  // as 2.0000000001 steps, still gives 2 lines.
  const int lines = static_cast<int>(std::ceil(Largest(bars) / step - 1e-9));
  // The axis top is the first grid line at or above the largest column, so no column rises above
  // it.
  const double top = step * std::max(lines, 1);
  double tickWidth = 0;
  for (int i = 0; i <= lines; ++i) tickWidth = std::max(tickWidth, fm.horizontalAdvance(Q(rtl::FloatToText(i * step))));
  // One text height is left above for the labels over the tallest column, and 1.4 below the axis
  // for the captions.
  const QRectF plot(box.left() + tickWidth + gap, box.top() + fm.height(), box.width() - tickWidth - gap,
                    box.height() - fm.height() * 2.4);
  // A box too small for the labels leaves the chart undrawn.
  if (plot.width() <= 0 || plot.height() <= 0) return;
  p.setFont(font);
  QPen grid(kGridColour);
  grid.setWidthF(kLineMm * mm);
  for (int i = 0; i <= lines; ++i) {
    const double y = plot.bottom() - i * step / top * plot.height();
    p.setPen(grid);
    p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    p.setPen(Qt::black);
    p.drawText(QRectF(box.left(), y - fm.height() / 2, tickWidth, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               Q(rtl::FloatToText(i * step)));
  }
  const double slot = plot.width() / static_cast<double>(bars.size());
  double captionWidth = 0, valueWidth = 0;
  for (const Bar& b : bars) {
    captionWidth = std::max(captionWidth, fm.horizontalAdvance(b.caption));
    valueWidth = std::max(valueWidth, fm.horizontalAdvance(b.value));
  }
  // Every caption when they fit side by side, else every second, third...
  const size_t every = static_cast<size_t>(std::max(1.0, std::ceil((captionWidth + gap) / slot)));
  // Values go above the columns only when the widest fits in a slot with half a gap to spare.
  const bool values = valueWidth + gap / 2 <= slot;
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    const double x = plot.left() + static_cast<double>(i) * slot;
    const double height = std::max(0.0, b.takings) / top * plot.height();
    p.fillRect(QRectF(x + slot * 0.15, plot.bottom() - height, slot * 0.7, height), b.rest ? kRestColour : kBarColour);
    p.setPen(Qt::black);
    if (values)
      p.drawText(QRectF(x, plot.bottom() - height - fm.height(), slot, fm.height()), Qt::AlignHCenter | Qt::AlignBottom,
                 b.value);
    if (i % every == 0)
      p.drawText(QRectF(x + slot / 2 - captionWidth, plot.bottom() + gap / 2, captionWidth * 2, fm.height()),
                 Qt::AlignHCenter | Qt::AlignTop, b.caption);
  }
  QPen axis(Qt::black);
  axis.setWidthF(kLineMm * mm);
  p.setPen(axis);
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
}

}  // namespace

void PaintSalesChart(QPainter& painter, const QRectF& box, double pxPerMm, const sales::Report& report) {
  // save and restore give the caller back its painter state, since the font, the pen and
  // antialiasing change here.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // An empty report shows a message instead, so the bar painters never divide by a zero bar count.
  if (report.rows.empty()) {
    painter.setFont(Font(pxPerMm, kFontMm));
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("Нет продаж за период"));
  } else if (TimeOrdered(report.by)) {
    PaintColumns(painter, box, pxPerMm, Bars(report));
  } else {
    PaintHorizontal(painter, box, pxPerMm, Bars(report), report.by);
  }
  painter.restore();
}

SalesChart::SalesChart(QWidget* parent) : QWidget(parent) {
  setObjectName("chart");
  setAccessibleName(QStringLiteral("Диаграмма выручки"));
  setMinimumSize(240, 160);
  // Describes the empty default report, so the widget has an accessible description from the
  // start.
  SetReport(report_);
}

void SalesChart::SetReport(const sales::Report& report) {
  report_ = report;
  const QString what = QStringLiteral("Выручка ") + Q(sales::ByGroups(report_.by));
  if (report_.rows.empty()) {
    setAccessibleDescription(what + QStringLiteral(": нет продаж за период"));
  } else {
    // The row with the highest takings; on a tie max_element keeps the first.
    const auto top = std::max_element(report_.rows.begin(), report_.rows.end(),
                                      [](const sales::Row& a, const sales::Row& b) { return a.takings < b.takings; });
    setAccessibleDescription(what + QStringLiteral(", групп: %1; больше всего — %2 (%3)")
                                        .arg(report_.rows.size())
                                        .arg(Q(sales::CellText(report_.by, *top, sales::kGroupColumn)),
                                             Q(sales::CellText(report_.by, *top, sales::kTakingsColumn))));
  }
  update();
}

void SalesChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Logical DPI divided by 25.4 gives pixels per millimetre, and a 2 mm margin is left on each
  // side.
  const double pxPerMm = logicalDpiX() / 25.4;
  const double margin = 2 * pxPerMm;
  PaintSalesChart(painter, QRectF(rect()).adjusted(margin, margin, -margin, -margin), pxPerMm, report_);
}
