#include "src/app/ScriptBind_GameApp.h"

#include "engine/base/Director.h"
#include "src/app/GameApp.h"
#include "src/script/LuaFun.h"
#include "src/script/ScriptArgs.h"

namespace {

int GameApp_GetVersion(lua_State* L) {
  lua_pushstring(L, GameApp::GetVersion().c_str());
  return 1;
}

int GameApp_BOOM(lua_State*) { return 0; }

int App_Restart(lua_State*) {
  engine::Director::getInstance()->requestReset();
  return 0;
}

// No local address is available on this platform: one result, nil.
int App_GetIPAddress(lua_State* L) {
  lua_pushnil(L);
  return 1;
}

}  // namespace

void ScriptBind_GameApp::Create() {
  using script_args::guarded;
  static const script_args::Function functions[] = {
      {"GameApp_GetVersion", guarded<GameApp_GetVersion>},
      {"GameApp_BOOM", guarded<GameApp_BOOM>},
      {"App_Restart", guarded<App_Restart>},
      {"App_GetIPAddress", guarded<App_GetIPAddress>},
  };
  script_args::registerGlobals(CLuaFun::s_luaState, functions);
}
