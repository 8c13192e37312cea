// Hands a finished print file to a print queue of the CUPS scheduler (the
// one CUPS_SERVER or the system names) and follows the job until the
// printer has printed it. Qt's own print engine drops the scheduler's
// answer, so a refusing or failing printer would go unnoticed; here the
// caller learns of it before it acts on the printout.
//
//   std::string why = report::SendToPrinter("kassa", "/tmp/garc-x.prn", "check.frf", {{"media", "Custom.80x100mm"}},
//                                           report::kPrinterPatience);
//   if (!why.empty()) ...  // not printed, and it will not print later
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace report {

// How long a print waits for the printer to finish its job. A job still
// queued or printing after that counts as printed: the scheduler has it.
inline constexpr std::chrono::milliseconds kPrinterPatience{20000};

// Sends `file` (a PDF) to `queue` as one job titled `title`, with the job
// options given. Returns an empty text when the printer has printed it (or
// still holds it in the queue after `patience`), else the reason in
// Russian, UTF-8: the queue refuses jobs, is gone, the scheduler does not
// answer, or the printer failed on the job. A job held or stopped by a
// failure is cancelled, so that it cannot print later unasked.
std::string SendToPrinter(const std::string& queue, const std::string& file, const std::string& title,
                          const std::vector<std::pair<std::string, std::string>>& options,
                          std::chrono::milliseconds patience);

}  // namespace report
