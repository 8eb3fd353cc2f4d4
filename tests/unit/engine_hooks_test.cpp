// The system's listeners in the engine's slots: UI sounds by tag through
// real touches, and the skeleton sound handler registered by script.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/scene/ControlButton.h"
#include "engine/scene/Director.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptCallback.h"
#include "engine/spine/SkeletonSoundEvent.h"
#include "src/app/EngineHooks.h"
#include "src/script/LuaFun.h"
#include "src/ui/Script_UIBind.h"

using namespace engine;

namespace {

// Registers both listeners and runs a real scene, so a touch sent by press goes through the
// dispatcher to the nodes under `scene`. What would be heard is read back as text from
// AudioEngine's request list.
class HooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioEngine::getInstance()->clearRequests();
    ControlButton::registerListener(new ControlButtonSoundListener());
    MenuItem::registerListener(new MenuItemSoundListener());
    scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
  }
  void TearDown() override {
    Director::destroyInstance();
    AutoreleasePool::getInstance()->clear();
    TouchDispatcher::destroyInstance();
    ControlButton::unregisterListener();
    MenuItem::unregisterListener();
    AudioEngine::end();
  }
  // Sends Began and Ended with the same Touch and no Moved phase between them, so a target learns
  // the release point only at the end. The release balances the `new`.
  static void press(const Vec2& down, const Vec2& up) {
    Touch* t = new Touch(1, down);
    TouchDispatcher::getInstance()->dispatch(TouchPhase::Began, {t});
    t->moveTo(up);
    TouchDispatcher::getInstance()->dispatch(TouchPhase::Ended, {t});
    t->release();
  }
  static std::vector<std::string> requests() { return AudioEngine::getInstance()->requests(); }
  Scene* scene = nullptr;
};

TEST_F(HooksTest, SoundTableByTag) {
  const struct {
    int tag;
    const char* file;
  } cases[] = {{2, "SoundEffect/umessage.wav"}, {3, "SoundEffect/ucredup.wav"}, {-1, "SoundEffect/uacbopen.wav"},
               {0, nullptr}, {1, nullptr}, {4, nullptr}, {-2, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const char* got = UISoundForTag(c.tag);
    if (c.file)
      EXPECT_STREQ(got, c.file);
    else
      EXPECT_EQ(got, nullptr);
  }
}

TEST_F(HooksTest, ControlButtonTag3PlaysItsSoundOnceOnlyWhenReleasedInside) {
  ControlButton* button = ControlButton::create();
  button->setContentSize(Size(20, 20));
  button->setPosition(50, 50);
  scene->addChild(button, 0, 3);
  // The button is 20 by 20 at (50, 50): a release at (55, 55) is still on it, one at (200, 200) is
  // far off and must stay silent.
  press(Vec2(50, 50), Vec2(55, 55));
  EXPECT_EQ(requests(), (std::vector<std::string>{"playEffect SoundEffect/ucredup.wav"}));
  AudioEngine::getInstance()->clearRequests();
  press(Vec2(50, 50), Vec2(200, 200));
  EXPECT_TRUE(requests().empty());
}

TEST_F(HooksTest, MenuItemSoundsOnSelectionAndTag0IsSilent) {
  Menu* menu = Menu::create();
  scene->addChild(menu);
  MenuItem* silent = MenuItem::create();
  silent->setContentSize(Size(10, 10));
  silent->setPosition(20, 20);
  menu->addChild(silent, 0, 0);
  MenuItem* loud = MenuItem::create();
  loud->setContentSize(Size(10, 10));
  loud->setPosition(60, 20);
  menu->addChild(loud, 0, 2);
  press(Vec2(20, 20), Vec2(20, 20));
  EXPECT_TRUE(requests().empty());
  press(Vec2(60, 20), Vec2(200, 200));  // selection alone plays it
  EXPECT_EQ(requests(), (std::vector<std::string>{"playEffect SoundEffect/umessage.wav"}));
}

// Script and test talk through the Lua global `heard`: a handler registered by script writes it,
// and run reads it back after every chunk.
class SkeletonSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = LuaEngine::getInstance()->getLuaStack()->getLuaState();
    CLuaFun::s_luaState = L;
    Script_UIBind::Create();
    SkeletonSoundEvent::m_soundHandler = nullptr;
  }
  void TearDown() override {
    // The handler pointer is static and would outlive this fixture, so it is reset here as well as
    // in SetUp.
    SkeletonSoundEvent::m_soundHandler = nullptr;
    CLuaFun::s_luaState = nullptr;
    LuaEngine::destroyInstance();
  }
  std::string run(const std::string& code) {
    EXPECT_EQ(LuaEngine::getInstance()->executeString(code), 0) << code;
    lua_getglobal(L, "heard");
    std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
    lua_pop(L, 1);
    return out;
  }
  lua_State* L = nullptr;
};

TEST_F(SkeletonSoundTest, RegisteredHandlerHearsSoundEventsOnly) {
  EXPECT_EQ(run("ok = combatSoundRegister(function(name) heard = name end)"), "<none>");
  EXPECT_NE(SkeletonSoundEvent::m_soundHandler, nullptr);
  const int top = lua_gettop(L);
  const struct {
    const char* event;
    // The name handed over is what follows "soundeffect_": "soundeffect_sword" gives "sword", and
    // the bare prefix still calls the handler, with "". An incomplete prefix, or one that is not
    // at the start, gives no call.
    const char* heard;
  } cases[] = {{"soundeffect_sword", "sword"}, {"soundeffect_", ""}, {"footstep", "<none>"},
               {"soundeffec_x", "<none>"}, {"xsoundeffect_sword", "<none>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    // Without this reset the name from the case before would pass for this one's.
    run("heard = nil");
    SkeletonSoundEvent::onAnimationEvent(c.event);
    EXPECT_EQ(run(""), c.heard);
    EXPECT_EQ(lua_gettop(L), top);
  }
}

TEST_F(SkeletonSoundTest, NonFunctionClearsTheHandlerAndStillAnswersTrue) {
  run("combatSoundRegister(function(name) heard = name end)");
  // 42 is no function, so it takes the earlier handler away, yet the call returns true. The
  // script's own assert checks that, and its failure shows up in run as a non-zero result.
  run("result = combatSoundRegister(42)");
  EXPECT_EQ(SkeletonSoundEvent::m_soundHandler, nullptr);
  run("assert(result == true)");
  run("heard = nil");
  SkeletonSoundEvent::onAnimationEvent("soundeffect_sword");
  EXPECT_EQ(run(""), "<none>");
}

}  // namespace
