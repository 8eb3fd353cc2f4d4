// The engine's class bindings where a script-level game cannot look: what
// the audio engine was asked for, callbacks that outlive their script state,
// claims and swallowing seen from the dispatcher, and objects dropped by the
// very callback they run.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/audio/AudioEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefPtr.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/TextureCache.h"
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

// Runs Lua snippets against the live engine singletons and checks the outcome from both sides:
// script results are read back from Lua globals, while touches, keys and frames are fed in from
// C++ through the dispatchers and the director. The fixture reloads the script state and starts a
// new running scene before a test, then clears delegates, audio, script state and pooled objects
// after it, because the singletons outlive a single test. Snippets within a test share Lua
// globals, so later ones depend on the order of earlier ones. A script object that nothing holds
// lives until the autorelease pool is drained, so running a frame is what turns a dropped object
// into a dead script handle.
class BindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reload comes first because it replaces the Lua state; a stack or state pointer fetched
    // before it would belong to the closed one.
    engine::LuaEngine::getInstance()->reload();
    stack = engine::LuaEngine::getInstance()->getLuaStack();
    L = stack->getLuaState();
    scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    // The script gets the scene through the director, so this works only after runWithScene. Test
    // snippets attach their nodes to this global.
    run("scene = Director:getInstance():getRunningScene()");
  }
  // The state is closed, so the values it owns are collected (the leak
  // checker cannot see into LuaJIT's heap).
  void TearDown() override {
    engine::TouchDispatcher::getInstance()->removeAllDelegates();
    engine::AudioEngine::end();
    engine::LuaEngine::destroyInstance();
    // Cleared after the script state is gone, so that objects still waiting in the pool are
    // released within the test that made them and do not reach the next one.
    engine::AutoreleasePool::getInstance()->clear();
    // Only a test that installed a view has these to undo. The caches go first, while the view and
    // its GL context still exist, since GL objects are deleted through a context.
    if (withView) {
      engine::TextureCache::destroyInstance();
      engine::GLProgramCache::destroyInstance();
      engine::Director::getInstance()->setOpenGLView(nullptr);
    }
  }

  // Labels draw their text into a texture: they need a GL context.
  bool withGL() {
    // When no headless view can be made, withView stays false and TearDown leaves the caches and
    // the director's view alone.
    engine::GLView* view = engine::GLView::createHeadless(64, 48);
    if (!view) return false;
    engine::Director::getInstance()->setOpenGLView(view);  // the director holds it
    withView = true;
    return true;
  }

  // A gtest ASSERT needs a void function and returns only from that function: after a failing
  // snippet the failure is recorded, but the calling test carries on with its next line.
  void run(const std::string& code) { ASSERT_EQ(stack->executeString(code), 0) << code; }
  // Evaluates the expression inside tostring and passes the text through the Lua global "result",
  // which it overwrites. tostring uses its first argument only, so a call with several results is
  // judged by the first: a failing pcall returns false and a message, and eval gives "false". An
  // unset global gives "nil".
  std::string eval(const std::string& expression) {
    EXPECT_EQ(stack->executeString("result = tostring(" + expression + ")"), 0) << expression;
    lua_getglobal(L, "result");
    size_t length = 0;
    // The explicit length keeps zero bytes inside the string, which the base64 check needs. The
    // text is copied before the pop, because the pointer is only good while the string is on the
    // stack.
    const char* text = lua_tolstring(L, -1, &length);
    std::string value = text ? std::string(text, length) : "";
    lua_pop(L, 1);
    return value;
  }
  // The fixed step of 0.1 seconds makes action timing independent of the real clock, so three
  // frames are 0.3 seconds. A frame also drains the autorelease pool, which the checks for dead
  // handles rely on.
  void frame() { engine::Director::getInstance()->mainLoop(0.1f); }
  // Sends a single touch through the dispatcher. A new Touch is made for each call, so a Began and
  // its Ended share an id, not an object; use the same id for both and a new id for the next tap.
  void touch(engine::TouchPhase phase, int id, float x, float y) {
    engine::RefPtr<engine::Touch> t(new engine::Touch(id, engine::Vec2(x, y)));
    t->release();  // the pointer holds the one reference
    engine::TouchDispatcher::getInstance()->dispatch(phase, {t.get()});
  }

  // Belongs to the current script state. A test that reloads the engine must fetch both this and L
  // again before using run or eval.
  engine::LuaStack* stack = nullptr;
  lua_State* L = nullptr;
  // A plain pointer that holds no reference; it relies on the director keeping the running scene.
  engine::Scene* scene = nullptr;
  // Set once withGL has handed a view to the director, and read by TearDown to decide on the GL
  // cleanup.
  bool withView = false;
};

