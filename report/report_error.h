// The one exception type of the report library. Every failure of loading,
// filling, preparing, exporting or printing a report is thrown as a
// report::ReportError whose what() is a UTF-8 Russian text meant for the user
// (the texts live in report_messages.h). A call that throws leaves the report
// as it was before the call, so a handler may simply let it propagate.
#pragma once

#include <stdexcept>
#include <string>

namespace report {

class ReportError : public std::runtime_error {
 public:
  explicit ReportError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace report
