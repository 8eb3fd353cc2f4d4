// Functions handed to the native side from a coroutine: each registration
// takes its function from the calling coroutine's stack, so the kept handler
// runs that very function.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "engine/jni/Device.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptCallback.h"
#include "engine/spine/SkeletonSoundEvent.h"
#include "src/ai/AISystem.h"
#include "src/ai/ScriptBind_AI.h"
#include "src/app/ScriptBind_GameApp.h"
#include "src/platform/DeviceServices.h"
#include "src/platform/GameSdkMgr.h"
#include "src/script/LuaFun.h"
#include "src/ui/Script_UIBind.h"

namespace {

// A fresh script state with the modules that register handlers.
class ScriptCallbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::LuaEngine::getInstance()->reload();
    stack = engine::LuaEngine::getInstance()->getLuaStack();
    L = stack->getLuaState();
    CLuaFun::s_luaState = L;
    CGameVideoPlay::ms_pInstance = &video;
    AISystem::ms_pInstance = &ai;
    Script_UIBind::Create();
    ScriptBind_GameApp::Create();
    ScriptBind_AI::Create();
  }
  void TearDown() override {
    engine::SkeletonSoundEvent::m_soundHandler = nullptr;
    GameSdkMgr::getInstance()->setLogoutCallBack(nullptr);
    video.forgetEndCall();
    AISystem::ms_pInstance = nullptr;
    CGameVideoPlay::ms_pInstance = nullptr;
    CLuaFun::s_luaState = nullptr;
  }
  engine::LuaStack* stack = nullptr;
  lua_State* L = nullptr;
  CGameVideoPlay video;
  AISystem ai;
};

TEST_F(ScriptCallbacks, RegistrationsFromACoroutineKeepTheCoroutinesFunction) {

  const struct {
    const char* registration;  // runs in a coroutine with `f` as its function
    void (*call)(engine::LuaStack* stack);  // calls what was kept
  } cases[] = {
      {"combatSoundRegister(f)",
       [](engine::LuaStack*) { engine::SkeletonSoundEvent::onAnimationEvent("soundeffect_x"); }},
      {"PlayGameMovie('none.mp4', f)",
       [](engine::LuaStack* s) { s->executeFunctionByHandler(CGameVideoPlay::ms_pInstance->getEndHandler(), 0); }},
      {"App_SdkLogin(f)",
       [](engine::LuaStack* s) { s->executeFunctionByHandler(GameSdkMgr::getInstance()->getPendingHandler(), 0); }},
      {"App_SdkSetLogoutCallBack(f)",
       [](engine::LuaStack* s) { s->executeFunctionByHandler(GameSdkMgr::getInstance()->getLogoutHandler(), 0); }},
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
    c.call(stack);
    lua_getglobal(L, "ran");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);
  }
}

// Registering again lets the function registered before go, and the
// function of the old state is let go after a reload without touching the
// new state's functions.
TEST_F(ScriptCallbacks, ARegistrationReplacedLetsItsFunctionGo) {
  const char* registrations[] = {
      "AI_Register_PathListener(actor, f)",
      "PlayGameMovie('none.mp4', f)",
      "combatSoundRegister(f)",
      "App_SdkSetLogoutCallBack(f)",
      "App_SdkLogin(f)",
      "App_SdkLogout(f)",
  };
  for (const char* registration : registrations) {
    SCOPED_TRACE(registration);
    ASSERT_EQ(stack->executeString(std::string("actor = AI_Create_Actor(10, 10, 1, 0, 0, 0) "
                                               "alive = setmetatable({}, {__mode = 'k'}) "
                                               "for i = 1, 200 do "
                                               "  local f = function() return i end "
                                               "  alive[f] = true ") +
                                   registration +
                                   " end collectgarbage() collectgarbage() "
                                   "kept = 0 for _ in pairs(alive) do kept = kept + 1 end"),
              0);
    lua_getglobal(L, "kept");
    EXPECT_EQ(lua_tointeger(L, -1), 1) << "functions still held";
    lua_settop(L, 0);
  }

  // A reload voids the kept functions; registering in the new state first
  // takes a reference there, and replacing the old one must not drop it.
  engine::LuaEngine::getInstance()->reload();
  stack = engine::LuaEngine::getInstance()->getLuaStack();
  L = stack->getLuaState();
  CLuaFun::s_luaState = L;
  Script_UIBind::Create();
  ASSERT_EQ(stack->executeString("heard = nil combatSoundRegister(function(name) heard = name end)"), 0);
  engine::SkeletonSoundEvent::onAnimationEvent("soundeffect_bell");
  lua_getglobal(L, "heard");
  EXPECT_STREQ(lua_tostring(L, -1), "bell");
  lua_settop(L, 0);
}

TEST(OpenedWebAddresses, AreNotAllKept) {
  engine::Device::clearOpenedUrls();
  for (int i = 0; i < 1000; ++i) engine::Device::openUrl("http://example.invalid/page" + std::to_string(i));
  const std::vector<std::string> kept = engine::Device::openedUrls();
  EXPECT_EQ(kept.size(), engine::Device::kKeptAddresses);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), "http://example.invalid/page999");
  engine::Device::clearOpenedUrls();
}

}  // namespace
