// Calls of named script functions from native code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "engine/scene/Director.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"
#include "src/script/LuaFun.h"

namespace {

// Calls script functions by name through CLuaFun and checks the arguments they get, the results
// that come back and the errors reported. The fixture gives each test a new Lua state, makes it
// the one CLuaFun uses, and installs a callback that appends to this list. A ParamData ties a
// native variable to a type name and, for results, a capacity in bytes; a CParamGroup holds them
// in argument or result order. The last test works in the engine's own state, where a failing
// function also reaches the error listener.
std::vector<std::pair<std::string, std::string>> g_reports;

// Both texts are copied into strings, so a report stays readable after the caller's buffer is
// gone.
void recordError(const char* name, const char* message) { g_reports.emplace_back(name, message); }

class LuaFunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    // Adds the tolua table to the state, which the object test needs for tolua.type.
    tolua_open(L);
    CLuaFun::s_luaState = L;
    CLuaFun::sm_catchErrorFunc = recordError;
    g_reports.clear();
  }
  void TearDown() override {
    // The static pointer is cleared before the state is closed, so no later call can reach a
    // closed state through it.
    CLuaFun::s_luaState = nullptr;
    lua_close(L);
  }
  CLuaFun::CParamGroup noParams;
  // A failed ASSERT here leaves only this helper; the calling test goes on.
  void run(const char* code) { ASSERT_EQ(luaL_dostring(L, code), 0) << lua_tostring(L, -1); }
  std::string global(const char* name) {
    lua_getglobal(L, name);
    // The text has to be copied before the pop, because Lua may free a string once it is off the
    // stack.
    std::string value = luaL_tolstring_or(name);
    lua_pop(L, 1);
    return value;
  }
  // Reads the value on top of the stack. Nil and booleans are handled first because lua_tostring
  // returns null for them, and a std::string must not be built from null. Use it for nil,
  // booleans, numbers and strings only.
  std::string luaL_tolstring_or(const char*) {
    if (lua_isnil(L, -1)) return "nil";
    if (lua_isboolean(L, -1)) return lua_toboolean(L, -1) ? "true" : "false";
    return lua_tostring(L, -1);
  }
  lua_State* L = nullptr;
};

// Having no state is silent, unlike a missing function, which is reported. The fixture's L still
// holds the state, so TearDown closes it as usual.
TEST_F(LuaFunTest, NoStateMeansFalseForEveryForm) {
  CLuaFun::s_luaState = nullptr;
  CLuaFun::CParamGroup none;
  EXPECT_FALSE(CLuaFun::CallFileFn("f"));
  EXPECT_FALSE(CLuaFun::CallFileFn("f", &none));
  EXPECT_FALSE(CLuaFun::CallFileFn("f", &none, &none));
  EXPECT_FALSE(CLuaFun::CallFileFn("m", "f"));
  EXPECT_FALSE(CLuaFun::CallFileFn("m", "f", &none));
  EXPECT_FALSE(CLuaFun::CallFileFn("m", "f", &none, &none));
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(LuaFunTest, MissingFunctionReportsTheExactText) {
  EXPECT_FALSE(CLuaFun::CallFileFn("OnBegin"));
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, "OnBegin");
  EXPECT_EQ(g_reports[0].second, "[CLuaFn::CallFileFn]call function(OnBegin) error(attempt to call a nil value)./n");
  // A failed call has to leave the stack as it found it, or each failure would make it grow.
  EXPECT_EQ(lua_gettop(L), 0);
}

// The 600 characters plus the leading text exceed 512 bytes, which leaves 511 characters and the
// terminating NUL. Level 0 in error() keeps Lua from putting a source position before the x's.
TEST_F(LuaFunTest, RuntimeErrorIsReportedAndCutAt512Bytes) {
  run("function boom() error(string.rep('x', 600), 0) end");
  EXPECT_FALSE(CLuaFun::CallFileFn("boom"));
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].second.size(), 511u);
  EXPECT_EQ(g_reports[0].second.rfind("[CLuaFn::CallFileFn]call function(boom) error(xxx", 0), 0u);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaFunTest, ParametersArriveTyped) {
  run("function take(s, i, b, f) got = string.format('%s|%s|%s|%s', s, tostring(i), tostring(b), tostring(f)) end");
  char text[] = "hi";
  int number = -5;
  // A "bool" is read from one byte and any value but 0 counts as true, so 2 arrives as true.
  unsigned char two = 2, zero = 0;
  CLuaFun::ParamData s(text, "string"), i(&number, "int"), b(&two, "bool"), f(&zero, "bool");
  CLuaFun::CParamGroup params;
  params.Add(&s);
  params.Add(&i);
  params.Add(&b);
  params.Add(&f);
  EXPECT_TRUE(CLuaFun::CallFileFn("take", &params));
  EXPECT_EQ(global("got"), "hi|-5|true|false");
}

