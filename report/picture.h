// A picture a program draws into a template's picture object at run time,
// such as a chart. It is drawn with the same painter calls on the screen, in
// a PDF and on a printer, so it prints as sharply as it shows.
//
//   fRep.FindPicture("chart").SetPicture([&](QPainter& p, const QRectF& box, double pxPerMm) {
//     p.drawLine(box.bottomLeft(), box.topRight());
//   });
#pragma once

#include <QRectF>
#include <functional>

// Declared only: the template reader builds on QtCore alone (the fuzz target).
class QPainter;

namespace report {

// Draws within `box`, in the painter's coordinates, where one millimetre of
// paper is `pxPerMm` units: sizes of lines and fonts derive from it (a font
// of 3 mm is setPixelSize(3 * pxPerMm)). The painter's state is saved before
// and restored after; drawing outside the box is clipped.
using Picture = std::function<void(QPainter& painter, const QRectF& box, double pxPerMm)>;

}  // namespace report
