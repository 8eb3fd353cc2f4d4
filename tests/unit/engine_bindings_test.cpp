// The engine's class bindings where a script-level game cannot look: what
// the audio engine was asked for, callbacks that outlive their script state,
// claims and swallowing seen from the dispatcher, and objects dropped by the
// very callback they run.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/audio/AudioEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/KeyboardDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TouchDispatcher.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/Bindings.h"

namespace {

class BindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::LuaEngine::getInstance()->reload();
    stack = engine::LuaEngine::getInstance()->getLuaStack();
    L = stack->getLuaState();
    scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    run("scene = Director:getInstance():getRunningScene()");
  }
  // The state is closed, so the values it owns are collected (the leak
  // checker cannot see into LuaJIT's heap).
  void TearDown() override {
    engine::TouchDispatcher::getInstance()->removeAllDelegates();
    engine::AudioEngine::end();
    engine::LuaEngine::destroyInstance();
    engine::AutoreleasePool::getInstance()->clear();
  }

  void run(const std::string& code) { ASSERT_EQ(stack->executeString(code), 0) << code; }
  std::string eval(const std::string& expression) {
    EXPECT_EQ(stack->executeString("result = tostring(" + expression + ")"), 0) << expression;
    lua_getglobal(L, "result");
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string value = text ? std::string(text, length) : "";
    lua_pop(L, 1);
    return value;
  }
  void frame() { engine::Director::getInstance()->mainLoop(0.1f); }
  void touch(engine::TouchPhase phase, int id, float x, float y) {
    engine::RefPtr<engine::Touch> t(new engine::Touch(id, engine::Vec2(x, y)));
    t->release();  // the pointer holds the one reference
    engine::TouchDispatcher::getInstance()->dispatch(phase, {t.get()});
  }

  engine::LuaStack* stack = nullptr;
  lua_State* L = nullptr;
  engine::Scene* scene = nullptr;
};

TEST_F(BindingsTest, SoundRequestsReachTheAudioEngineInOrder) {
  engine::AudioEngine::getInstance()->clearRequests();
  run("audio.preloadEffect('hit.wav') audio.playMusic('theme.ogg') audio.pauseMusic() audio.resumeMusic() "
      " audio.setMusicVolume(0.25) local id = audio.playEffect('hit.wav', true) audio.stopEffect(id) "
      " audio.pauseAllEffects() audio.resumeAllEffects() audio.stopAllEffects() audio.setEffectsVolume(-1) "
      " audio.unloadEffect('hit.wav') audio.playMusic('once.ogg', false) audio.stopMusic()");
  const std::vector<std::string> expected = {
      "preloadEffect hit.wav", "playBackgroundMusic theme.ogg loop", "pauseBackgroundMusic",
      "resumeBackgroundMusic", "setBackgroundMusicVolume 0.25", "playEffect hit.wav loop", "stopEffect 1",
      "pauseAllEffects", "resumeAllEffects", "stopAllEffects", "setEffectsVolume 0", "unloadEffect hit.wav",
      "playBackgroundMusic once.ogg", "stopBackgroundMusic"};
  EXPECT_EQ(engine::AudioEngine::getInstance()->requests(), expected);
}

// A node keeps its script functions after the state that gave them is
// replaced; they must then do nothing rather than reach a closed state.
TEST_F(BindingsTest, CallbacksOfAReplacedStateStayQuiet) {
  run("layer = Layer:create() scene:addChild(layer) "
      "layer:registerScriptTouchHandler(function() heard = true return true end) layer:setTouchEnabled(true) "
      "layer:scheduleUpdate(function() ticked = true end) "
      "layer:runAction(RepeatForever:create(Sequence:create(DelayTime:create(0.1), CallFunc:create(function() "
      "  called = true end))))");
  engine::RefPtr<engine::Node> layer(scene->getChildren().at(0));
  frame();
  EXPECT_EQ(eval("ticked"), "true");
  engine::LuaEngine::getInstance()->reload();
  engine::AutoreleasePool::getInstance()->clear();
  for (int i = 0; i < 3; ++i) frame();
  touch(engine::TouchPhase::Began, 1, 5, 5);
  touch(engine::TouchPhase::Ended, 1, 5, 5);
  stack = engine::LuaEngine::getInstance()->getLuaStack();
  L = stack->getLuaState();
  EXPECT_EQ(eval("heard"), "nil");
  EXPECT_EQ(eval("ticked"), "nil");
  layer->removeFromParent();
}

