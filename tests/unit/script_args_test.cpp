// The binding toolkit: the stack guard of registration, the typed checks and
// their messages, references taken from coroutines, owned values.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <lua.hpp>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptArgs.h"

namespace {

// Drives the binding toolkit through a real Lua state. Small native functions with known stack
// behaviour are registered as the global f. Scripts then call them or the engine's own bindings,
// and the tests compare the error text, the result and the stack height. The fixture's run and
// eval carry the traffic: run executes a chunk, eval reads a value back as text. The stack fault
// counter is shared and keeps growing, so tests compare its change and not its value. Engine and
// state are set up and destroyed around each test.
int pushesOnePromisesOne(lua_State* L) {
  lua_pushnumber(L, 1);
  return 1;
}
int pushesTwoPromisesOne(lua_State* L) {
  lua_pushnumber(L, 1);
  lua_pushnumber(L, 2);
  return 1;
}
int pushesNonePromisesThree(lua_State*) { return 3; }
int raisesScriptError(lua_State* L) { return luaL_error(L, "refused"); }
int throwsException(lua_State*) { throw std::runtime_error("native failure"); }
int raisesTypedCheck(lua_State* L) {
  script_args::checkObject<engine::Node>(L, 1, "Node");
  return 0;
}

class ScriptArgsTest : public ::testing::Test {
 protected:
  // The pointers are fetched after reload() and are borrowed from the engine, so they are of no
  // use once TearDown has destroyed it.
  void SetUp() override {
    engine::LuaEngine::getInstance()->reload();
    stack = engine::LuaEngine::getInstance()->getLuaStack();
    L = stack->getLuaState();
  }
  // The state is closed, so the values it owns are collected: LuaJIT's own
  // heap is out of the leak checker's sight, and what only it points to
  // would count as leaked.
  void TearDown() override {
    engine::LuaEngine::destroyInstance();
    engine::AutoreleasePool::getInstance()->clear();
  }
  // Runs `code`; the text of its error, or "" when it ran.
  std::string run(const std::string& code) {
    // A failed load and a failed call both leave one message on the stack, and a successful call
    // leaves nothing because zero results are requested. The single pop therefore restores the
    // height on either path.
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string message = lua_tostring(L, -1);
      lua_pop(L, 1);
      return message;
    }
    return "";
  }
  // run drops the results of a chunk, so the value travels through the script global "result",
  // which each call overwrites. The text is copied before the pop because Lua may free the string
  // once it is off the stack.
  std::string eval(const std::string& expression) {
    EXPECT_EQ(run("result = tostring(" + expression + ")"), "");
    lua_getglobal(L, "result");
    std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
  }

  engine::LuaStack* stack = nullptr;
  lua_State* L = nullptr;
};

