// The script stack: handler ids, calls by id, module loading through the
// search paths, the engine's first bindings.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <lua.hpp>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Scheduler.h"
#include "engine/base/RefPtr.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/KeyboardDispatcher.h"
#include "engine/scene/Node.h"
#include "engine/scene/TouchDispatcher.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/Bindings.h"
#include "tests/unit/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh Lua state and a package and a cache folder under a temporary root. The
// engine objects are singletons, so SetUp points them at the new folders.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "package/script");
    fs::create_directories(root / "cache/script");
    engine::FileUtils* files = engine::FileUtils::getInstance();
    ASSERT_TRUE(files->openPackage((root / "package").string()));
    files->setWritablePath((root / "writable").string());
    // The reload replaces the state an earlier test has used. The stack and L are fetched after
    // it, since it invalidates the previous pair.
    engine::LuaEngine::getInstance()->reload();
    stack = engine::LuaEngine::getInstance()->getLuaStack();
    L = stack->getLuaState();
  }
  // The stream is a temporary, so the file is closed and complete at the end of that statement.
  // The purge then makes the file lookup forget what it knew, so that a file just written is
  // found.
  void write(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    engine::FileUtils::getInstance()->purgeCachedEntries();
  }
  // Runs the expression as a chunk that stores its text in the global result, so numbers, booleans
  // and nil can be compared as strings. The text is copied before the pop, because Lua guarantees
  // the pointer only while the value is on the stack.
  std::string eval(const std::string& expression) {
    EXPECT_EQ(stack->executeString("result = tostring(" + expression + ")"), 0);
    lua_getglobal(L, "result");
    std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
  }

  // Must stay declared before root, which is initialised from its path: members are initialised in
  // the order of declaration.
  test_support::TempFolder folder{"vantor-script"};
  fs::path root = folder.path();
  // Belongs to one state. A test that reloads and goes on using stack or L has to fetch both
  // again.
  engine::LuaStack* stack = nullptr;
  lua_State* L = nullptr;
};

TEST_F(ScriptTest, HandlersCallWithArgumentsAndGiveTheFirstResult) {
  ASSERT_EQ(stack->executeString("function add(a, b) return a + b end function bad() error('no') end"), 0);
  lua_getglobal(L, "add");
  // Takes the function at a stack index and returns an id for it. The function itself stays on the
  // stack, hence the pop after each call.
  int add = stack->refFunction(-1);
  lua_pop(L, 1);
  lua_getglobal(L, "bad");
  int bad = stack->refFunction(-1);
  lua_pop(L, 1);
  lua_pushnumber(L, 1);
  EXPECT_EQ(stack->refFunction(-1), 0) << "a number is no function";
  // Index 0 is never a valid stack position, so it is refused just as a value that is no function.
  EXPECT_EQ(stack->refFunction(0), 0);
  lua_pop(L, 1);
  // Ids begin at 1, which leaves 0 free to mean that nothing was registered.
  EXPECT_GE(add, 1);
  EXPECT_GT(bad, add);

  // Arguments are pushed first, in order, and the call is told how many there are. It takes them
  // off again.
  stack->pushInt(40);
  stack->pushInt(2);
  EXPECT_EQ(stack->executeFunctionByHandler(add, 2), 42);
  // A script error does not reach the caller as an exception; the result is just 0.
  EXPECT_EQ(stack->executeFunctionByHandler(bad, 0), 0);
  stack->pushString("x");
  EXPECT_EQ(stack->executeFunctionByHandler(9999, 1), 0) << "an unknown id pops its arguments";
  EXPECT_EQ(lua_gettop(L), 0);

  engine::LuaEngine::getInstance()->reload();
  engine::LuaStack* fresh = engine::LuaEngine::getInstance()->getLuaStack();
  EXPECT_FALSE(fresh->pushFunctionByHandler(add)) << "ids of an old state are void";
}