// select('#', ...) counts nils as well, so n = 1 shows that a null item pushes no value at all and
// the arguments after it move up one place.
TEST_F(LuaFunTest, AbsentItemsPushNothing) {
  run("function count(...) n = select('#', ...) end");
  int number = 1;
  CLuaFun::ParamData i(&number, "int");
  CLuaFun::CParamGroup params;
  params.Add(nullptr);
  params.Add(&i);
  EXPECT_TRUE(CLuaFun::CallFileFn("count", &params));
  EXPECT_EQ(global("n"), "1");
}

// Each result is converted by the type its receiver names. A text that does not fit is not cut but
// leaves the buffer alone, and numbers are cut towards zero, so -3.9 becomes -3 and not -4. A
// result that cannot be received does not make the call fail.
TEST_F(LuaFunTest, ResultsAreReceivedByKindAndCapacity) {
  run("function give() return 'abcdefghij', -3.9, true, 'short', 42, {} end");
  char longText[8];
  // The filler tells untouched bytes from written ones. It has no NUL, so the check below builds
  // its string with a length.
  std::memset(longText, 'z', sizeof longText);
  int truncated = 0;
  unsigned char flag = 0;
  char shortText[16];
  std::memset(shortText, 'z', sizeof shortText);
  int asText = 7;  // a number where a string is expected converts; a string where an int is: unchanged
  int fromTable = 9;
  CLuaFun::ParamData r1(longText, "string", 8), r2(&truncated, "int", 4), r3(&flag, "bool", 1),
      r4(shortText, "string", 16), r5(&asText, "int", 4), r6(&fromTable, "int", 4);
  CLuaFun::CParamGroup results;
  for (auto* r : {&r1, &r2, &r3, &r4, &r5, &r6}) results.Add(r);
  EXPECT_TRUE(CLuaFun::CallFileFn("give", &noParams, &results));
  EXPECT_EQ(std::string(longText, 8), "zzzzzzzz") << "a 10-byte text does not fit into 8";
  EXPECT_EQ(truncated, -3);
  EXPECT_EQ(flag, 1);
  EXPECT_STREQ(shortText, "short");
  // "short" takes indexes 0 to 4 and its NUL index 5, so a zero at 6 can only come from clearing
  // the buffer beyond the text.
  EXPECT_EQ(shortText[6], 0) << "the receiver zeroes its buffer";
  EXPECT_EQ(asText, 42);
  EXPECT_EQ(fromTable, 9) << "a table is no int";
  EXPECT_EQ(lua_gettop(L), 0);
}

// An int needs 4 bytes and a bool 1; with 3 and 0 nothing is written, yet the call itself still
// succeeds.
TEST_F(LuaFunTest, SmallCapacitiesLeaveItemsUnchanged) {
  run("function give() return 5, true end");
  int number = 1;
  unsigned char flag = 0;
  CLuaFun::ParamData r1(&number, "int", 3), r2(&flag, "bool", 0);
  CLuaFun::CParamGroup results;
  results.Add(&r1);
  results.Add(&r2);
  EXPECT_TRUE(CLuaFun::CallFileFn("give", &noParams, &results));
  EXPECT_EQ(number, 1);
  EXPECT_EQ(flag, 0);
}

// Converting a double outside the int range is undefined in C++, so such values are clamped to the
// nearest limit, and 0/0, which is NaN in Lua, becomes 0.
TEST_F(LuaFunTest, NumberTruncationStaysDefinedForHugeValues) {
  run("function give() return 1e300, -1e300, 0/0 end");
  int a = 1, b = 1, c = 1;
  CLuaFun::ParamData r1(&a, "int", 4), r2(&b, "int", 4), r3(&c, "int", 4);
  CLuaFun::CParamGroup results;
  results.Add(&r1);
  results.Add(&r2);
  results.Add(&r3);
  EXPECT_TRUE(CLuaFun::CallFileFn("give", &noParams, &results));
  EXPECT_EQ(a, INT32_MAX);
  EXPECT_EQ(b, INT32_MIN);
  EXPECT_EQ(c, 0);
}

