// Starting the back office in the working folder.
#pragma once

#include <memory>

#include "instance_lock.h"
#include "uMain.h"

// Takes the back office's own lock in the working folder (so that a waiter
// station can run beside it, but not a second back office), then makes the
// main window (its tables open). Null when the back office must not run:
// the reason ("Программа уже запущена", or the engine's error) has been
// shown through the dialog service.
std::unique_ptr<TfMain> StartOffice(InstanceLock& lock);

// The program: start, show maximized, run until the main window closes.
int RunOffice(int argc, char** argv);