TEST_F(BindingsTest, SoundRequestsReachTheAudioEngineInOrder) {
  // The request log is compared as a whole below, so entries from before the script must be gone.
  engine::AudioEngine::getInstance()->clearRequests();
  run("audio.preloadEffect('hit.wav') audio.playMusic('theme.ogg') audio.pauseMusic() audio.resumeMusic() "
      " audio.setMusicVolume(0.25) local id = audio.playEffect('hit.wav', true) audio.stopEffect(id) "
      " audio.pauseAllEffects() audio.resumeAllEffects() audio.stopAllEffects() audio.setEffectsVolume(-1) "
      " audio.unloadEffect('hit.wav') audio.playMusic('once.ogg', false) audio.stopMusic()");
  // Some entries differ from the literal call. playMusic without a second argument loops, while
  // false drops the "loop" word; a volume of -1 is logged as 0; and "stopEffect 1" shows the id
  // returned by playEffect going back in unchanged.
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
  // Installs a touch handler, an update function and a repeating action in one state. The 0.1
  // second delay matches one frame step, so the action keeps coming due in the frames that follow
  // the reload.
  run("layer = Layer:create() scene:addChild(layer) "
      "layer:registerScriptTouchHandler(function() heard = true return true end) layer:setTouchEnabled(true) "
      "layer:scheduleUpdate(function() ticked = true end) "
      "layer:runAction(RepeatForever:create(Sequence:create(DelayTime:create(0.1), CallFunc:create(function() "
      "  called = true end))))");
  engine::RefPtr<engine::Node> layer(scene->getChildren().at(0));
  // Shows that the callbacks do run while their state is alive; without this, the nil results at
  // the end would prove nothing.
  frame();
  EXPECT_EQ(eval("ticked"), "true");
  // The layer stays in the scene with its handlers while the state that owns the functions is
  // replaced. The frames and touches below then give the old callbacks chances to run.
  engine::LuaEngine::getInstance()->reload();
  engine::AutoreleasePool::getInstance()->clear();
  for (int i = 0; i < 3; ++i) frame();
  touch(engine::TouchPhase::Began, 1, 5, 5);
  touch(engine::TouchPhase::Ended, 1, 5, 5);
  // The fixture's pointers still name the old state, and eval must read the new one.
  stack = engine::LuaEngine::getInstance()->getLuaStack();
  L = stack->getLuaState();
  // These globals are read in the new state, so nil means that no old callback wrote into it.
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
  // The layers hear the touch in rising priority order, -2 before -1 before 0. The first returns
  // false, so it gets the began but no ended; the second claims and swallows, so the third hears
  // nothing.
  touch(engine::TouchPhase::Began, 1, 1, 1);
  touch(engine::TouchPhase::Ended, 1, 1, 1);
  EXPECT_EQ(eval("table.concat(seen, ', ')"), "first began, second began, second ended");
  // With swallowing off, the second layer still claims the touch but also lets it through, so the
  // third hears the began, claims it too, and both get the ended.
  run("seen = {} second:setSwallowsTouches(false)");
  touch(engine::TouchPhase::Began, 2, 1, 1);
  touch(engine::TouchPhase::Ended, 2, 1, 1);
  EXPECT_EQ(eval("table.concat(seen, ', ')"), "first began, second began, third began, second ended, third ended");
  // A handler that removes its own layer and drops the handler mid-touch.
  run("seen = {} third:registerScriptTouchHandler(function(phase) "
      "  seen[#seen + 1] = phase third:unregisterScriptTouchHandler() third:removeFromParent() return true end) "
      "second:unregisterScriptTouchHandler() first:unregisterScriptTouchHandler()");
  // The handler returns true, yet by then it has unregistered itself and removed its layer. The
  // ended phase therefore has no function to call, and the list holds a single "began".
  touch(engine::TouchPhase::Began, 3, 1, 1);
  touch(engine::TouchPhase::Ended, 3, 1, 1);
  frame();
  EXPECT_EQ(eval("table.concat(seen, ', ')"), "began");
  EXPECT_EQ(eval("pcall(third.getTag, third)"), "false") << "the removed layer goes with the frame";
}