TEST_F(ScriptArgsTest, RegistrationGuardReportsFunctionsThatBreakTheirPromise) {
  struct Case {
    const char* name;
    script_args::GuardedFunction function;
    // Must leave its outcome in the global r. Rows that raise wrap f in pcall, so the error
    // becomes a value and run still reports success.
    const char* call;
    unsigned faults;      // stack faults the call adds
    const char* outcome;  // the call's error, or its results joined by ","
  };
  // Lua takes results from the top of the stack. With the argument 9 below, leavesExtra ends as 9,
  // 1, 2 and promises one, so the caller gets 2 and the 1 counts as a fault. A native exception
  // ends as a call without results, not as a Lua error. In typedCheck the function shows as '?'
  // because pcall called it, which gives Lua no name for it.
  const Case cases[] = {
      {"keeps", script_args::guarded<pushesOnePromisesOne>, "a, b = f(9) r = tostring(a)..','..tostring(b)", 0,
       "1,nil"},
      {"leavesExtra", script_args::guarded<pushesTwoPromisesOne>, "a, b = f(9) r = tostring(a)..','..tostring(b)", 1,
       "2,nil"},
      // Three promised but only the argument is there: Lua takes no more
      // than the stack holds.
      {"overPromises", script_args::guarded<pushesNonePromisesThree>, "r = select('#', f(9))", 1, "1"},
      {"raises", script_args::guarded<raisesScriptError>, "r = select(2, pcall(f, 9))", 0, "refused"},
      {"throws", script_args::guarded<throwsException>, "r = select('#', f(9))", 0, "0"},
      {"typedCheck", script_args::guarded<raisesTypedCheck>, "r = select(2, pcall(f, 9))", 0,
       "bad argument #1 to '?' (Node expected, got number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script_args::registerGlobals(L, {{"f", c.function}});
    // Read after registration, so that only the call itself can add to the difference.
    const unsigned before = script_args::StackGuard::faultCount();
    ASSERT_EQ(run(c.call), "");
    EXPECT_EQ(script_args::StackGuard::faultCount() - before, c.faults);
    EXPECT_EQ(eval("r"), c.outcome);
    EXPECT_EQ(lua_gettop(L), 0);
  }
}

TEST_F(ScriptArgsTest, ScopedGuardChecksTheDeclaredChange) {
  const unsigned before = script_args::StackGuard::faultCount();
  {
    // The last argument is the net change allowed by the end of the scope. The braces matter: the
    // check happens when the guard is destroyed.
    script_args::StackGuard guard(L, "pushes one", 1);
    lua_pushnil(L);
  }
  EXPECT_EQ(script_args::StackGuard::faultCount(), before);
  {
    script_args::StackGuard guard(L, "forgets to pop", 0);
    lua_pushnil(L);
  }
  EXPECT_EQ(script_args::StackGuard::faultCount(), before + 1);
  // Both nils, the declared one and the forgotten one, are still there.
  lua_settop(L, 0);
}

TEST_F(ScriptArgsTest, TypedChecksNameTheArgumentAsTheScriptCountsIt) {
  ASSERT_EQ(run("node = Node:create() dead = Node:create() p = Point:new(1, 2)"), "");
  lua_getglobal(L, "node");
  engine::RefPtr<engine::Node> kept(script_args::object<engine::Node>(L, -1));
  lua_pop(L, 1);
  engine::Director::getInstance()->mainLoop(0.016f);  // the pool drains: only `dead` dies
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      {"node:addChild(nil)", "bad argument #1 to 'addChild' (Node expected, got nil)"},
      {"node:addChild(p)", "bad argument #1 to 'addChild' (live Node expected, got Point)"},
      // A released object gets the rule that released it; a live one of the
      // wrong class or a value does not.
      {"node:addChild(dead)",
       "bad argument #1 to 'addChild' (live Node expected, got Node (objects are released at the end of the frame "
       "that made them unless the scene holds them; add it to the scene or retain it))"},
      {"dead:getTag()", "calling 'getTag' on bad self (live Node expected, got Node (objects are released"},
      {"Sprite.setFlipX(node, true)", "bad argument #1 to 'setFlipX' (live Sprite expected, got Node)"},
      {"node:setTag('x')", "bad argument #1 to 'setTag' (number expected, got string)"},
      {"Director.getRunningScene(newproxy(true))",
       "bad argument #1 to 'getRunningScene' (Director expected, got userdata)"},
      {"rawget(Point, '.get').x(node)", "Point expected, got Node"},
      {"rawget(Rect, '.set').x(p, 1)", "Rect expected, got Point"},
  };
  for (const auto& c : cases) {
    const std::string error = run(c.code);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.code << " gave: " << error;
  }
}

TEST_F(ScriptArgsTest, FunctionReferencesComeFromTheCallingCoroutine) {
  ASSERT_EQ(run("co = coroutine.create(function(f) id = engine.scheduleScript(f, 0) coroutine.yield() end) "
                "coroutine.resume(co, function() ran = true end)"),
            "");
  lua_getglobal(L, "id");
  ASSERT_TRUE(lua_isnumber(L, -1));
  lua_pop(L, 1);
  engine::Director::getInstance()->getScheduler()->update(0.1f);
  EXPECT_EQ(eval("ran"), "true");
  ASSERT_EQ(run("engine.unscheduleScript(id)"), "");
}

TEST_F(ScriptArgsTest, SaturationTable) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr float finf = std::numeric_limits<float>::infinity();
  const struct {
    double in;
    int32_t i32;
    uint8_t u8;
    unsigned u32;
    float f;
  } cases[] = {
      {std::nan(""), 0, 0, 0, std::nanf("")},
      {inf, INT32_MAX, 255, UINT32_MAX, finf},
      {-inf, INT32_MIN, 0, 0, -finf},
      {-0.0, 0, 0, 0, -0.f},
      {-2.9, -2, 0, 0, -2.9f},
      {300.7, 300, 255, 300, 300.7f},
      {255.0, 255, 255, 255, 255.f},
      {2147483647.0, INT32_MAX, 255, 2147483647u, 2147483647.f},
      {2147483648.0, INT32_MAX, 255, 2147483648u, 2147483648.f},
      {-2147483648.0, INT32_MIN, 0, 0, -2147483648.f},
      {-2147483649.0, INT32_MIN, 0, 0, -2147483649.f},
      {4294967295.0, INT32_MAX, 255, UINT32_MAX, 4294967295.f},
      {4294967296.0, INT32_MAX, 255, UINT32_MAX, 4294967296.f},
      {1e30, INT32_MAX, 255, UINT32_MAX, 1e30f},
      {-1e30, INT32_MIN, 0, 0, -1e30f},
      // The float bounds: the largest float, a value that still rounds to
      // it, the first that rounds up, and far past it.
      {FLT_MAX, INT32_MAX, 255, UINT32_MAX, FLT_MAX},
      {FLT_MAX + 0x1p102, INT32_MAX, 255, UINT32_MAX, FLT_MAX},
      {-(FLT_MAX + 0x1p102), INT32_MIN, 0, 0, -FLT_MAX},
      {FLT_MAX + 0x1p103, INT32_MAX, 255, UINT32_MAX, finf},
      {1e300, INT32_MAX, 255, UINT32_MAX, finf},
      {-1e300, INT32_MIN, 0, 0, -finf},
  };
  auto same = [](float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(script_args::truncateToInt32(c.in), c.i32);
    EXPECT_EQ(script_args::saturate<uint8_t>(c.in), c.u8);
    EXPECT_EQ(script_args::saturate<unsigned>(c.in), c.u32);
    EXPECT_TRUE(same(script_args::saturateToFloat(c.in), c.f)) << script_args::saturateToFloat(c.in);
    // The float readers of script arguments convert the same way, points
    // given as numbers or as a table included.
    lua_pushnumber(L, c.in);
    EXPECT_TRUE(same(script_args::checkFloat(L, -1), c.f));
    EXPECT_TRUE(same(script_args::optFloat(L, -1), c.f));
    lua_pushnumber(L, c.in);
    EXPECT_TRUE(same(script_args::checkPoint(L, lua_gettop(L) - 1).y, c.f));
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, c.in);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, 0);
    lua_setfield(L, -2, "y");
    EXPECT_TRUE(same(script_args::checkPoint(L, lua_gettop(L)).x, c.f));
    lua_pop(L, 3);
  }
}

