#pragma once
// The update script's functions of the application module: start and watch
// the resource update, set its server, module and operator names.
struct lua_State;

void registerUpdateScriptFunctions(lua_State* L);
