// Prepares a report: lays the bands of each template page out onto as many
// pages as they need, evaluating texts against the data sets.
//
// Per template page, bands go in this order: title bands (first page only),
// then page headers at the top of every page, master data bands (each once
// per row of its data set, in template order), summary bands, and page
// footers at the bottom of every page. A band that does not fit above the
// footers starts a new page; one taller than a whole page is placed anyway.
// A roll page (height 0) never breaks: it ends where its content ends.
#pragma once

#include <QFont>
#include <functional>
#include <string>

#include "prepared.h"
#include "row_source.h"
#include "template_model.h"

namespace report {

// Returns the row source of a data set named in the template; throws
// ReportError when there is none.
using DataSetResolver = std::function<RowSource&(const std::string& name)>;

// Throws ReportError when a data set or a field does not exist. Needs a
// QGuiApplication: stretching objects are measured with real fonts.
PreparedReport Prepare(const ReportTemplate& tmpl, const DataSetResolver& resolve);

// The height in millimetres that `text` takes in `font` within `width` mm.
double MeasureTextHeight(const QString& text, const FontStyle& font, double width, bool wordWrap);

QFont MakeFont(const FontStyle& style);

}  // namespace report
