// The report template reader on hostile files: it refuses with its own
// error, naming the file, or gives a template; nothing else.
#include <QByteArray>
#include <string>

#include "fuzz_targets.h"
#include "report_error.h"
#include "template_reader.h"

int FuzzReportTemplate(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    report::ReportTemplate t = report::ReadTemplate(bytes, "fuzz.frf");
    FUZZ_CHECK(!t.pages.empty(), "a template without pages was accepted");
  } catch (const report::ReportError& e) {
    FUZZ_CHECK(std::string(e.what()).find("fuzz.frf") != std::string::npos, "a refusal that does not name the file");
  }
  return 0;
}
