// Renders a prepared report as plain text: one character cell is 2 mm wide,
// objects whose tops lie within 1 mm share a line, each object's text starts
// at its own column (aligned within its width) and never overwrites the one
// to its left, which pushes it right instead. Word-wrapping objects wrap at
// their width; others are never cut. A gap of 4 mm or more between rows
// becomes one empty line. Pages are separated by a form feed line ("\f").
#pragma once

#include <string>

#include "prepared.h"

namespace report {

inline constexpr double kTextCellMm = 2.0;

// UTF-8; every line ends with "\n", trailing blanks removed.
std::string RenderText(const PreparedReport& report);

}  // namespace report
