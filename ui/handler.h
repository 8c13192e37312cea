// The programs' top-level error handling. A handler that throws is aborted;
// a Refusal (refusal.h) is shown as the program's plain message, any other
// error in the error box (ProgramTitle() as the title, the exception's UTF-8
// text as it is); a silent abort (EAbort) shows nothing. Then every registered
// cleanup runs, such as cancelling a record a window left in edit or insert
// state. GarcApplication applies this to every event, so an exception that
// escapes any slot lands here instead of ending the program.
//
//   ScopedHandlerCleanup cancel([this] { CancelRecordLeftInEdit(); });  // a window member
//   RunHandler([&] { sAddClick(); });
#pragma once

#include <exception>
#include <functional>
#include <utility>

// Shows `error` through Dialogs() (a refusal as a message, a fault in the
// error box, a silent abort not at all), then runs the cleanups in the order they were added; one removed by an
// earlier one (its window closed) does not run. A cleanup that throws is
// reported the same way and the others still run.
void ReportHandlerError(const std::exception& error);

// Runs `body`; true when it finished, false when it threw a std::exception
// (then reported as above). Other exceptions pass through.
template <class F>
bool RunHandler(F&& body) {
  try {
    std::forward<F>(body)();
    return true;
  } catch (const std::exception& e) {
    ReportHandlerError(e);
    return false;
  }
}

// A slot for connect() that runs `body` under RunHandler, so an error ends
// the slot with the error box instead of unwinding through Qt's own code.
//
//   connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
template <class F>
auto Guarded(F body) {
  return [body = std::move(body)](auto&&...) { RunHandler(body); };
}

using HandlerCleanupId = int;

// Registers a cleanup; the id removes it again. Ids are never reused.
HandlerCleanupId AddHandlerCleanup(std::function<void()> cleanup);
void RemoveHandlerCleanup(HandlerCleanupId id);

// A cleanup registered for the lifetime of this object (of a window, say).
class ScopedHandlerCleanup {
 public:
  explicit ScopedHandlerCleanup(std::function<void()> cleanup) : id_(AddHandlerCleanup(std::move(cleanup))) {}
  ~ScopedHandlerCleanup() { RemoveHandlerCleanup(id_); }
  ScopedHandlerCleanup(const ScopedHandlerCleanup&) = delete;
  ScopedHandlerCleanup& operator=(const ScopedHandlerCleanup&) = delete;

 private:
  HandlerCleanupId id_;
};
