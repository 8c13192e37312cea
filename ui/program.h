// Starting either program in the working folder: one function, two
// configurations. The station makes its window first and then takes its
// lock; the back office takes its lock first, so that a second back office
// never reads the tables at all.
//
//   const ProgramSetup kStation{QStringLiteral("Кафе \"Лотан\""), "Davudoru", LockOrder::AfterWindow, false};
//   std::unique_ptr<TfMain> w = StartProgram<TfMain>(kStation, lock);
//   return RunProgram<TfMain>(argc, argv, kStation);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QString>

#include "instance_lock.h"

enum class LockOrder { AfterWindow, BeforeWindow };

struct ProgramSetup {
  QString title;         // the main window's caption, also on the program's boxes
  const char* lockName;  // the lock file "<lockName>.lock" in the working folder
  LockOrder lockOrder;
  bool maximized;  // how the main window first shows
};

// Shown when another copy holds the lock.
QString AlreadyRunningMessage();

// The advice for a folder that is no cafe folder: `folder` holds none of
// `files`, so the program was surely started in the wrong place.
QString NoCafeFolderMessage(const QString& folder);

// True when the working folder holds at least one of `files`, or a
// hall.conf (a new terminal of a hall). Otherwise the reason has been shown
// (NoCafeFolderMessage).
bool LooksLikeCafeFolder(const std::vector<std::string>& files);

// Makes the window and takes the lock in the configured order. Null when the
// program must not run: the reason ("Программа уже запущена", the engine's
// error) has been shown through the dialog service, and a lock taken is
// given back.
std::unique_ptr<QMainWindow> StartMainWindow(const ProgramSetup& setup, InstanceLock& lock,
                                             const std::function<std::unique_ptr<QMainWindow>()>& makeWindow);

template <class Window>
std::unique_ptr<Window> StartProgram(const ProgramSetup& setup, InstanceLock& lock) {
  std::unique_ptr<QMainWindow> w = StartMainWindow(setup, lock, [] { return std::make_unique<Window>(); });
  return std::unique_ptr<Window>(static_cast<Window*>(w.release()));
}

// The whole program: the application, the program's title and password
// prompt, the start, then the event loop until the main window closes.
// `--no-cafe DIR` (from the desktop menu's entry, when DIR does not exist)
// only shows NoCafeFolderMessage for DIR and ends.
int RunMainWindow(int argc, char** argv, const ProgramSetup& setup, const std::vector<std::string>& cafeFiles,
                  const std::function<std::unique_ptr<QMainWindow>()>& makeWindow);

template <class Window>
int RunProgram(int argc, char** argv, const ProgramSetup& setup, const std::vector<std::string>& cafeFiles) {
  return RunMainWindow(argc, argv, setup, cafeFiles, [] { return std::make_unique<Window>(); });
}