// A handler's first result reaches C++ as an int: numbers no int holds
// saturate (a plain conversion wraps 2^32 to 0, and 1e300 is undefined).
TEST_F(ScriptTest, HandlerResultsSaturateIntoAnInt) {
  // Hands its argument straight back, so each row tests only the conversion of the result.
  ASSERT_EQ(stack->executeString("function give(v) return v end"), 0);
  lua_getglobal(L, "give");
  const int give = stack->refFunction(-1);
  lua_pop(L, 1);
  struct Case {
    double value;
    int expected;
  };
  // Fractions are cut towards zero, so -2.9 gives -2 and not -3. Too large values stop at the
  // nearest int limit, and NaN gives 0.
  const Case cases[] = {
      {42, 42},
      {2.9, 2},
      {-2.9, -2},
      {4294967296.0, INT32_MAX},
      {1e300, INT32_MAX},
      {-1e300, INT32_MIN},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) {
    lua_pushnumber(L, c.value);
    EXPECT_EQ(stack->executeFunctionByHandler(give, 1), c.expected) << c.value;
  }
  lua_pushboolean(L, 1);
  // A boolean result counts as a number: true becomes 1.
  EXPECT_EQ(stack->executeFunctionByHandler(give, 1), 1) << "true";
  EXPECT_EQ(lua_gettop(L), 0);
}

// Covers three ways to fail: the file is absent, it does not compile, or it raises an error while
// running. Each gives a nonzero status and leaves the stack as it was.
TEST_F(ScriptTest, ScriptFilesReportTheirStatus) {
  write(root / "package/script/ok.lua", "loaded = 'yes'");
  write(root / "package/script/syntax.lua", "this is not lua");
  write(root / "package/script/raise.lua", "error('raised')");
  EXPECT_EQ(stack->executeScriptFile("script/ok.lua"), 0);
  EXPECT_EQ(eval("loaded"), "yes");
  EXPECT_NE(stack->executeScriptFile("script/missing.lua"), 0);
  EXPECT_NE(stack->executeScriptFile("script/syntax.lua"), 0);
  EXPECT_NE(stack->executeScriptFile("script/raise.lua"), 0);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptTest, ModulesComeFromTheCacheBeforeThePackage) {
  write(root / "package/script/where.lua", "return 'package'");
  write(root / "package/script/only.lua", "return 'only in package'");
  write(root / "cache/script/where.lua", "return 'cache'");
  // Paths are tried in the order they were added, so the cache copy of where.lua hides the one in
  // the package, and only.lua is found by going on to the second path. The first path is absolute,
  // the second relative to the package.
  stack->addSearchPath((root / "cache/script").string());
  stack->addSearchPath("script");
  EXPECT_EQ(eval("require('where')"), "cache");
  EXPECT_EQ(eval("require('only')"), "only in package");
  EXPECT_NE(stack->executeString("require('nowhere')"), 0);
}

TEST_F(ScriptTest, ModulesComeOnlyFromTheGamesOwnFolders) {
  fs::create_directories(root / "system");
  write(root / "system/sysmod.lua", "return 'system'");
  write(root / "package/script/own.lua", "return 'own'");
  // The stock loaders would follow these, and the system's module folders.
  setenv("LUA_PATH", (root / "system/?.lua").c_str(), 1);
  // Lua reads these variables when a state opens its libraries, so the reload has to lie between
  // setting and unsetting them. They are unset right after, so later states do not see them.
  setenv("LUA_CPATH", (root / "system/?.so").c_str(), 1);
  engine::LuaEngine::getInstance()->reload();
  unsetenv("LUA_PATH");
  unsetenv("LUA_CPATH");
  stack = engine::LuaEngine::getInstance()->getLuaStack();
  L = stack->getLuaState();
  stack->addSearchPath("script");
  EXPECT_EQ(eval("require('own')"), "own");
  // cjson.util is a Lua file of the system's lua-cjson package.
  for (const char* outside : {"sysmod", "cjson.util"}) {
    SCOPED_TRACE(outside);
    // sysmod.lua does exist in the folder LUA_PATH named, so the failure shows that the variable
    // was not followed.
    EXPECT_NE(stack->executeString(std::string("require('") + outside + "')"), 0);
  }
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptTest, PrintWritesOneLineToStandardOutput) {
  testing::internal::CaptureStdout();
  stack->executeString("print('a', 1, nil, true)");
  // Values are separated by tabs and converted as tostring does, with nil and booleans written
  // out.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\t1\tnil\ttrue\n");
}

TEST_F(ScriptTest, ScheduledScriptCallbacksRunOnTheSchedulerTicks) {
  ASSERT_EQ(stack->executeString("calls, total = 0, 0 "
                                 "id = engine.scheduleScript(function(dt) calls = calls + 1 total = total + dt end, 0)"),
            0);
  engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
  // With an interval of 0 the function runs on every update and gets that update's time. 0.5 and
  // 0.25 are exact in binary, so their sum prints as exactly 0.75.
  scheduler->update(0.5f);
  scheduler->update(0.25f);
  EXPECT_EQ(eval("calls"), "2");
  EXPECT_EQ(eval("total"), "0.75");
  ASSERT_EQ(stack->executeString("engine.unscheduleScript(id)"), 0);
  scheduler->update(0.5f);
  // The third update came after the unscheduling, so the count stays.
  EXPECT_EQ(eval("calls"), "2");
  EXPECT_NE(stack->executeString("engine.scheduleScript(5)"), 0) << "a function is required";
}

