#include "src/app/ScriptBind_GameApp.h"

#include "engine/base/Director.h"
#include "engine/render/TextureCache.h"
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

// Recording of the texture cache is switched off in this system: start and
// stop do nothing; cleaning drops the textures nothing uses.
int App_StartRecordTextureCache(lua_State*) { return 0; }

int App_StopRecordTextureCache(lua_State*) { return 0; }

int App_CleanRecordTextureCache(lua_State*) {
  engine::TextureCache::getInstance()->removeUnusedTextures();
  return 0;
}

}  // namespace

void ScriptBind_GameApp::Create() {
  using script_args::guarded;
  static const script_args::Function functions[] = {
      {"GameApp_GetVersion", guarded<GameApp_GetVersion>},
      {"GameApp_BOOM", guarded<GameApp_BOOM>},
      {"App_Restart", guarded<App_Restart>},
      {"App_StartRecordTextureCache", guarded<App_StartRecordTextureCache>},
      {"App_StopRecordTextureCache", guarded<App_StopRecordTextureCache>},
      {"App_CleanRecordTextureCache", guarded<App_CleanRecordTextureCache>},
  };
  script_args::registerGlobals(CLuaFun::s_luaState, functions);
}
