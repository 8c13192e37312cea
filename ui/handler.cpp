#include "handler.h"

#include <algorithm>
#include <vector>

#include <QString>

#include "DunorTbl.h"
#include "dialog_service.h"
#include "refusal.h"

namespace {

struct Cleanup {
  HandlerCleanupId id;
  std::function<void()> run;
};

std::vector<Cleanup>& Cleanups() {
  static std::vector<Cleanup> list;
  return list;
}

HandlerCleanupId g_nextId = 1;

void ShowError(const std::exception& error) {
  // A silent abort ends the handler and shows nothing.
  if (dynamic_cast<const EAbort*>(&error)) return;
  // A refusal is the program's own word, not a fault: a plain message.
  if (dynamic_cast<const Refusal*>(&error)) {
    Dialogs().Message(QString::fromUtf8(error.what()));
    return;
  }
  Dialogs().Error(ProgramTitle(), QString::fromUtf8(error.what()));
}

}  // namespace

void ReportHandlerError(const std::exception& error) {
  ShowError(error);
  // In the order they were added, each looked up again before it runs: a
  // cleanup may close a window, and the cleanups of that window then go
  // with it. Those added meanwhile wait for the next error.
  std::vector<HandlerCleanupId> ids;
  for (const Cleanup& c : Cleanups()) ids.push_back(c.id);
  for (HandlerCleanupId id : ids) {
    auto it = std::find_if(Cleanups().begin(), Cleanups().end(), [id](const Cleanup& c) { return c.id == id; });
    if (it == Cleanups().end()) continue;
    // A copy: running may remove this very entry.
    const std::function<void()> run = it->run;
    try {
      run();
    } catch (const std::exception& e) {
      ShowError(e);
    }
  }
}

HandlerCleanupId AddHandlerCleanup(std::function<void()> cleanup) {
  const HandlerCleanupId id = g_nextId++;
  Cleanups().push_back({id, std::move(cleanup)});
  return id;
}

void RemoveHandlerCleanup(HandlerCleanupId id) {
  std::erase_if(Cleanups(), [id](const Cleanup& c) { return c.id == id; });
}
