// The navigation script functions over a real script state: argument
// conversions, handle checks and the listener call by handler id.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "engine/script/LuaEngine.h"
#include "src/ai/AISystem.h"
#include "src/ai/ScriptBind_AI.h"
#include "src/script/LuaFun.h"

namespace {

// Runs Lua chunks against a freshly reloaded script state and checks the outcome twice over,
// through values read back from Lua and through the AISystem the fixture owns. SetUp hangs that
// system and state on static pointers before the first chunk runs, so each test begins with a
// started grid and no actors. Run executes a chunk, Eval turns an expression into text, and Global
// fetches the actor behind a script handle, which lets a test change a route in C++ and watch the
// script see it.
class AIScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::LuaEngine::getInstance()->reload();
    // Stack and state are fetched after the reload, so the pointers belong to the state the chunks
    // run in.
    stack = engine::LuaEngine::getInstance()->getLuaStack();
    L = stack->getLuaState();
    CLuaFun::s_luaState = L;
    AISystem::ms_pInstance = &sys;
    sys.SetPathListener(ScriptBind_AI::PathListener());
    ScriptBind_AI::Create();
    // With tiles of 10, an extent of 190 gives 190 / 10 + 1 = 20 columns.
    Run("AI_Init_Env(10, 5, 3) AI_Sys_Start(0, 0, 190, 190)");
  }
  void TearDown() override {
    // sys dies with the fixture, so the static pointer is cleared first and cannot dangle into the
    // next test.
    AISystem::ms_pInstance = nullptr;
    CLuaFun::s_luaState = nullptr;
  }
  // A failed ASSERT leaves only this helper; the calling test carries on after it.
  void Run(const std::string& code) { ASSERT_EQ(stack->executeString(code), 0) << code; }
  // tostring raises an error when it gets no argument, so calls that may return no values are
  // wrapped in select('#', ...) or a table by the caller.
  std::string Eval(const std::string& expression) {
    Run("result = tostring(" + expression + ")");
    lua_getglobal(L, "result");
    std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
  }
  AIActor* Global(const char* name) {
    lua_getglobal(L, name);
    auto* actor = static_cast<AIActor*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return actor;
  }

  AISystem sys;
  engine::LuaStack* stack = nullptr;
  lua_State* L = nullptr;
};

TEST_F(AIScriptTest, EnvironmentAndActorCreation) {
  EXPECT_EQ(GridTileSize, 10);
  EXPECT_EQ(sys.GetDebugFlags(), 5);
  EXPECT_EQ(sys.GetSearchesPerUpdate(), 3);
  EXPECT_EQ(sys.GetColumns(), 20);
  Run("AI_Init_Env(0, 0, 2)");
  EXPECT_EQ(GridTileSize, 10) << "a tile size below 1 is ignored";

  Run("a = AI_Create_Actor(25.9, 30, 2.7, 8, 1, 4)");
  AIActor* a = Global("a");
  ASSERT_TRUE(sys.HasActor(a));
  EXPECT_EQ(a->GetWidth(), 25);
  EXPECT_EQ(a->GetHeight(), 30);
  EXPECT_EQ(a->GetMovementClass(), 2);
  EXPECT_EQ(a->GetFacing(), 8) << "stored unchanged";
  EXPECT_EQ(a->GetReportMode(), 1);
  EXPECT_EQ(a->GetKind(), 4);
}

TEST_F(AIScriptTest, UpdateInfoQuantisesTheFacingAndTruncatesThePosition) {
  Run("a = AI_Create_Actor(10, 10, 1, 0, 0, 0) AI_Actor_UpdateInfo(a, 7, 100.9, 50.2)");
  AIActor* a = Global("a");
  EXPECT_EQ(a->GetFacing(), 6);
  EXPECT_EQ(a->GetFacingAngle(), 90);
  EXPECT_EQ(a->GetX(), 100);
  EXPECT_EQ(a->GetY(), 50);
  // -3.7 becomes -3, so the cut is towards zero and not down to -4.
  Run("AI_Actor_UpdateInfo(a, 22, -3.7)");
  EXPECT_EQ(a->GetFacing(), 21);
  EXPECT_EQ(a->GetX(), -3);
  EXPECT_EQ(a->GetY(), 0) << "a missing number reads as 0";
}

