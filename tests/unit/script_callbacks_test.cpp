// Functions handed to the native side from a coroutine: each registration
// takes its function from the calling coroutine's stack, so the kept handler
// runs that very function.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "engine/script/LuaEngine.h"
#include "engine/spine/SkeletonSoundEvent.h"
#include "src/app/ScriptBind_GameApp.h"
#include "src/platform/DeviceServices.h"
#include "src/platform/GameSdkMgr.h"
#include "src/script/LuaFun.h"
#include "src/ui/Script_UIBind.h"

namespace {

TEST(ScriptCallbacks, RegistrationsFromACoroutineKeepTheCoroutinesFunction) {
  engine::LuaEngine::getInstance()->reload();
  engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
  lua_State* L = stack->getLuaState();
  CLuaFun::s_luaState = L;
  CGameVideoPlay video;
  CGameVideoPlay::ms_pInstance = &video;
  Script_UIBind::Create();
  ScriptBind_GameApp::Create();

  const struct {
    const char* registration;  // runs in a coroutine with `f` as its function
    int (*handler)();
  } cases[] = {
      {"combatSoundRegister(f)", [] { return engine::SkeletonSoundEvent::m_soundHandler; }},
      {"PlayGameMovie('none.mp4', f)", [] { return CGameVideoPlay::ms_pInstance->getEndHandler(); }},
      {"App_SdkLogin(f)", [] { return GameSdkMgr::getInstance()->getPendingHandler(); }},
      {"App_SdkSetLogoutCallBack(f)", [] { return GameSdkMgr::getInstance()->getLogoutHandler(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.registration);
    // Something else sits in the main state's first slots meanwhile.
    ASSERT_EQ(stack->executeString(std::string("ran = nil "
                                               "local co = coroutine.wrap(function(f) ") +
                                   c.registration +
                                   " end) "
                                   "co(function() ran = true end)"),
              0);
    const int handler = c.handler();
    ASSERT_GE(handler, 1);
    stack->executeFunctionByHandler(handler, 0);
    lua_getglobal(L, "ran");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);
  }
  CGameVideoPlay::ms_pInstance = nullptr;
  CLuaFun::s_luaState = nullptr;
}

}  // namespace
