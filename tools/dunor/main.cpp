/*
 * Runs RunDunor on the arguments after the program name, with the standard streams.
 */
#include <iostream>

#include "commands.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return RunDunor(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
