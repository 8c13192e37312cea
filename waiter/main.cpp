/*
 * Starts the station program and returns RunStation's exit code.
 */
#include "station.h"

int main(int argc, char** argv) { return RunStation(argc, argv); }
