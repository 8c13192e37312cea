/*
 * Draws prepared pages with QPainter, converting the millimetre coordinates of each item to device
 * units. PaintPage draws one page's items: pictures are clipped to their box, and texts are drawn
 * with their font and alignment. Frames are drawn last for both. PaintPages sets each page's paper
 * size before starting that page and paints the pages in the order given.
 */
#include "paint_render.h"

#include <QPageSize>
#include <QPainter>
#include <QPen>

#include "layout.h"

namespace report {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kFrameWidthMm = 0.2;

QPageSize PageSizeOf(const PreparedPage& page) {
  // ExactMatch keeps the size as given, so roll lengths are not snapped to a standard paper size.
  return QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

void DrawFrame(QPainter& painter, const Frame& frame, const QRectF& r, const QPen& pen) {
  // Each side of the frame is drawn independently, so any combination of sides is possible.
  if (!frame.Any()) return;
  painter.setPen(pen);
  if (frame.top) painter.drawLine(r.topLeft(), r.topRight());
  if (frame.bottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
  if (frame.left) painter.drawLine(r.topLeft(), r.bottomLeft());
  if (frame.right) painter.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

void PaintPage(QPainter& painter, const PreparedPage& page, double pxPerMmX, double pxPerMmY) {
  auto rectOf = [&](const PreparedItem& item) {
    return QRectF(item.left * pxPerMmX, item.top * pxPerMmY, item.width * pxPerMmX, item.height * pxPerMmY);
  };
  QPen framePen(Qt::black);
  // The frame line width is 0.2 mm, scaled by the horizontal resolution.
  framePen.setWidthF(kFrameWidthMm * pxPerMmX);
  for (const PreparedItem& item : page.items) {
    QRectF r = rectOf(item);
    // An empty shared pointer or an empty function falls through to drawing the item's text.
    if (item.picture && *item.picture) {
      painter.save();
      // Saving, clipping and restoring keep the picture inside its box and stop it from changing
      // the painter's state for later items.
      painter.setClipRect(r, Qt::IntersectClip);
      (*item.picture)(painter, r, pxPerMmX);
      painter.restore();
      // The frame is drawn after restore, so it is not clipped by the picture's box.
      DrawFrame(painter, item.frame, r, framePen);
      continue;
    }
    painter.setFont(MakeFont(item.font));
    painter.setPen(Qt::black);
    // Never clip: a value a little taller than its box (fonts measure
    // slightly differently per resolution) must still be read in full.
    int flags = Qt::AlignTop | Qt::TextDontClip | (item.wordWrap ? Qt::TextWordWrap : 0);
    switch (item.align) {
      case HAlign::Left: flags |= Qt::AlignLeft; break;
      case HAlign::Center: flags |= Qt::AlignHCenter; break;
      case HAlign::Right: flags |= Qt::AlignRight; break;
    }
    painter.drawText(r, flags, item.text);
    DrawFrame(painter, item.frame, r, framePen);
  }
}

bool PaintPages(QPagedPaintDevice& device, const PreparedReport& report, const std::vector<int>& sequence) {
  if (sequence.empty()) return true;
  device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  // The size in effect when painting begins is the first page's. Later sizes are set before
  // newPage so they apply to the page it starts.
  device.setPageSize(PageSizeOf(report.pages[sequence.front()]));
  QPainter painter;
  // An empty sequence returns true earlier, before the device is opened.
  if (!painter.begin(&device)) return false;
  // Fonts are in points and Qt scales them by the device's resolution, so
  // only positions need converting from millimetres.
  double pxPerMmX = device.logicalDpiX() / kMmPerInch;
  double pxPerMmY = device.logicalDpiY() / kMmPerInch;
  for (size_t i = 0; i < sequence.size(); ++i) {
    const PreparedPage& page = report.pages[sequence[i]];
    if (i > 0) {
      device.setPageSize(PageSizeOf(page));
      // On a failed page start the painter is ended before returning false.
      if (!device.newPage()) {
        painter.end();
        return false;
      }
    }
    PaintPage(painter, page, pxPerMmX, pxPerMmY);
  }
  // The result of end() reports whether the output was finished.
  return painter.end();
}

}  // namespace report
