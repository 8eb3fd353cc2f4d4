#pragma once
// `vantor pack GAME_DIR -o PACKAGE.zip [--base-version N] [--pack-version N]`:
// the game folder as a package zip with every file under "assets/", the
// layout the engine reads on the device, and always a "VerisonPack.cfg".
#include <string>
#include <vector>

// args are the words after "pack". Returns the exit status: 0 when the
// package was written, 1 when it could not be written, 2 for bad arguments or
// a game folder that cannot be read or packed as it is.
int runPackCommand(const std::vector<std::string>& args);