TEST_F(AIScriptTest, WaypointsAreReadAndConsumedFromTheNextStep) {
  Run("a = AI_Create_Actor(10, 10, 2, 0, 0, 0)");
  EXPECT_EQ(Eval("select('#', AI_Path_GetNextWayPoint(a))"), "0") << "no values for an empty route";
  EXPECT_EQ(Eval("AI_Path_PopNextWayPoint(a)"), "true") << "an empty route stays empty";
  // Routes are stored goal first: the next step is the back element, here (1, 1), and popping
  // works from that end.
  Global("a")->Waypoints() = {{4, 2}, {2, 2}, {1, 1}};
  EXPECT_EQ(Eval("table.concat({AI_Path_GetNextWayPoint(a)}, ',')"), "1,1");
  EXPECT_EQ(Eval("AI_Path_IsEmpty(a)"), "false");
  EXPECT_EQ(Eval("AI_Path_PopNextWayPoint(a)"), "false");
  EXPECT_EQ(Eval("AI_Path_PopNextWayPoint(a)"), "false");
  // The result tells whether the route is empty after the pop, so three points give false, false,
  // true.
  EXPECT_EQ(Eval("AI_Path_PopNextWayPoint(a)"), "true");
  EXPECT_EQ(Eval("AI_Path_IsEmpty(a)"), "true");
  Global("a")->Waypoints() = {{4, 2}};
  Run("AI_Path_Clear(a)");
  EXPECT_TRUE(Global("a")->Waypoints().empty());
}

