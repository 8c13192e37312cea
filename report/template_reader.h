// Reads a report template file (layout in FORMAT.md) into a ReportTemplate.
// The file is treated as hostile: every key, type, range and count is checked,
// and nothing of a broken file is used.
#pragma once

#include <QByteArray>
#include <string>

#include "template_model.h"

namespace report {

inline constexpr long long kMaxTemplateBytes = 4 * 1024 * 1024;

// Parses `data`; `name` is the file name used in messages and kept in the
// result. Throws ReportError with msg::TemplateBroken(name, detail) naming the
// page, band and object at fault.
ReportTemplate ReadTemplate(const QByteArray& data, const std::string& name);

}  // namespace report