TEST_F(ScriptTest, AReloadEndsTheOldStatesScheduledFunctions) {
  ASSERT_EQ(stack->executeString("node = Node:create() node:setTag(0) "
                                 "engine.scheduleScript(function() node:setTag(node:getTag() + 1) end, 0)"),
            0);
  lua_getglobal(L, "node");
  // Holds the node from C++, so its tag can still be read after the state that created it is
  // closed.
  engine::RefPtr<engine::Node> node(script_args::object<engine::Node>(L, -1));
  lua_pop(L, 1);
  ASSERT_TRUE(node);
  engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
  scheduler->update(0.1f);
  EXPECT_EQ(node->getTag(), 1);
  // Later compared with the final count, so faults from before this point do not matter.
  const unsigned faults = script_args::StackGuard::faultCount();
  // The old state lives on until the frame that replaced it ends, but its
  // functions are called no more from the moment of the reload.
  engine::LuaEngine::getInstance()->reload();
  scheduler->update(0.1f);
  EXPECT_EQ(node->getTag(), 1);
  // Draining the pool closes the old state. The scheduler still has the entry at that point, and
  // its next update must not call into the closed state.
  engine::AutoreleasePool::getInstance()->clear();
  scheduler->update(0.1f);
  EXPECT_EQ(node->getTag(), 1);
  // Letting the old function go touches neither state.
  scheduler->unscheduleAllScriptEntries();
  EXPECT_EQ(script_args::StackGuard::faultCount(), faults);
}

TEST_F(ScriptTest, EngineBindingsRejectDeadObjects) {
  EXPECT_EQ(eval("engine.writablePath() == '" + engine::FileUtils::getInstance()->getWritablePath() + "'"), "true");
  ASSERT_EQ(stack->executeString("node = Node:create() node:setTag(7) child = Node:create() node:addChild(child, 0, 3)"), 0);
  EXPECT_EQ(eval("node:getTag()"), "7");
  EXPECT_EQ(eval("node:getChildrenCount()"), "1");
  // The same C++ object comes back as a value equal to the one the script already holds.
  EXPECT_EQ(eval("node:getChildByTag(3) == child"), "true");
  EXPECT_EQ(eval("tolua.type(tolua.cast(child, 'Node'))"), "Node");
  // The child already has a parent, so adding it again raises a script error. pcall catches it,
  // and select picks the message out of its results.
  EXPECT_NE(eval("select(2, pcall(node.addChild, node, child))").find("parent"), std::string::npos);
  // The pool drains at the end of a frame: unattached script objects die.
  engine::Director::getInstance()->mainLoop(0.016f);
  // The script variable still exists, but its node is gone: node had no parent to hold it. The
  // call has to raise an error instead of reaching the dead object.
  EXPECT_EQ(eval("pcall(node.getTag, node)"), "false");
}

