#include "handler.h"

#include <algorithm>
#include <vector>

#include <QString>

#include "db/DataSet.h"
#include "dialog_service.h"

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
  Dialogs().Error(ProgramTitle(), QString::fromUtf8(error.what()));
}

}  // namespace

void ReportHandlerError(const std::exception& error) {
  ShowError(error);
  // A copy: a cleanup may close a window, which removes its own entry.
  const std::vector<Cleanup> snapshot = Cleanups();
  for (const Cleanup& c : snapshot) {
    try {
      c.run();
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