TEST_F(BindingsTest, KeyHandlersOfLayersHearKeysWhileInTheScene) {
  engine::KeyboardDispatcher* keys = engine::KeyboardDispatcher::getInstance();
  // The new layer is held only by the autorelease pool, so no frame may run before it is added to
  // the scene. The first key press goes out while it is still outside.
  run("keys = {} layer = Layer:create() "
      "layer:registerScriptKeyHandler(function(event, key) keys[#keys + 1] = event .. ' ' .. key end)");
  keys->dispatchKey(engine::KeyCode::Back, true);
  run("scene:addChild(layer)");
  keys->dispatchKey(engine::KeyCode::Back, true);
  keys->dispatchKey(engine::KeyCode::Back, false);
  keys->dispatchKey(engine::KeyCode::A, true);
  // Leaving the scene ends key delivery but does not destroy the layer yet: no frame has run since
  // it was created, so its pool reference is still pending and the next snippet can add it back.
  run("layer:removeFromParent()");
  keys->dispatchKey(engine::KeyCode::A, false);
  EXPECT_EQ(eval("table.concat(keys, ', ')"), "pressed back, released back, pressed a")
      << "nothing before the layer is in the scene, nothing after it left";
  // A handler that drops itself and its layer while it runs.
  run("keys = {} scene:addChild(layer) layer:registerScriptKeyHandler(function(event, key)"
      "  keys[#keys + 1] = key layer:unregisterScriptKeyHandler() layer:removeFromParent() end)");
  // The press runs the handler, which drops itself and its layer in mid-call; the release that
  // follows must find nobody, leaving one "menu" in the list.
  keys->dispatchKey(engine::KeyCode::Menu, true);
  keys->dispatchKey(engine::KeyCode::Menu, false);
  frame();
  EXPECT_EQ(eval("table.concat(keys, ', ')"), "menu");
  // A number is refused as a handler, and the chunk reports this as a non-zero status.
  EXPECT_NE(stack->executeString("Layer:create():registerScriptKeyHandler(5)"), 0);
}

TEST_F(BindingsTest, MenuAndButtonFunctionsThatReplaceThemselvesOrDropTheirNode) {
  // The item's function replaces itself on the first tap, and the replacement removes the item on
  // the second. The button registers one function for two events at once, and that function
  // removes the button. In both cases the running function loses its registration or its node
  // before it returns.
  run("menu = Menu:create() scene:addChild(menu) taps = {} "
      "item = MenuItem:create(function(i) taps[#taps + 1] = 'first' "
      "  i:registerScriptTapHandler(function() taps[#taps + 1] = 'second' i:removeFromParent() end) end) "
      "item:setContentSize(10, 10) menu:addChild(item) "
      "button = ControlButton:create() button:setContentSize(10, 10) button:setPosition(20, 0) "
      "scene:addChild(button) "
      "button:addHandleOfControlEvent(function(b, event) taps[#taps + 1] = event b:removeFromParent() end, "
      "                               {'touchUpInside', 'touchUpOutside'})");
  // Three taps at (5, 5), each with its own id: the first logs "first" and swaps the function, the
  // second logs "second" and removes the item, and the third must log nothing.
  for (int id = 1; id <= 3; ++id) {
    touch(engine::TouchPhase::Began, id, 5, 5);
    touch(engine::TouchPhase::Ended, id, 5, 5);
  }
  // At x = 25 the touch falls on the button placed at 20. It is released on the same spot, so only
  // touchUpInside fires although touchUpOutside is registered too.
  touch(engine::TouchPhase::Began, 4, 25, 5);
  touch(engine::TouchPhase::Ended, 4, 25, 5);
  // Removal alone leaves the objects to the pool; after this frame the script handles are dead,
  // and getTag on them raises an error that pcall turns into false.
  frame();
  EXPECT_EQ(eval("table.concat(taps, ', ')"), "first, second, touchUpInside");
  EXPECT_EQ(eval("pcall(item.getTag, item)"), "false");
  EXPECT_EQ(eval("pcall(button.getTag, button)"), "false");
}

