// The commands of the `dunor` tool, callable without a process for tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs one command line (without the program name). Output goes to `out`,
// messages to `err`. Returns the exit code: 0 success, 1 a table or file
// could not be read or written, 2 a usage error (a dump filter that does not
// compile or names no field of the table included).
int RunDunor(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
