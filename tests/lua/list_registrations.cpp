// Prints the global functions that the native function modules register in a
// fresh script state, in the order of registration: "MODULE name" before each
// module, then "FUNCTION name" for every global it sets (a name set again by
// a later module shows under that module too).
#include <cstdio>

#include <lua.hpp>

#include "engine/script/LuaEngine.h"
#include "src/ai/ScriptBind_AI.h"
#include "src/app/ScriptBind_GameApp.h"
#include "src/net/ScriptBind_Net.h"
#include "src/platform/ScriptBind_DataAnalyse.h"
#include "src/script/LuaFun.h"
#include "src/script/ScriptBind_Common.h"
#include "src/script/ScriptBind_Util.h"
#include "src/script/ScriptModules.h"
#include "src/ui/Script_UIBind.h"

namespace {

// Globals go through an always-empty proxy, so that every assignment, a
// repeated one included, reaches __newindex before it lands in the real table.
int recordGlobal(lua_State* L) {
  if (lua_type(L, 2) == LUA_TSTRING && lua_type(L, 3) == LUA_TFUNCTION)
    std::printf("FUNCTION %s\n", lua_tostring(L, 2));
  lua_rawset(L, lua_upvalueindex(1));
  return 0;
}

template <const char* Name, void (*Create)()>
void announced() {
  std::printf("MODULE %s\n", Name);
  Create();
}

constexpr char kCommon[] = "ScriptBind_Common", kNet[] = "ScriptBind_Net", kUI[] = "Script_UIBind",
               kGameApp[] = "ScriptBind_GameApp", kDataAnalyse[] = "ScriptBind_DataAnalyse",
               kAI[] = "ScriptBind_AI", kUtil[] = "ScriptBind_Util";

}  // namespace

int main() {
  engine::LuaEngine::getInstance()->reload();
  lua_State* L = engine::LuaEngine::getInstance()->getLuaStack()->getLuaState();
  lua_newtable(L);  // the proxy
  lua_newtable(L);  // its metatable
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, "__index");
  lua_pushcclosure(L, recordGlobal, 1);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_replace(L, LUA_GLOBALSINDEX);
  CLuaFun::s_luaState = L;

  setScriptModule(ScriptModule::Common, &announced<kCommon, &ScriptBind_Common::Create>);
  setScriptModule(ScriptModule::Net, &announced<kNet, &ScriptBind_Net::Create>);
  setScriptModule(ScriptModule::UI, &announced<kUI, &Script_UIBind::Create>);
  setScriptModule(ScriptModule::GameApp, &announced<kGameApp, &ScriptBind_GameApp::Create>);
  setScriptModule(ScriptModule::DataAnalyse, &announced<kDataAnalyse, &ScriptBind_DataAnalyse::Create>);
  setScriptModule(ScriptModule::AI, &announced<kAI, &ScriptBind_AI::Create>);
  setScriptModule(ScriptModule::Util, &announced<kUtil, &ScriptBind_Util::Create>);
  const bool complete = createScriptModules();
  CLuaFun::s_luaState = nullptr;
  engine::LuaEngine::destroyInstance();
  return complete ? 0 : 1;
}
