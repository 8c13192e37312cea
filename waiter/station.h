// Starting the waiter station in the working folder.
#pragma once

#include <memory>

#include "instance_lock.h"
#include "uMain.h"

// Makes the main window (its tables open), then takes the single-instance
// lock "Davudoru" in the working folder. Null when the station must not run:
// the reason ("Программа уже запущена", or the engine's error) has been shown
// through the dialog service.
std::unique_ptr<TfMain> StartStation(InstanceLock& lock);

// The program: start, show, run until the main window closes.
int RunStation(int argc, char** argv);