TEST_F(ScriptTest, ScrollViewKeepsItsContainerAlive) {
  // Each case starts with a running scene holding `sv`, a scroll view of
  // 100x100, and `p`, a node held only by its parent `holder` on the scene.
  const char* setup =
      "scene = Scene:create() Director:getInstance():runWithScene(scene) "
      "sv = ScrollView:create(Size:new(100, 100)) scene:addChild(sv) "
      "holder = Node:create() scene:addChild(holder) p = Node:create() holder:addChild(p) p:setRotation(5)";
  // Each row changes the container in one script, lets a frame pass and checks the result in
  // another. An object that nobody holds any more is gone by the second script.
  const struct {
    const char* name;
    const char* before;  // run, then a frame drains the pool
    const char* after;   // must run without error
  } cases[] = {
      {"container taken out of the view", "c = sv:getContainer() c:setTag(9) c:removeFromParent()",
       "sv:setContentOffset(5, 5) local x, y = sv:getContentOffset() "
       "assert(x == 5 and y == 5 and sv:getContainer():getTag() == 9)"},
      {"set to a node that only its parent holds", "sv:setContainer(p)",
       "assert(sv:getContainer() == p and p:getRotation() == 5 and p:getParent() == sv)"},
      {"created with a node that only its parent holds", "v = ScrollView:create(Size:new(10, 10), p) scene:addChild(v)",
       "assert(v:getContainer():getRotation() == 5 and p:getParent() == v)"},
      {"set to itself", "c = sv:getContainer() sv:setContainer(sv)",
       "assert(sv:getContainer() == c and sv:getParent() == scene)"},
      {"set to its own parent",
       "v = ScrollView:create(Size:new(10, 10)) c = v:getContainer() holder:addChild(v) v:setContainer(holder)",
       "assert(v:getContainer() == c and v:getParent() == holder and holder:getParent() == scene)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds a new scene and makes it the running one, so no row depends on what an earlier one
    // did to its nodes.
    ASSERT_EQ(stack->executeString(setup), 0);
    // Drains the pool, after which p lives only through its parent. Without this frame the pool's
    // reference could hide a lost one.
    engine::Director::getInstance()->mainLoop(0.016f);
    ASSERT_EQ(stack->executeString(c.before), 0);
    // If the change left the container without an owner, it dies here and the script below fails.
    engine::Director::getInstance()->mainLoop(0.016f);
    EXPECT_EQ(stack->executeString(c.after), 0);
    engine::Director::getInstance()->mainLoop(0.016f);  // draws the scene: no cycle to recurse into
  }
}

}  // namespace

TEST_F(ScriptTest, ErrorsReachTheListenerOncePerStateWithTheirSource) {
  std::vector<engine::ScriptError> heard;
  // The listener is set for the class and so hears every state, including the one made by the
  // reload. It captures a local vector and is therefore cleared before the test returns.
  engine::LuaStack::setErrorListener([&](const engine::ScriptError& e) { heard.push_back(e); });
  write(root / "package/script/broken.lua", "local t = nil\nreturn t.field\n");
  ASSERT_EQ(stack->executeString("function fails() error('every frame') end"), 0);
  lua_getglobal(L, "fails");
  int fails = stack->refFunction(-1);
  lua_pop(L, 1);
  // The same error in three frames is reported once, so a handler failing every frame does not
  // flood the listener.
  for (int frame = 0; frame < 3; ++frame) stack->executeFunctionByHandler(fails, 0);
  EXPECT_NE(stack->executeScriptFile("script/broken.lua"), 0);
  EXPECT_NE(stack->executeScriptFile("script/absent.lua"), 0);

  // One entry each for the handler, the broken file and the absent file.
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].source, "");
  EXPECT_NE(heard[0].message.find("every frame"), std::string::npos);
  EXPECT_NE(heard[0].message.find("stack traceback:"), std::string::npos);
  EXPECT_EQ(heard[1].source, "script/broken.lua");
  // The message names the line that failed: indexing the nil value happens on the second line of
  // broken.lua.
  EXPECT_NE(heard[1].message.find("script/broken.lua:2:"), std::string::npos);
  EXPECT_EQ(heard[2].source, "script/absent.lua");
  for (const auto& e : heard) EXPECT_EQ(e.state, stack->getGeneration());

  // A fresh state hears the same error again, under its own number.
  engine::LuaEngine::getInstance()->reload();
  engine::LuaStack* fresh = engine::LuaEngine::getInstance()->getLuaStack();
  EXPECT_NE(fresh->executeScriptFile("script/absent.lua"), 0);
  // absent.lua was already reported, but by the old state. What has been reported is remembered
  // per state, so the new one reports it again.
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_GT(heard[3].state, heard[2].state);
  engine::LuaStack::setErrorListener(nullptr);
}