TEST_F(AIScriptTest, RequestsCallTheListenerWithTheResult) {
  Run("a = AI_Create_Actor(10, 10, 2, 0, 0, 0) calls = {} "
      "AI_Register_PathListener(a, function(found) calls[#calls + 1] = tostring(found) end) "
      "AI_Actor_UpdateInfo(a, 0, 5, 5) AI_Actor_FindPath(a, 55.5, 5, false) AI_Actor_FindPath(a, 35, 5, 1)");
  AIActor* a = Global("a");
  EXPECT_EQ(a->GetTargetX(), 35);
  EXPECT_TRUE(a->UsesClearanceWindow()) << "any value but nil and false is true";
  EXPECT_EQ(sys.QueuedRequests(), 2u);
  // Disabling leaves both entries in the queue; the update is what discards them, without telling
  // the listener.
  Run("AI_PathOp_SetEnable(a, false) AI_Sys_Update(0.03)");
  EXPECT_EQ(Eval("#calls"), "0") << "disabled requests are dropped";
  // A new request enables the actor again, so no AI_PathOp_SetEnable(a, true) is needed.
  Run("AI_Actor_FindPath(a, 35, 5) AI_Sys_Update(0.03)");
  EXPECT_EQ(Eval("table.concat(calls, ',')"), "true");
  EXPECT_EQ(Eval("table.concat({AI_Path_GetNextWayPoint(a)}, ',')"), "1,0");
  Run("AI_Register_PathListener(a, 'not a function') AI_Actor_FindPath(a, 35, 5) AI_Sys_Update(0)");
  EXPECT_EQ(Eval("#calls"), "1") << "the listener was removed";
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(AIScriptTest, ListenerMayStopTheSystem) {
  // Both requests fit into one update, so n would reach 11 if the update went on after the stop.
  Run("a = AI_Create_Actor(10, 10, 2, 0, 0, 0) b = AI_Create_Actor(10, 10, 2, 0, 0, 0) n = 0 "
      "AI_Register_PathListener(a, function() n = n + 1 AI_Sys_Stop() end) "
      "AI_Register_PathListener(b, function() n = n + 10 end) "
      "AI_Actor_FindPath(a, 50, 50) AI_Actor_FindPath(b, 50, 50) AI_Sys_Update(0)");
  EXPECT_EQ(Eval("n"), "1");
  EXPECT_FALSE(sys.IsStarted());
  EXPECT_EQ(Eval("AI_Path_IsEmpty(b)"), "true") << "b was destroyed with the rest";
}

TEST_F(AIScriptTest, AnythingButALiveActorCountsAsNil) {
  // The second destroy gets a handle whose actor is already gone and must do nothing.
  Run("gone = AI_Create_Actor(10, 10, 1, 0, 1, 0) AI_Destory_Actor(gone) AI_Destory_Actor(gone)");
  for (const char* handle : {"nil", "gone", "{}", "12", "'text'", "Scene:create()", "io.stdout"}) {
    const std::string h = handle;
    SCOPED_TRACE(h);
    EXPECT_EQ(Eval("AI_Path_IsEmpty(" + h + ")"), "true");
    EXPECT_EQ(Eval("select('#', AI_Path_GetNextWayPoint(" + h + "))"), "0");
    EXPECT_EQ(Eval("AI_Path_PopNextWayPoint(" + h + ")"), "true");
    EXPECT_EQ(Eval("AI_Path_CheckValidate(" + h + ")"), "false");
    EXPECT_EQ(Eval("AI_Actor_GetMinCollectionId(" + h + ")"), "-1");
    // These calls return nothing to compare; Run fails if one of them raises a script error.
    Run("AI_Actor_FindPath(" + h + ", 1, 1) AI_Actor_UpdateInfo(" + h + ", 3, 1, 1) AI_Actor_SetActive(" + h +
        ") AI_SetActorId(" + h + ", 3) AI_Path_Clear(" + h + ") AI_PathOp_SetEnable(" + h +
        ", true) AI_Register_PathListener(" + h + ", print) AI_Destory_Actor(" + h + ")");
  }
  EXPECT_EQ(sys.QueuedRequests(), 0u);
  EXPECT_TRUE(sys.Actors().empty());
}

TEST_F(AIScriptTest, GridFunctionsReachTheSystem) {
  // From x 20 a width of 20 covers columns 2 and 3; an uncut 20.9 would reach 40.9 and so column
  // 4.
  Run("AI_AddStaticObstacl(20, 30, 20.9, 10) AI_Gen_Clearence()");
  EXPECT_TRUE(sys.GetGridTile(2, 3).m_static);
  EXPECT_TRUE(sys.GetGridTile(3, 3).m_static);
  EXPECT_FALSE(sys.GetGridTile(4, 3).m_static) << "the width is truncated to 20";
  EXPECT_TRUE(sys.HasClearanceMapForGrid());
  // Positions (55, 55) and (51, 59) both fall on tile (5, 5), so a reports the id of b, which was
  // created later.
  Run("a = AI_Create_Actor(10, 10, 1, 0, 1, 0) b = AI_Create_Actor(10, 10, 1, 0, 1, 0) "
      "AI_SetActorId(a, 7) AI_SetActorId(b, 8) AI_Actor_UpdateInfo(a, 0, 55, 55) AI_Actor_UpdateInfo(b, 0, 51, 59) "
      "AI_Sys_UpdateObstacle()");
  EXPECT_EQ(Eval("AI_Actor_GetMinCollectionId(a)"), "8");
  // Deactivating b shows in the query once the obstacles are updated again.
  Run("AI_Actor_SetActive(b, false) AI_Sys_UpdateObstacle()");
  EXPECT_EQ(Eval("AI_Actor_GetMinCollectionId(a)"), "-1");
  Run("s = Scene:create() AI_Enter_Scene(s)");
  EXPECT_NE(sys.GetScene(), nullptr);
  Run("AI_Enter_Scene({})");
  EXPECT_EQ(sys.GetScene(), nullptr) << "not a scene";
  Run("AI_Sys_Stop() AI_Sys_Update(0) AI_Sys_UpdateObstacle() AI_Gen_Clearence() AI_AddStaticObstacl(0, 0, 5, 5)");
  EXPECT_FALSE(sys.IsStarted());
}

}  // namespace
