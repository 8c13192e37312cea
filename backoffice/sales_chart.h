// The chart of a sales report: bars of the takings per group. Items,
// categories and waiters lie as horizontal bars, largest first, with their
// names; hours, days and shifts stand as columns in time order. One painting
// function serves the window and the printout, so the chart prints as it
// shows.
//
//   PaintSalesChart(painter, QRectF(0, 0, 600, 300), 96 / 25.4, report);
//   auto* chart = new SalesChart(window);
//   chart->SetReport(report);
#pragma once

#include <QPainter>
#include <QRectF>
#include <QWidget>

#include "sales_report.h"

// Draws the chart of `report` within `box`, where one millimetre is
// `pxPerMm` units (lines, fonts and gaps keep their size in millimetres).
// Bars that do not fit give way: the smallest named groups share one bar
// "Остальные", and the captions of narrow columns are thinned out. A report
// without lines draws "Нет продаж за период".
void PaintSalesChart(QPainter& painter, const QRectF& box, double pxPerMm, const sales::Report& report);

// The chart in a window: redrawn at the widget's size. For screen readers
// its accessible description names the largest group and the number of
// groups ("Выручка по часам: 12 групп, больше всего 17:00–18:00 (2050,00)").
class SalesChart : public QWidget {
  Q_OBJECT

 public:
  explicit SalesChart(QWidget* parent = nullptr);
  // Keeps a copy, so the caller's report may go.
  void SetReport(const sales::Report& report);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  sales::Report report_;
};