TEST_F(BindingsTest, ActionsThatDropTheirNodeFromTheirOwnCall) {
  // The first node is removed by a step of its own sequence while a one second move is still to
  // come. The second node stops its actions from inside a Spawn whose fade is running alongside,
  // so the action being stepped is the one being stopped.
  run("node = Node:create() scene:addChild(node) calls = 0 "
      "node:runAction(Sequence:create(CallFunc:create(function(n) calls = calls + 1 n:removeFromParent() end), "
      "                               MoveBy:create(1, 10, 0))) "
      "other = Node:create() scene:addChild(other) "
      "other:runAction(Spawn:create(CallFunc:create(function(n) n:stopAllActions() end), FadeOut:create(1)))");
  // Three frames cover 0.3 seconds, less than the one second fade, so a count of 0 running actions
  // means that the fade was stopped and not that it finished.
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(eval("calls"), "1");
  EXPECT_EQ(eval("other:getNumberOfRunningActions()"), "0");
  EXPECT_EQ(eval("pcall(node.getTag, node)"), "false");
}

// Every function of every engine class and table, called with every kind
// of wrong value (and a released object) as self and as each argument:
// errors are fine, a crash or a broken stack promise is not.
TEST_F(BindingsTest, EveryBindingSurvivesWrongArguments) {
  // Registered here so that the walk over the globals reaches their functions as well.
  engine::registerCryptoBindings(L);
  engine::registerLayoutBindings(L);
  // The fault count is a running total, so it is noted before the walk and compared afterwards
  // instead of being expected to be zero.
  const unsigned faults = script_args::StackGuard::faultCount();
  // Neither object is attached to anything, so one frame releases both while the Lua globals still
  // refer to them. They serve as the dead values in the walk.
  run("dead = Node:create() deadAction = MoveBy:create(1, 1, 1)");
  frame();  // both are released with the frame's pool
  // The value list has 14 entries, and the loops count to 14 outright because the first entry is
  // nil. Index i picks self and j fills the four other arguments, giving 14 * 14 = 196 calls per
  // function. pcall absorbs script errors, so a bad call shows up only as a crash or through the
  // fault count.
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
  // A walk that matched few or no functions would pass without testing anything. The bound is 150
  // * 196 = 29400 calls, so more than 150 functions must have been called.
  EXPECT_GT(std::stoi(eval("calls")), 150 * 14 * 14) << "the walk reached the engine's functions";
  // Releases what the walk created, so that an object damaged by a bad call also gets its chance
  // to fail inside this test.
  frame();
  EXPECT_EQ(script_args::StackGuard::faultCount(), faults);
}

