#pragma once
// `vantor new NAME`: a game folder that runs at once (script/update.lua,
// script/main.lua, a picture), with a .luarc.json that points the Lua
// language server at the annotations of this vantor's script API, copied
// into the folder's .vantor/.
#include <string>
#include <vector>

// args are the words after "new". Returns the exit status: 0 when the folder
// was made, 1 when a file could not be written (what was made goes again),
// 2 for bad arguments, a name
// that goes up with "..", a missing parent folder, or a name that is already
// there as anything but an empty folder (a link included).
int runNewCommand(const std::vector<std::string>& args);
