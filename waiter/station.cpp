#include "station.h"

#include "DunorMariaDb.h"
#include "schema.h"
#include "station_hall.h"
#include "station_messages.h"

ProgramSetup StationSetup() {
  return {QString::fromStdString(waiter::msg::StationTitle()), "Davudoru", LockOrder::AfterWindow, false};
}

dunor::StoreOptions StationStoreOptions() {
  // A waiter never waits long on a server that went: the outbox takes over.
  dunor::StoreOptions o;
  o.connectTimeoutS = 2;
  o.readTimeoutS = 3;
  o.writeTimeoutS = 3;
  o.lockWaitTimeoutS = 2;
  o.attempts = 2;
  return o;
}

int RunStation(int argc, char** argv) {
  dunor::UseMariaDbHalls(StationStoreOptions());
  return RunProgram<TfMain>(argc, argv, StationSetup(), waiter::StationFiles());
}
