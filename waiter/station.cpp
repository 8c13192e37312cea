#include "station.h"

#include "schema.h"
#include "station_messages.h"

ProgramSetup StationSetup() {
  return {QString::fromStdString(waiter::msg::StationTitle()), "Davudoru", LockOrder::AfterWindow, false};
}

int RunStation(int argc, char** argv) {
  return RunProgram<TfMain>(
      argc, argv, StationSetup(),
      {schema::file::kMenu, schema::file::kZal, schema::file::kSmena, schema::file::kOper, schema::file::kGarc});
}
