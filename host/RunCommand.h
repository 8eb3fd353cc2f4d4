#pragma once
#include <string>
#include <vector>

// `vantor run PACKAGE [options]`: runs a game package the way the device's
// host does. Returns the exit status (0, 2 for bad arguments or package, 3 on
// time-out); ExitGame ends the process itself with 0.
int runRunCommand(const std::vector<std::string>& args);
