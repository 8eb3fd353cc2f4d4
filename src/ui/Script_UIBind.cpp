#include "src/ui/Script_UIBind.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/Director.h"
#include "engine/io/LocalStorage.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"
#include "engine/spine/SkeletonSoundEvent.h"
#include "src/app/GameApp.h"
#include "src/script/LuaFun.h"
#include "src/script/ScriptArgs.h"
#include "src/util/CurrentTime.h"

namespace {

// A missing key or value is no text: setting or removing it does nothing.
int localStorageSetItem(lua_State* L) {
  const char* key = script_args::text(L, 1);
  const char* value = script_args::text(L, 2);
  if (key && value) engine::localStorageSetItem(key, value);
  return 0;
}

int localStorageGetItem(lua_State* L) {
  const char* key = script_args::text(L, 1);
  std::string value;
  if (key && engine::localStorageGetItem(key, &value))
    lua_pushlstring(L, value.data(), value.size());
  else
    lua_pushnil(L);
  return 1;
}

int localStorageRemoveItem(lua_State* L) {
  if (const char* key = script_args::text(L, 1)) engine::localStorageRemoveItem(key);
  return 0;
}

int GetCurrentTime(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(getCurrentTime() / 1000));
  return 1;
}

int ExitGame(lua_State*) {
  engine::Director::getInstance()->end();
  std::fflush(nullptr);
  std::exit(0);
}

int DoVesionUpdate(lua_State*) {
  if (GameApp::ms_pInstance) GameApp::ms_pInstance->Update();
  return 0;
}

// Any argument that is not a function stores 0; the result is always true.
int combatSoundRegister(lua_State* L) {
  int handler = 0;
  if (lua_isfunction(L, 1)) handler = engine::LuaEngine::getInstance()->getLuaStack()->refFunction(1);
  engine::SkeletonSoundEvent::m_soundHandler = handler < 0 ? 0 : handler;
  lua_pushboolean(L, 1);
  return 1;
}

}  // namespace

void Script_UIBind::Create() {
  using script_args::guarded;
  static const script_args::Function functions[] = {
      {"localStorageSetItem", guarded<localStorageSetItem>},
      {"localStorageGetItem", guarded<localStorageGetItem>},
      {"localStorageRemoveItem", guarded<localStorageRemoveItem>},
      {"GetCurrentTime", guarded<GetCurrentTime>},
      {"ExitGame", guarded<ExitGame>},
      {"DoVesionUpdate", guarded<DoVesionUpdate>},
      {"combatSoundRegister", guarded<combatSoundRegister>},
  };
  script_args::registerGlobals(CLuaFun::s_luaState, functions);
}
