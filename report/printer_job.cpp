/*
 * Submits a print file through the CUPS API, then polls the scheduler over IPP until the job is
 * done, has failed, or the waiting time runs out. SendToPrinter submits the file and loops.
 * JobFate asks for the printer's and the job's state through Ask and sorts the answers into
 * waiting, printed or failed. LastFailure turns the scheduler's last status into a message.
 * cupsLastError holds only the latest status, so it is read right after each request.
 */
#include "printer_job.h"

#include <cups/cups.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "report_messages.h"

namespace report {

namespace {

using Clock = std::chrono::steady_clock;

// Lets IPP responses be freed with ippDelete when their unique_ptr goes out of scope.
struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// Why the scheduler turned down the last request.
std::string LastFailure() {
  // Three statuses get their own message; any other status uses the text CUPS gives for it.
  switch (cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return msg::PrinterNotAccepting();
    case IPP_STATUS_ERROR_NOT_FOUND: return msg::PrinterGone();
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE: return msg::PrintServerDown();
    default: return cupsLastErrorString();
  }
}

// One Get-*-Attributes request about the object at `resource` ("/jobs/7");
// null when the scheduler refused it.
Ipp Ask(ipp_op_t operation, const char* uriName, const std::string& resource, std::vector<const char*> wanted) {
  char uri[HTTP_MAX_URI];
  // Builds an ipp URI to the local scheduler's port with the given resource path.
  httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), resource.c_str());
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(wanted.size()),
                nullptr, wanted.data());
  // cupsDoRequest takes ownership of the request and frees it, so only the response is kept here.
  Ipp response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
  // Statuses above IPP_STATUS_OK_EVENTS_COMPLETE are errors, so a response carrying one also
  // counts as refused.
  if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return nullptr;
  return response;
}

int Enum(ipp_t* ipp, const char* name) {
  ipp_attribute_t* a = ippFindAttribute(ipp, name, IPP_TAG_ENUM);
  // Returns 0 when the attribute is absent, which matches none of the states tested in JobFate.
  return a ? ippGetInteger(a, 0) : 0;
}

std::string Text(ipp_t* ipp, const char* name) {
  ipp_attribute_t* a = ippFindAttribute(ipp, name, IPP_TAG_TEXT);
  const char* s = a ? ippGetString(a, 0, nullptr) : nullptr;
  return s ? s : "";
}

struct Fate {
  enum State { kWaiting, kPrinted, kFailed } state;
  std::string why;  // when kFailed
};

// The printer is asked first, so a queue that is gone or a scheduler that does not answer fails
// before the job is looked at.
Fate JobFate(const std::string& queue, int job) {
  Ipp printer = Ask(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", "/printers/" + queue,
                    {"printer-state", "printer-state-message"});
  if (!printer) return {Fate::kFailed, LastFailure()};
  Ipp state = Ask(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", "/jobs/" + std::to_string(job),
                  {"job-state", "job-printer-state-message"});
  // A scheduler that keeps no job history forgets a job once it is done.
  if (!state && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return {Fate::kPrinted, {}};
  if (!state) return {Fate::kFailed, LastFailure()};
  // Pending and processing jobs fall through, so the printer's own state can still turn them into
  // a failure.
  switch (Enum(state.get(), "job-state")) {
    case IPP_JSTATE_COMPLETED: return {Fate::kPrinted, {}};
    case IPP_JSTATE_HELD:
    case IPP_JSTATE_STOPPED:
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED: return {Fate::kFailed, msg::JobNotPrinted(Text(state.get(), "job-printer-state-message"))};
    default: break;
  }
  // A job still waiting on a stopped printer counts as failed, with the printer's message as the
  // reason.
  if (Enum(printer.get(), "printer-state") == IPP_PSTATE_STOPPED)
    return {Fate::kFailed, msg::JobNotPrinted(Text(printer.get(), "printer-state-message"))};
  return {Fate::kWaiting, {}};
}

}  // namespace

std::string SendToPrinter(const std::string& queue, const std::string& file, const std::string& title,
                          const std::vector<std::pair<std::string, std::string>>& options,
                          std::chrono::milliseconds patience) {
  cups_option_t* cupsOptions = nullptr;
  int count = 0;
  // cupsAddOption grows the array and returns the new count; the array is freed right after
  // submission.
  for (const auto& [name, value] : options) count = cupsAddOption(name.c_str(), value.c_str(), count, &cupsOptions);
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), file.c_str(), title.c_str(), count, cupsOptions);
  cupsFreeOptions(count, cupsOptions);
  // A job id of 0 means the scheduler refused the submission.
  if (job == 0) return LastFailure();

  // A receipt printer takes a job in a fraction of a second: poll often at
  // first, then less.
  const Clock::time_point deadline = Clock::now() + patience;
  // The pause doubles each round up to 200 ms: 10, 20, 40, 80, 160, 200, 200 and so on.
  std::chrono::milliseconds pause(10);
  for (;;) {
    const Fate fate = JobFate(queue, job);
    if (fate.state == Fate::kFailed) {
      // Cancelling keeps a failed job from printing later. A reason is returned whether or not the
      // cancel succeeds.
      cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
      return fate.why;
    }
    // The deadline is checked only after a state query, so even zero patience makes one query. A
    // job still waiting at the deadline counts as printed.
    if (fate.state == Fate::kPrinted || Clock::now() >= deadline) return {};
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(200));
  }
}

}  // namespace report
