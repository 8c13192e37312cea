/*
 * Starts a program in the working folder. It checks that the folder looks like a cafe folder,
 * installs the password prompt, then makes the main window and takes the single-copy lock in the
 * order the setup asks. Last it runs the event loop. Each refusal to start is shown through the
 * dialog service and returns exit code 1.
 */
#include "program.h"

#include <filesystem>

#include <QDir>

#include "dialog_service.h"
#include "garc_application.h"
#include "hall.h"
#include "handler.h"
#include "session_prompt.h"

QString AlreadyRunningMessage() { return QStringLiteral("Программа уже запущена"); }

QString NoCafeFolderMessage(const QString& folder) {
  return QStringLiteral(
             "Папка кафе «%1» не найдена: в ней нет файлов кафе.\n"
             "Чтобы создать её, выполните в терминале:\n"
             "    dunor init \"%1\" --demo   — кафе с примером меню;\n"
             "    dunor init \"%1\"          — пустое кафе.\n"
             "Затем запустите программу снова.")
      .arg(folder);
}

bool LooksLikeCafeFolder(const std::vector<std::string>& files) {
  // A hall.conf alone is a new terminal: the program fetches the rest.
  if (std::filesystem::exists(hall::kConfFile)) return true;
  for (const std::string& f : files)
    if (std::filesystem::exists(f)) return true;
  // The files are checked by relative path, so the message names the working folder they were
  // looked for in.
  Dialogs().Message(NoCafeFolderMessage(QDir::currentPath()));
  return false;
}

std::unique_ptr<QMainWindow> StartMainWindow(const ProgramSetup& setup, InstanceLock& lock,
                                             const std::function<std::unique_ptr<QMainWindow>()>& makeWindow) {
  auto acquire = [&] {
    if (lock.Acquire()) return true;
    Dialogs().Message(AlreadyRunningMessage());
    return false;
  };
  if (setup.lockOrder == LockOrder::BeforeWindow && !acquire()) return nullptr;
  std::unique_ptr<QMainWindow> window;
  try {
    window = makeWindow();
  } catch (const std::exception& e) {
    ReportHandlerError(e);
    // With BeforeWindow the lock taken above is given back here; with AfterWindow none is held
    // yet, and Release returns at once.
    lock.Release();
    return nullptr;
  }
  // A failed lock here returns null, and the window made above is destroyed with its unique_ptr.
  if (setup.lockOrder == LockOrder::AfterWindow && !acquire()) return nullptr;
  return window;
}

int RunMainWindow(int argc, char** argv, const ProgramSetup& setup, const std::vector<std::string>& cafeFiles,
                  const std::function<std::unique_ptr<QMainWindow>()>& makeWindow) {
  GarcApplication app(argc, argv);
  SetProgramTitle(setup.title);
  const QStringList args = QCoreApplication::arguments();
  // Only exactly `--no-cafe DIR` after the program's name takes this path; any other arguments go
  // on to the folder check.
  if (args.size() == 3 && args[1] == QLatin1String("--no-cafe")) {
    Dialogs().Message(NoCafeFolderMessage(args[2]));
    return 1;
  }
  if (!LooksLikeCafeFolder(cafeFiles)) return 1;
  InstallPasswordPrompt();
  InstanceLock lock(setup.lockName, ".");
  std::unique_ptr<QMainWindow> window = StartMainWindow(setup, lock, makeWindow);
  if (!window) return 1;
  if (setup.maximized)
    window->showMaximized();
  else
    window->show();
  return app.exec();
}
