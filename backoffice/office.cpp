#include "office.h"

#include "dialog_service.h"
#include "garc_application.h"
#include "handler.h"
#include "office_messages.h"
#include "session_prompt.h"

std::unique_ptr<TfMain> StartOffice(InstanceLock& lock) {
  // Two back offices on one folder would each save over the other's changes.
  if (!lock.Acquire()) {
    Dialogs().Message(QString::fromStdString(office::msg::AlreadyRunning()));
    return nullptr;
  }
  try {
    return std::make_unique<TfMain>();
  } catch (const std::exception& e) {
    ReportHandlerError(e);
    lock.Release();
    return nullptr;
  }
}

int RunOffice(int argc, char** argv) {
  GarcApplication app(argc, argv);
  SetProgramTitle(QStringLiteral("Администратор"));
  InstallPasswordPrompt();
  InstanceLock lock("garcadmin", ".");
  std::unique_ptr<TfMain> window = StartOffice(lock);
  if (!window) return 1;
  window->showMaximized();
  return app.exec();
}