TEST_F(BindingsTest, TouchClaimsAndSwallowingFollowTheHandlers) {
  // Three layers over the same point; the first declines, the second claims
  // and swallows until a script turns that off.
  run("seen = {} "
      "local function layer(name, priority, claim) "
      "  local l = Layer:create() scene:addChild(l) "
      "  l:registerScriptTouchHandler(function(phase) seen[#seen + 1] = name .. ' ' .. phase return claim end, "
      "                               false, priority) "
      "  l:setTouchEnabled(true) return l end "
      "first = layer('first', -2, false) second = layer('second', -1, true) third = layer('third', 0, true)");
  touch(engine::TouchPhase::Began, 1, 1, 1);
  touch(engine::TouchPhase::Ended, 1, 1, 1);
  EXPECT_EQ(eval("table.concat(seen, ', ')"), "first began, second began, second ended");
  run("seen = {} second:setSwallowsTouches(false)");
  touch(engine::TouchPhase::Began, 2, 1, 1);
  touch(engine::TouchPhase::Ended, 2, 1, 1);
  EXPECT_EQ(eval("table.concat(seen, ', ')"), "first began, second began, third began, second ended, third ended");
  // A handler that removes its own layer and drops the handler mid-touch.
  run("seen = {} third:registerScriptTouchHandler(function(phase) "
      "  seen[#seen + 1] = phase third:unregisterScriptTouchHandler() third:removeFromParent() return true end) "
      "second:unregisterScriptTouchHandler() first:unregisterScriptTouchHandler()");
  touch(engine::TouchPhase::Began, 3, 1, 1);
  touch(engine::TouchPhase::Ended, 3, 1, 1);
  frame();
  EXPECT_EQ(eval("table.concat(seen, ', ')"), "began");
  EXPECT_EQ(eval("pcall(third.getTag, third)"), "false") << "the removed layer goes with the frame";
}

TEST_F(BindingsTest, KeyHandlersOfLayersHearKeysWhileInTheScene) {
  engine::KeyboardDispatcher* keys = engine::KeyboardDispatcher::getInstance();
  run("keys = {} layer = Layer:create() "
      "layer:registerScriptKeyHandler(function(event, key) keys[#keys + 1] = event .. ' ' .. key end)");
  keys->dispatchKey(engine::KeyCode::Back, true);
  run("scene:addChild(layer)");
  keys->dispatchKey(engine::KeyCode::Back, true);
  keys->dispatchKey(engine::KeyCode::Back, false);
  keys->dispatchKey(engine::KeyCode::A, true);
  run("layer:removeFromParent()");
  keys->dispatchKey(engine::KeyCode::A, false);
  EXPECT_EQ(eval("table.concat(keys, ', ')"), "pressed back, released back, pressed a")
      << "nothing before the layer is in the scene, nothing after it left";
  // A handler that drops itself and its layer while it runs.
  run("keys = {} scene:addChild(layer) layer:registerScriptKeyHandler(function(event, key)"
      "  keys[#keys + 1] = key layer:unregisterScriptKeyHandler() layer:removeFromParent() end)");
  keys->dispatchKey(engine::KeyCode::Menu, true);
  keys->dispatchKey(engine::KeyCode::Menu, false);
  frame();
  EXPECT_EQ(eval("table.concat(keys, ', ')"), "menu");
  EXPECT_NE(stack->executeString("Layer:create():registerScriptKeyHandler(5)"), 0);
}

