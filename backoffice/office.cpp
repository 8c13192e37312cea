/*
 * Configures and starts the back office: its title, its lock name and lock order, and the table
 * files taken from the schema.
 */
#include "office.h"

#include "DunorMariaDb.h"
#include "office_messages.h"
#include "schema.h"

ProgramSetup OfficeSetup() {
  return {QString::fromStdString(office::msg::OfficeTitle()), "garcadmin", LockOrder::BeforeWindow, true};
}

int RunOffice(int argc, char** argv) {
  dunor::UseMariaDbHalls();
  std::vector<std::string> files;
  // Every schema table's file is passed on to the start, in the schema's order.
  for (const schema::TableSpec& t : schema::Tables()) files.emplace_back(t.file);
  return RunProgram<TfMain>(argc, argv, OfficeSetup(), files);
}
