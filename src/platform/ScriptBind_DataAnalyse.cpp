/*
 * Registers the DA_ names as Lua globals that all lead to one function without effect, so scripts
 * can make their analytics calls here without checking the platform.
 */
#include "src/platform/ScriptBind_DataAnalyse.h"

#include "engine/script/ScriptArgs.h"
#include "src/script/LuaFun.h"

namespace {

// No analytics service on this platform: any arguments, no effect, no results.
int noEffect(lua_State*) { return 0; }

}  // namespace

// A name missing from the table would be nil in Lua, and a script calling it would stop with an
// error.
void ScriptBind_DataAnalyse::Create() {
  using script_args::guarded;
  static const script_args::Function functions[] = {
      {"DA_SetAccount", guarded<noEffect>},      {"DA_SetAccountType", guarded<noEffect>},
      {"DA_SetName", guarded<noEffect>},         {"DA_SetLevel", guarded<noEffect>},
      {"DA_SetGameServer", guarded<noEffect>},   {"DA_Reward", guarded<noEffect>},
      {"DA_ItemPurchase", guarded<noEffect>},    {"DA_ItemUse", guarded<noEffect>},
      {"DA_BeginMission", guarded<noEffect>},    {"DA_FinishMission", guarded<noEffect>},
      {"DA_FailMission", guarded<noEffect>},     {"DA_GameEvent", guarded<noEffect>},
      {"DA_ChargeRequest", guarded<noEffect>},   {"DA_ChargeSuccess", guarded<noEffect>},
  };
  script_args::registerGlobals(CLuaFun::s_luaState, functions);
}
