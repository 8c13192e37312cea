#include "office.h"

// The whole program runs in RunOffice, and its result is the exit code.
int main(int argc, char** argv) { return RunOffice(argc, argv); }
