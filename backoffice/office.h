// Starting the back office in the working folder.
#pragma once

#include <memory>

#include "instance_lock.h"
#include "program.h"
#include "uMain.h"

// The back office's configuration of the programs' start: its title, and its
// lock "garcadmin" taken before the tables are read, since two back offices
// on one folder would each save over the other's changes.
ProgramSetup OfficeSetup();

// Takes the lock, then makes the main window (its tables open). Null when the
// back office must not run: the reason has been shown and the lock given back.
inline std::unique_ptr<TfMain> StartOffice(InstanceLock& lock) { return StartProgram<TfMain>(OfficeSetup(), lock); }

// The program: start, show maximized, run until the main window closes.
int RunOffice(int argc, char** argv);