// engine.onKey and engine.onTouch: a function may replace itself from its
// own call (the next key or touch goes to the new one), and a replaced
// function is let go.
TEST_F(BindingsTest, InputListenersReplaceThemselvesAndLetTheOldGo) {
  engine::KeyboardDispatcher* keys = engine::KeyboardDispatcher::getInstance();
  // The table has weak keys, so it does not keep "first" alive, and the local variable is gone
  // once the chunk ends. After the replacement nothing should hold the function, and its entry can
  // vanish.
  run("seen = {} weak = setmetatable({}, {__mode = 'k'}) "
      "local first = function(event, key) seen[#seen + 1] = 'first ' .. key "
      "  engine.onKey(function(event, key) seen[#seen + 1] = 'second ' .. key end) end "
      "weak[first] = true engine.onKey(first)");
  // The first key calls the old function, which installs the new one in mid-call. The new one must
  // not hear that same key, only the next.
  keys->dispatchKey(engine::KeyCode::A, true);
  keys->dispatchKey(engine::KeyCode::Back, true);
  EXPECT_EQ(eval("table.concat(seen, ', ')"), "first a, second back");
  // A full collection is needed before looking, since weak entries disappear only when the
  // collector finds their keys unreachable.
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(eval("next(weak) == nil"), "true") << "the replaced function is released";

  run("touches = {} engine.onTouch(function(phase, id, x, y) touches[#touches + 1] = phase .. ' ' .. id .. "
      "' ' .. x .. ',' .. y engine.onTouch(nil) end)");
  // Built by hand because both touches must go out in one dispatch call, which the touch helper
  // cannot do.
  engine::RefPtr<engine::Touch> a(new engine::Touch(1, engine::Vec2(3, 4)));
  engine::RefPtr<engine::Touch> b(new engine::Touch(2, engine::Vec2(5, 6)));
  a->release();
  b->release();
  // The listener clears itself with nil while handling the first touch, in the middle of the
  // batch, so the second must be skipped without calling the released function.
  engine::TouchDispatcher::getInstance()->dispatch(engine::TouchPhase::Began, {a.get(), b.get()});
  EXPECT_EQ(eval("table.concat(touches, ', ')"), "began 1 3,4") << "the second touch finds no function";
  EXPECT_NE(stack->executeString("engine.onKey(5)"), 0);
}