TEST_F(BindingsTest, MenuAndButtonFunctionsThatReplaceThemselvesOrDropTheirNode) {
  run("menu = Menu:create() scene:addChild(menu) taps = {} "
      "item = MenuItem:create(function(i) taps[#taps + 1] = 'first' "
      "  i:registerScriptTapHandler(function() taps[#taps + 1] = 'second' i:removeFromParent() end) end) "
      "item:setContentSize(10, 10) menu:addChild(item) "
      "button = ControlButton:create() button:setContentSize(10, 10) button:setPosition(20, 0) "
      "scene:addChild(button) "
      "button:addHandleOfControlEvent(function(b, event) taps[#taps + 1] = event b:removeFromParent() end, "
      "                               {'touchUpInside', 'touchUpOutside'})");
  for (int id = 1; id <= 3; ++id) {
    touch(engine::TouchPhase::Began, id, 5, 5);
    touch(engine::TouchPhase::Ended, id, 5, 5);
  }
  touch(engine::TouchPhase::Began, 4, 25, 5);
  touch(engine::TouchPhase::Ended, 4, 25, 5);
  frame();
  EXPECT_EQ(eval("table.concat(taps, ', ')"), "first, second, touchUpInside");
  EXPECT_EQ(eval("pcall(item.getTag, item)"), "false");
  EXPECT_EQ(eval("pcall(button.getTag, button)"), "false");
}

TEST_F(BindingsTest, ActionsThatDropTheirNodeFromTheirOwnCall) {
  run("node = Node:create() scene:addChild(node) calls = 0 "
      "node:runAction(Sequence:create(CallFunc:create(function(n) calls = calls + 1 n:removeFromParent() end), "
      "                               MoveBy:create(1, 10, 0))) "
      "other = Node:create() scene:addChild(other) "
      "other:runAction(Spawn:create(CallFunc:create(function(n) n:stopAllActions() end), FadeOut:create(1)))");
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(eval("calls"), "1");
  EXPECT_EQ(eval("other:getNumberOfRunningActions()"), "0");
  EXPECT_EQ(eval("pcall(node.getTag, node)"), "false");
}

// Every function of every engine class and table, called with every kind
// of wrong value (and a released object) as self and as each argument:
// errors are fine, a crash or a broken stack promise is not.
TEST_F(BindingsTest, EveryBindingSurvivesWrongArguments) {
  engine::registerCryptoBindings(L);
  engine::registerLayoutBindings(L);
  const unsigned faults = script_args::StackGuard::faultCount();
  run("dead = Node:create() deadAction = MoveBy:create(1, 1, 1)");
  frame();  // both are released with the frame's pool
  run(R"(
    local skip = {string = 1, table = 1, math = 1, io = 1, os = 1, coroutine = 1, debug = 1, package = 1,
                  jit = 1, bit = 1, tolua = 1, _G = 1}
    -- Functions that end the run or swap the scene when they succeed.
    local keep = {["Director.runWithScene"] = 1, ["Director.setNotificationNode"] = 1}
    local values = {nil, 5, -1e300, 0 / 0, "x", {}, {1, 2}, true, dead, deadAction, Point:new(1, 2),
                    Node:create(), MoveBy:create(0.5, 1, 1), Director:getInstance()}
    calls = 0
    for tableName, t in pairs(_G) do
      if type(t) == "table" and not skip[tableName] then
        for name, fn in pairs(t) do
          if type(fn) == "function" and type(name) == "string" and not name:match("^[_.]")
             and not keep[tableName .. "." .. name] then
            for i = 1, 14 do
              for j = 1, 14 do
                pcall(fn, values[i], values[j], values[j], values[j], values[j])
                calls = calls + 1
              end
            end
          end
        end
      end
    end
  )");
  EXPECT_GT(std::stoi(eval("calls")), 150 * 14 * 14) << "the walk reached the engine's functions";
  frame();
  EXPECT_EQ(script_args::StackGuard::faultCount(), faults);
}

// The layout loader and the crypto module are opened by the script host at
// their own steps; here they are opened by hand.
TEST_F(BindingsTest, LayoutAndCryptoOpenOnRequest) {
  EXPECT_EQ(eval("crypto"), "nil");
  engine::registerCryptoBindings(L);
  engine::registerLayoutBindings(L);
  EXPECT_EQ(eval("crypto.md5('')"), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(eval("crypto.sha1('abc')"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // RFC 4231, test case 2.
  EXPECT_EQ(eval("crypto.hmac('SHA256', 'Jefe', 'what do ya want for nothing?')"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(eval("crypto.base64Decode(crypto.base64Encode('\\0\\1\\255'))"), std::string("\0\1\xff", 3));
  EXPECT_EQ(eval("tolua.type(LayoutReader:findByName(scene, 'x'))"), "nil");
}

}  // namespace