TEST_F(ScriptTest, KeyAndTouchListenersHearTheDevicesAndEndWithTheState) {
  ASSERT_EQ(stack->executeString("heard = {}\n"
                                 "engine.onKey(function(event, key) heard[#heard + 1] = event .. ' ' .. key end)\n"
                                 "engine.onTouch(function(phase, id, x, y)\n"
                                 "  heard[#heard + 1] = string.format('%s %d %g %g', phase, id, x, y)\n"
                                 "end)"),
            0);
  engine::KeyboardDispatcher* keys = engine::KeyboardDispatcher::getInstance();
  engine::TouchDispatcher* touches = engine::TouchDispatcher::getInstance();
  keys->dispatchKey(engine::KeyCode::Back, true);
  EXPECT_EQ(eval("engine.isKeyPressed('back')"), "true");
  keys->dispatchKey(engine::KeyCode::Back, false);
  // Dispatches a position in points directly. The Touch begins with one reference, which is
  // released once the listeners have been called.
  auto touch = [&](int id, float x, float y) {
    auto* t = new engine::Touch(id, engine::Vec2(x, y));
    touches->dispatch(engine::TouchPhase::Began, {t});
    t->release();
  };
  touch(3, 10, 20);
  EXPECT_EQ(eval("table.concat(heard, ', ')"), "pressed back, released back, began 3 10 20");

  // Passing nil takes the listener away. The next two key events add nothing, so the list stays at
  // three entries.
  ASSERT_EQ(stack->executeString("engine.onKey(nil)"), 0);
  keys->dispatchKey(engine::KeyCode::A, true);
  keys->dispatchKey(engine::KeyCode::A, false);
  EXPECT_EQ(eval("#heard"), "3");
  EXPECT_NE(stack->executeString("engine.onKey(5)"), 0);

  // The old state's listener goes with it (when the frame's pool lets the
  // state go); nothing calls into a closed state.
  engine::LuaEngine::getInstance()->reload();
  // The reload alone leaves the old state in the pool. Draining it closes the state, and its key
  // and touch delegates leave the dispatchers with it.
  engine::AutoreleasePool::getInstance()->clear();
  EXPECT_FALSE(keys->hasDelegates());
  EXPECT_FALSE(touches->hasDelegates());
  // Nobody is registered now, so these events must simply pass. The release leaves no key down in
  // the shared dispatcher.
  keys->dispatchKey(engine::KeyCode::Back, true);
  keys->dispatchKey(engine::KeyCode::Back, false);
  touch(4, 1, 1);
}

TEST_F(ScriptTest, APausedDirectorCallsNoScriptFunctionUntilTheReset) {
  // hear builds one function per event, each adding its own word to the same list. The joined list
  // then shows which callbacks ran and in what order.
  ASSERT_EQ(stack->executeString("heard = {}\n"
                                 "local function hear(what) return function() heard[#heard + 1] = what end end\n"
                                 "engine.onKey(hear('key'))\n"
                                 "engine.onTouch(hear('touch'))\n"
                                 "engine.onPause(hear('pause'))\n"
                                 "engine.onResume(hear('resume'))\n"
                                 "timer = hear('timer')"),
            0);
  lua_getglobal(L, "timer");
  const int timer = stack->refFunction(-1);
  lua_pop(L, 1);
  engine::KeyboardDispatcher* keys = engine::KeyboardDispatcher::getInstance();
  // The key is pressed before the pause and stays down, so that releaseAll below has a release to
  // deliver.
  keys->dispatchKey(engine::KeyCode::A, true);
  ASSERT_EQ(eval("#heard"), "1");

  // Every way a callback comes: by its id (timers, actions, answers), the
  // key let go when the window loses the focus, a touch, the background.
  engine::Director* director = engine::Director::getInstance();
  director->pause();
  // Taken before the argument is pushed. Finding the same height afterwards shows that the refused
  // call still removed its argument.
  const int top = lua_gettop(L);
  stack->pushInt(7);
  EXPECT_EQ(stack->executeFunctionByHandler(timer, 1), 0);
  EXPECT_EQ(lua_gettop(L), top);
  keys->releaseAll();
  auto* t = new engine::Touch(1, engine::Vec2(5, 5));
  engine::TouchDispatcher::getInstance()->dispatch(engine::TouchPhase::Began, {t});
  t->release();
  engine::notifyScriptsOfBackground(true);
  engine::notifyScriptsOfBackground(false);
  // The reset is only requested here and carried out by the next mainLoop, which also ends the
  // pause.
  director->requestReset();
  director->mainLoop(0);
  ASSERT_FALSE(director->isPaused());
  // Only the press from before the pause is there. Calls refused during the pause are dropped, not
  // kept for later. The list itself is still readable, so the reset has not replaced the Lua
  // state.
  EXPECT_EQ(eval("table.concat(heard, ' ')"), "key");

  stack->executeFunctionByHandler(timer, 0);
  engine::notifyScriptsOfBackground(true);
  // The same handler id and the same background notice work again once the director is no longer
  // paused.
  EXPECT_EQ(eval("table.concat(heard, ' ')"), "key timer pause");
  // Ends this state's listeners, which are reached through objects shared by the whole process.
  engine::LuaEngine::getInstance()->reload();
}
