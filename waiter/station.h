// Starting the waiter station in the working folder.
#pragma once

#include <memory>

#include "DunorMariaDb.h"
#include "instance_lock.h"
#include "program.h"
#include "uMain.h"

// The station's configuration of the programs' start: its title, the
// single-instance lock "Davudoru" taken once the main window is made.
ProgramSetup StationSetup();

// Makes the main window (its tables open), then takes the lock. Null when
// the station must not run: the reason has been shown.
inline std::unique_ptr<TfMain> StartStation(InstanceLock& lock) { return StartProgram<TfMain>(StationSetup(), lock); }

// How long the station waits for a hall server before it sells on without it.
dunor::StoreOptions StationStoreOptions();

// The program: start, show, run until the main window closes (on a hall,
// through MariaDB's client library).
int RunStation(int argc, char** argv);
