// Paints pages of a prepared report onto a paged device: a printer or a PDF
// writer. Each page gets its own paper size (roll pages differ in length);
// the device's own margins are set to zero, the template's are in the items.
#pragma once

#include <QPagedPaintDevice>
#include <QPainter>
#include <vector>

#include "prepared.h"

namespace report {

// Paints report.pages[i] for every i of `sequence`, in that order, one device
// page each. Returns false when the device could not be opened for painting
// (unwritable file, printer refused); the device is then left unpainted.
// Paints one page with the painter's origin at the paper's top-left corner,
// at the given resolution; for previews on a screen or an image.
void PaintPage(QPainter& painter, const PreparedPage& page, double pxPerMmX, double pxPerMmY);

bool PaintPages(QPagedPaintDevice& device, const PreparedReport& report, const std::vector<int>& sequence);

}  // namespace report
