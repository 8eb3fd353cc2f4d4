#pragma once
#include <cstdio>
#include <string>
#include <vector>

// `vantor run PACKAGE [options]`: runs a game package the way the device's
// host does, in a window when a display is there. Returns the exit status (0;
// 2 for bad arguments or package; 3 on time-out; 4 for a broken entry
// script); ExitGame ends the process itself with 0.
int runRunCommand(const std::vector<std::string>& args);
void printRunUsage(FILE* out);