TEST_F(ScriptArgsTest, ScriptsCannotFreeOrOverwriteWhatTheyDoNotOwn) {
  ASSERT_EQ(run("node = Node:create() node:setTag(4) p = Point:new(1, 2) collect = rawget(Point, '.collector')"), "");
  lua_getglobal(L, "node");
  engine::RefPtr<engine::Node> kept(script_args::object<engine::Node>(L, -1));
  lua_pop(L, 1);
  // Each line runs on its own; none may free, write into or crash on the
  // node or the director, whether it raises an error or not.
  const char* attempts[] = {
      "assert(tolua.takeownership(node) == false)",
      "assert(tolua.takeownership(Director:getInstance()) == false)",
      "assert(tolua.takeownership(newproxy(true)) == false)",
      "collect(node)",
      "collect(Director:getInstance())",
      "collect(newproxy(true))",
      "tolua.cast(node, 'Point').x = 1e30",
      "tolua.cast(node, 'Rect').width = 1",
      "local q = tolua.cast(p, 'Rect') q.height = 1",
      "Director.getWinSize(node)",
      "Node.setTag(p, 1)",
  };
  for (const char* code : attempts) {
    run(code);
    // A full collection after each line makes finalizers run at once, before the next attempt
    // starts.
    lua_gc(L, LUA_GCCOLLECT, 0);
  }
  EXPECT_EQ(eval("node:getTag()"), "4");
  EXPECT_EQ(eval("p.x .. ',' .. p.y"), "1,2");
  // A value freed by a direct call of its collector is gone for good: no
  // second free at collection, no read after.
  ASSERT_EQ(run("collect(p) collect(p)"), "");
  EXPECT_NE(run("return p.x").find("Point expected"), std::string::npos);
  // Drops the last reference, so the collection below meets a value whose collector has already
  // been called by hand.
  ASSERT_EQ(run("p = nil"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
}

TEST_F(ScriptArgsTest, UnscheduledScriptFunctionsAreReleased) {
  // A table with weak keys does not keep f alive, and the local ends with the chunk. Whether the
  // entry survives a collection thus shows whether the scheduler still holds the function.
  ASSERT_EQ(run("weak = setmetatable({}, {__mode = 'k'}) "
                "local f = function() end weak[f] = true id = engine.scheduleScript(f, 1)"),
            "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(eval("next(weak) ~= nil"), "true") << "held while scheduled";
  ASSERT_EQ(run("engine.unscheduleScript(id)"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(eval("next(weak) == nil"), "true");
}

TEST_F(ScriptArgsTest, FloatArgumentsBeyondAFloatBecomeInfiniteWithTheirSign) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* argument;  // a Lua expression, or "" for none
    float expected;        // NaN: NaN
  } cases[] = {
      {"2.5", 2.5f}, {"-1e39", -inf}, {"1e39", inf}, {"1/0", inf}, {"'7'", 7.f}, {"", 0.f}, {"0/0", NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    lua_settop(L, 0);
    if (*c.argument) ASSERT_EQ(luaL_dostring(L, (std::string("return ") + c.argument).c_str()), 0);
    const float got = script_args::floatNumber(L, 1);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(got));
    else
      EXPECT_EQ(got, c.expected);
  }
  lua_settop(L, 0);
  EXPECT_EQ(script_args::floatNumber(L, 1, 1), 1.f) << "the default of a missing argument";
}

}  // namespace
