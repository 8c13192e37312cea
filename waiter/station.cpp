#include "station.h"

#include "dialog_service.h"
#include "garc_application.h"
#include "handler.h"
#include "session_prompt.h"

std::unique_ptr<TfMain> StartStation(InstanceLock& lock) {
  std::unique_ptr<TfMain> window;
  try {
    window = std::make_unique<TfMain>();
  } catch (const std::exception& e) {
    ReportHandlerError(e);
    return nullptr;
  }
  if (!lock.Acquire()) {
    Dialogs().Message(QStringLiteral("Программа уже запущена"));
    return nullptr;
  }
  return window;
}

int RunStation(int argc, char** argv) {
  GarcApplication app(argc, argv);
  SetProgramTitle(QStringLiteral("Кафе \"Лотан\""));
  InstallPasswordPrompt();
  InstanceLock lock("Davudoru", ".");
  std::unique_ptr<TfMain> window = StartStation(lock);
  if (!window) return 1;
  window->show();
  return app.exec();
}