TEST_F(LuaFunTest, ModuleForms) {
  run("ui = {} function ui.ShowBeginUpdate(a) shown = a end notATable = 5");
  int value = 12;
  CLuaFun::ParamData p(&value, "int");
  CLuaFun::CParamGroup params;
  params.Add(&p);
  EXPECT_TRUE(CLuaFun::CallFileFn("ui", "ShowBeginUpdate", &params));
  EXPECT_EQ(global("shown"), "12");

  EXPECT_FALSE(CLuaFun::CallFileFn("ui", "Missing"));
  EXPECT_FALSE(CLuaFun::CallFileFn("nobody", "ShowBeginUpdate"));
  // Indexing the number 5 raises a Lua error, so the kind of value has to be dealt with before the
  // lookup; the call returns false and reports.
  EXPECT_FALSE(CLuaFun::CallFileFn("notATable", "ShowBeginUpdate"));
  ASSERT_EQ(g_reports.size(), 3u);
  for (auto& report : g_reports) EXPECT_NE(report.first, "");
  EXPECT_EQ(g_reports[0].first, "Missing");
  // The report carries the function's name even when it is the module that is missing.
  EXPECT_EQ(g_reports[1].first, "ShowBeginUpdate");
  EXPECT_EQ(lua_gettop(L), 0);
}

struct Pair {
  int a;
  int b;
};

TEST_F(LuaFunTest, ObjectParametersAndResults) {
  // The type has to be registered before an object is pushed under its name, since tolua.type
  // reads the name from the metatable made here.
  tolua_usertype(L, "Pair");
  tolua_module(L, nullptr, 0);
  tolua_beginmodule(L, nullptr);
  tolua_cclass(L, "Pair", "Pair", "", nullptr);
  tolua_endmodule(L);
  run("function echo(p) seen = tolua.type(p) return p, 'not an object' end");
  Pair in{3, 4}, out{0, 0}, untouched{7, 7};
  CLuaFun::ParamData p(&in, "Pair");
  CLuaFun::ParamData r1(&out, "Pair", sizeof(Pair)), r2(&untouched, "Pair", sizeof(Pair));
  CLuaFun::CParamGroup params, results;
  params.Add(&p);
  results.Add(&r1);
  results.Add(&r2);
  EXPECT_TRUE(CLuaFun::CallFileFn("echo", &params, &results));
  EXPECT_EQ(global("seen"), "Pair");
  EXPECT_EQ(out.a, 3);
  EXPECT_EQ(out.b, 4);
  // The script returns a string for this item, so the receiver keeps its old value.
  EXPECT_EQ(untouched.a, 7);
}

// Behind the host's error screen the game is called by name no more (the
// update run's and the list views' calls); a reset resumes.
TEST_F(LuaFunTest, APausedDirectorCallsNothingByName) {
  run("calls = 0 function count() calls = calls + 1 end");
  engine::Director* director = engine::Director::getInstance();
  director->pause();
  EXPECT_FALSE(CLuaFun::CallFileFn("count"));
  // The reset is only requested here and is carried out by the next mainLoop. It also leaves the
  // shared director running for later tests.
  director->requestReset();
  director->mainLoop(0);
  EXPECT_TRUE(CLuaFun::CallFileFn("count"));
  EXPECT_EQ(global("calls"), "1");
}

}  // namespace

// In the engine's own state a function that fails is also a script error
// the developer sees (the log and the error listener); a missing one is not.
TEST(LuaFunEngineStateTest, FailingFunctionsReachTheEngineErrorReportMissingOnesDoNot) {
  std::vector<std::string> heard;
  engine::LuaStack::setErrorListener([&](const engine::ScriptError& e) { heard.push_back(e.message); });
  engine::LuaEngine::getInstance()->reload();
  engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
  // Fetched after the reload, so that the pointer belongs to the state now in use.
  CLuaFun::s_luaState = stack->getLuaState();
  CLuaFun::sm_catchErrorFunc = recordError;
  ASSERT_EQ(stack->executeString("function OnBegin() error('no scene', 0) end"), 0);
  EXPECT_FALSE(CLuaFun::CallFileFn("OnBegin"));
  EXPECT_FALSE(CLuaFun::CallFileFn("Missing"));
  EXPECT_FALSE(CLuaFun::CallFileFn("NoModule", "f"));
  // Just one message is expected: the function's name, a colon and the error text. The missing
  // function and the missing module add none.
  EXPECT_EQ(heard, std::vector<std::string>{"OnBegin: no scene"});
  // The engine owns this state, so only the pointer is cleared and nothing is closed.
  CLuaFun::s_luaState = nullptr;
  // The listener refers to the local vector, so it has to be removed before the test returns.
  engine::LuaStack::setErrorListener(nullptr);
}
