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

int GameApp_ExtractApp(lua_State* L) {
  if (GameApp::ms_pInstance) GameApp::ms_pInstance->StartExtractToCacheFolder();
  lua_pushboolean(L, 1);
  return 1;
}

int GameApp_GetExtractTotalCount(lua_State* L) {
  lua_pushinteger(L, GameApp::ms_pInstance ? GameApp::ms_pInstance->m_extractTotal.load() : 0);
  return 1;
}

int GameApp_GetExtractCurrCount(lua_State* L) {
  lua_pushinteger(L, GameApp::ms_pInstance ? GameApp::ms_pInstance->m_extractedCount.load() : 0);
  return 1;
}

int GameApp_GetCacheState(lua_State* L) {
  lua_pushboolean(L, GameApp::ms_pInstance && GameApp::ms_pInstance->m_cacheReady);
  return 1;
}

int App_Restart(lua_State*) {
  engine::Director::getInstance()->requestReset();
  return 0;
}

}  // namespace

void ScriptBind_GameApp::Create() {
  using script_args::guarded;
  static const script_args::Function functions[] = {
      {"GameApp_GetVersion", guarded<GameApp_GetVersion>},
      {"GameApp_BOOM", guarded<GameApp_BOOM>},
      {"App_Restart", guarded<App_Restart>},
      {"GameApp_ExtractApp", guarded<GameApp_ExtractApp>},
      {"GameApp_GetExtractTotalCount", guarded<GameApp_GetExtractTotalCount>},
      {"GameApp_GetExtractCurrCount", guarded<GameApp_GetExtractCurrCount>},
      {"GameApp_GetCacheState", guarded<GameApp_GetCacheState>},
  };
  script_args::registerGlobals(CLuaFun::s_luaState, functions);
}