// A size, point or rectangle argument takes the value, a table of its fields
// or its numbers, whichever the caller has at hand; a size getter's result
// goes straight back into a setter.
TEST_F(BindingsTest, SizePointAndRectArgumentsTakeEveryForm) {
  // The assertion stands in the test body, so without a GL context the test ends here, before the
  // label is created.
  ASSERT_TRUE(withGL()) << "no headless EGL context";
  run(R"(
    function size(s) return s.width .. "x" .. s.height end
    function pair(a, b) return a .. "," .. b end
    node = Node:create()
    scene:addChild(node)
    label = LabelTTF:create("hi", "", 12)
    sprite = Sprite:create()
    view = ScrollView:create(Size:new(10, 10), Node:create())
    scene:addChild(label) scene:addChild(sprite) scene:addChild(view)  -- kept across the frames below
    function moved(action) node:setPosition(0, 0) node:runAction(action) end
  )");
  // In the first table "expected" is the exact text of the result; in the error table it is only a
  // fragment of the message.
  struct Case {
    const char* expression;
    const char* expected;
  };
  // The rows run in order on shared objects, so moving one can break another. Passing
  // node:getContentSize() to the label gives "32x42" only because an earlier row left the node at
  // that size, and the hit at (1, 1) needs the anchor and position set to zero a few rows before.
  // Setters are wrapped in functions called on the spot because eval takes an expression. A
  // rectangle includes its far edge: (10, 10) counts as inside a 10 by 10 one.
  const Case cases[] = {
      // Sizes.
      {"(function() node:setContentSize(30, 40) return size(node:getContentSize()) end)()", "30x40"},
      {"(function() node:setContentSize(Size:new(31, 41)) return size(node:getContentSize()) end)()", "31x41"},
      {"(function() node:setContentSize({width = 32, height = 42}) return size(node:getContentSize()) end)()",
       "32x42"},
      {"(function() node:setContentSize(node:getContentSize()) return size(node:getContentSize()) end)()",
       "32x42"},
      {"(function() label:setDimensions(node:getContentSize()) return size(label:getDimensions()) end)()",
       "32x42"},
      {"(function() label:setDimensions(60, 0) return size(label:getDimensions()) end)()", "60x0"},
      {"(function() label:setDimensions({width = 61, height = 5}) return size(label:getDimensions()) end)()",
       "61x5"},
      {"(function() label:setDimensions(Size:new(62, 6)) return size(label:getDimensions()) end)()", "62x6"},
      {"size(EditBox:create(Size:new(50, 20)):getContentSize())", "50x20"},
      {"size(EditBox:create({width = 51, height = 21}):getContentSize())", "51x21"},
      {"size(EditBox:create(52, 22):getContentSize())", "52x22"},
      {"size(EditBox:create(node:getContentSize()):getContentSize())", "32x42"},
      {"size(ScrollView:create(Size:new(70, 30), Node:create()):getViewSize())", "70x30"},
      {"size(ScrollView:create({width = 71, height = 31}, Node:create()):getViewSize())", "71x31"},
      {"size(ScrollView:create(72, 32, Node:create()):getViewSize())", "72x32"},
      {"tolua.type(ScrollView:create({width = 1, height = 1}, Node:create()):getContainer())", "Node"},
      {"size(LayerColor:create(1, 2, 3, 4, 80, 60):getContentSize())", "80x60"},
      {"size(LayerColor:create(1, 2, 3, 4, Size:new(81, 61)):getContentSize())", "81x61"},
      {"size(LayerColor:create(1, 2, 3, 4, {width = 82, height = 62}):getContentSize())", "82x62"},
      {"size(LayerColor:create(1, 2, 3, 4):getContentSize()) == size(Director:getInstance():getWinSize())",
       "true"},
      // Points.
      {"(function() node:setAnchorPoint(0.25, 0.75) return pair(node:getAnchorPoint()) end)()", "0.25,0.75"},
      {"(function() node:setAnchorPoint(Point:new(0.5, 1)) return pair(node:getAnchorPoint()) end)()", "0.5,1"},
      {"(function() node:setAnchorPoint({x = 1, y = 0}) return pair(node:getAnchorPoint()) end)()", "1,0"},
      {"(function() node:setPosition(3, 4) return pair(node:getPosition()) end)()", "3,4"},
      {"(function() node:setPosition(Point:new(5, 6)) return pair(node:getPosition()) end)()", "5,6"},
      {"(function() node:setPosition({x = 7, y = 8}) return pair(node:getPosition()) end)()", "7,8"},
      {"(function() view:setContentOffset(-3, -4, false) return pair(view:getContentOffset()) end)()", "-3,-4"},
      {"(function() view:setContentOffset(Point:new(-5, -6), false) return pair(view:getContentOffset()) end)()",
       "-5,-6"},
      {"(function() view:setContentOffset({x = -7, y = -8}, false) return pair(view:getContentOffset()) end)()",
       "-7,-8"},
      {"Rect:new(0, 0, 10, 10):containsPoint(5, 5)", "true"},
      {"Rect:new(0, 0, 10, 10):containsPoint(Point:new(11, 5))", "false"},
      {"Rect:new(0, 0, 10, 10):containsPoint({x = 10, y = 10})", "true"},
      {"(function() node:setAnchorPoint(0, 0) node:setPosition(0, 0) return pair(node:convertToWorldSpace(2, 3)) "
       "end)()",
       "2,3"},
      {"pair(node:convertToWorldSpace(Point:new(4, 5)))", "4,5"},
      {"pair(node:convertToNodeSpace({x = 6, y = 7}))", "6,7"},
      {"node:hitTest({x = 1, y = 1})", "true"},
      {"node:hitTest(Point:new(-1, 1))", "false"},
      // Rectangles, the rotated flag after each form.
      {"(function() sprite:setTextureRect(0, 0, 8, 6) return size(sprite:getContentSize()) end)()", "8x6"},
      {"(function() sprite:setTextureRect(Rect:new(0, 0, 9, 7), true) return size(sprite:getContentSize()) end)()",
       "9x7"},
      {"(function() sprite:setTextureRect({x = 0, y = 0, width = 10, height = 8}) "
       "return size(sprite:getContentSize()) end)()",
       "10x8"},
      // Every size getter gives a Size value.
      {"tolua.type(node:getContentSize())", "Size"},
      {"tolua.type(label:getDimensions())", "Size"},
      {"tolua.type(view:getViewSize())", "Size"},
      {"tolua.type(Director:getInstance():getWinSize())", "Size"},
      {"tolua.type(Director:getInstance():getVisibleSize())", "Size"},
      {"tolua.type(Director:getInstance():getFrameSize())", "Size"},
      {"tolua.type((Director:getInstance():getDesignResolution()))", "Size"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
  // The move lasts 0.1 seconds and two frames supply 0.2, so it has ended when the position is
  // read.
  run("node:setPosition(0, 0) node:runAction(MoveTo:create(0.1, {x = 9, y = 4}))");
  frame();
  frame();
  EXPECT_EQ(eval("pair(node:getPosition())"), "9,4");
  // A relative move starts from where the last one ended: (9, 4) plus (1, 1) gives (10, 5).
  run("node:runAction(MoveBy:create(0.1, Point:new(1, 1)))");
  frame();
  frame();
  EXPECT_EQ(eval("pair(node:getPosition())"), "10,5");

  // Wrong forms name what was expected.
  const Case errors[] = {
      {"node:setContentSize(true)", "Size, {width, height} or number expected, got boolean"},
      {"node:setContentSize({width = 'wide'})", "field 'width' is string"},
      {"label:setDimensions(10)", "#2 to 'setDimensions' (Size, {width, height} or number expected, got no value)"},
      {"label:setDimensions({width = 10})", "field 'height' is nil"},
      {"node:setPosition(1)", "Point, {x, y} or number expected, got no value"},
      {"MoveTo:create(1, {x = 1})", "field 'y' is nil"},
      {"node:convertToNodeSpace(Size:new(1, 1))", "Point, {x, y} or number expected, got Size"},
      {"sprite:setTextureRect({x = 0, y = 0, width = 'w'})", "field 'width' is string"},
  };
  for (const Case& c : errors) {
    // The expression runs inside a function under pcall, so errors raised while its arguments are
    // built are caught too. The outcome stays in the globals ok and message for the checks below.
    run(std::string("ok, message = pcall(function() ") + c.expression + " end)");
    EXPECT_EQ(eval("ok"), "false") << c.expression;
    // Matches a part of the message, since the error text carries more around it. With
    // setDimensions(10), the 10 is taken as the width, so the complaint is about argument #2, the
    // absent height.
    EXPECT_NE(eval("message").find(c.expected), std::string::npos) << c.expression << ": " << eval("message");
  }
}

// The layout loader and the crypto module are opened by the script host at
// their own steps; here they are opened by hand.
TEST_F(BindingsTest, LayoutAndCryptoOpenOnRequest) {
  // Checked before the registration below, to show that a fresh state does not have the module by
  // itself.
  EXPECT_EQ(eval("crypto"), "nil");
  engine::registerCryptoBindings(L);
  engine::registerLayoutBindings(L);
  EXPECT_EQ(eval("crypto.md5('')"), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(eval("crypto.sha1('abc')"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // RFC 4231, test case 2.
  EXPECT_EQ(eval("crypto.hmac('SHA256', 'Jefe', 'what do ya want for nothing?')"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // The round trip includes a zero byte and 0xff. The expected string is given its length of 3,
  // because building it from the literal alone would stop at the leading zero.
  EXPECT_EQ(eval("crypto.base64Decode(crypto.base64Encode('\\0\\1\\255'))"), std::string("\0\1\xff", 3));
  // The scene has no child of that name, and the lookup answers nil instead of raising an error.
  EXPECT_EQ(eval("tolua.type(LayoutReader:findByName(scene, 'x'))"), "nil");
}

}  // namespace
