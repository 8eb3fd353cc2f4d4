/*
 * Adds a global script table of test functions to a Lua state when an environment variable asks
 * for it: two convert between numbers and raw object addresses, and one reports the stack guard's
 * fault count.
 */
#include "engine/script/ScriptTestHelpers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

}  // namespace

void openScriptTestHelpersIfRequested(lua_State* L) {
  const char* wanted = std::getenv("VANTOR_TEST_HELPERS");
  // An unset variable or a value other than exactly "1", such as "true", leaves the state without
  // the table.
  if (!wanted || std::strcmp(wanted, "1") != 0) return;
  script_args::registerTable(L, "vantor_test",
                             {
                                 {"address", script_args::guarded<address>},
                                 {"addressOf", script_args::guarded<addressOf>},
                                 {"stackFaults", script_args::guarded<stackFaults>},
                             });
}

}  // namespace engine
