// Connects the engine's password search to the program's windows: the
// "Login password" prompt and the "try again" message go through the dialog
// service, so tests can answer them.
#pragma once

// Installs the prompt into the engine's session; each program calls it once.
void InstallPasswordPrompt();
