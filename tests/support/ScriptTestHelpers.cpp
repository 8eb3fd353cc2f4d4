// Helpers that only the test host's states get: the global table
// `vantor_test` with address(n), a bare address made from a number,
// addressOf(object), the number of an object's address, and stackFaults(),
// the count of native functions that broke their stack promise. They let a
// hostile test script hand the engine made-up addresses, which no game can
// make. Linked into a program, this file adds them to every new state.
#include <cstdint>

#include "engine/script/LuaStack.h"
#include "engine/script/ScriptArgs.h"

namespace engine {

namespace {

int address(lua_State* L) {
  const double n = luaL_checknumber(L, 1);
  lua_pushlightuserdata(L, reinterpret_cast<void*>(script_args::saturate<uintptr_t>(n)));
  return 1;
}

int addressOf(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(script_args::address(L, 1))));
  return 1;
}

int stackFaults(lua_State* L) {
  lua_pushnumber(L, script_args::StackGuard::faultCount());
  return 1;
}

void openScriptTestHelpers(lua_State* L) {
  script_args::registerTable(L, "vantor_test",
                             {
                                 {"address", script_args::guarded<address>},
                                 {"addressOf", script_args::guarded<addressOf>},
                                 {"stackFaults", script_args::guarded<stackFaults>},
                             });
}

// Before main, so the first state has them.
[[maybe_unused]] const bool g_registered = (LuaStack::setStateOpener(openScriptTestHelpers), true);

}  // namespace

}  // namespace engine
