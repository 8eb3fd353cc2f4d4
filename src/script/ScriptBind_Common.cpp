/*
 * Gives scripts their global functions for trace checks, assertions, the random table and screen
 * auto-lock. Arguments are read through script_args, and Create() registers the functions, wrapped
 * in guarded, on CLuaFun::s_luaState. That state must exist before Create() runs, and a fresh
 * state needs the call again.
 */
#include "src/script/ScriptBind_Common.h"

#include "engine/script/ScriptArgs.h"
#include "src/script/LuaFun.h"
#include "src/script/PowerManager.h"
#include "src/script/RandomTable.h"
#include "src/util/PriorityLogAssert.h"

namespace {

// The trace functions only insist on a message text; the product writes no
// trace.
int Trace(lua_State* L) {
  script_args::checkText(L, 1);
  return 0;
}

int Trace_Assert(lua_State* L) {
  if (!lua_isboolean(L, 1)) {
    cPriorityLogAssert::PreSetting("Trace_Assert", 113, 3, true);
    cPriorityLogAssert::AssertLog(false, "Script:%s", "arg 'exp' is not boolean !");
  }
  const char* message = script_args::checkText(L, 2);
  cPriorityLogAssert::PreSetting("Trace_Assert", 119, 3, true);
  cPriorityLogAssert::AssertLog(script_args::boolean(L, 1), "Script:%s", message);
  return 0;
}

int Random_Load(lua_State* L) {
  CRandomTable::getInstance()->LoadFromeFile(script_args::checkText(L, 1));
  return 0;
}

int Random_Seed(lua_State* L) {
  // A fraction is cut toward zero, so 7.9 seeds 7; a missing argument seeds 0.
  CRandomTable::getInstance()->SetRandomSeed(script_args::integer(L, 1));
  return 0;
}

int Random_Gen(lua_State* L) {
  lua_pushnumber(L, CRandomTable::getInstance()->Random());
  return 1;
}

int Random_LastGen(lua_State* L) {
  // Reads the stored value without advancing the table, so a script can look at a draw again.
  lua_pushnumber(L, CRandomTable::getInstance()->GetLastValue());
  return 1;
}

int Sys_SetAutoLockScreen(lua_State* L) {
  // Allowing the lock starts a delay of 60 seconds of frame time, while forbidding it acts at
  // once; a missing argument counts as false.
  if (script_args::boolean(L, 1))
    cPowerManager::getInstance()->EnableAutoLockScreenDelayed(60);
  else
    cPowerManager::getInstance()->DisableAutoLockScreen();
  return 0;
}

}  // namespace

void ScriptBind_Common::Create() {
  using script_args::guarded;
  static const script_args::Function functions[] = {
      {"Trace_Info", guarded<Trace>},
      {"Trace_Warn", guarded<Trace>},
      {"Trace_Erro", guarded<Trace>},
      {"Trace_Assert", guarded<Trace_Assert>},
      {"Random_Load", guarded<Random_Load>},
      {"Random_Seed", guarded<Random_Seed>},
      {"Random_Gen", guarded<Random_Gen>},
      {"Random_LastGen", guarded<Random_LastGen>},
      {"Sys_SetAutoLockScreen", guarded<Sys_SetAutoLockScreen>},
  };
  script_args::registerGlobals(CLuaFun::s_luaState, functions);
}
