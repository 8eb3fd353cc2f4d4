// Actors and the navigation update: the request queue, served-per-update
// limits, dropped requests, simplification, the listener, destruction and
// Stop, facings, the collision query and the next-step check.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptCallback.h"
#include "src/ai/AISystem.h"

namespace {

using Route = std::vector<AIPoint>;

// The numbers are keyed by raw callback address, so every callback made here is also held in
// `kept`: a freed one could have its address reused, and a new listener would then overwrite the
// old number.
struct Recorder : AIPathListener {
  struct Call {
    int listener;
    bool found;
    bool operator==(const Call& o) const { return listener == o.listener && found == o.found; }
  };
  void OnPathSearched(const engine::ScriptCallback* listener, bool found) override {
    // A null listener is recorded as 0. `at` throws for a callback that did not come from
    // `function`, so a foreign pointer cannot pass for a known number.
    calls.push_back({listener ? numbers.at(listener) : 0, found});
    // Runs after the call is stored, so a hook can count itself in: `calls.size() == 1` means the
    // first search.
    if (then) then();
  }
  // A script function for each listener number, to tell the actors apart.
  std::shared_ptr<engine::ScriptCallback> function(int number) {
    if (number == 0) return nullptr;
    lua_State* L = engine::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    auto callback = engine::ScriptCallback::take(L, -1);
    // Drops the function pushed above, so the shared Lua stack does not grow with each listener.
    lua_pop(L, 1);
    numbers[callback.get()] = number;
    kept.push_back(callback);
    return callback;
  }
  std::map<const engine::ScriptCallback*, int> numbers;
  std::vector<std::shared_ptr<engine::ScriptCallback>> kept;
  std::vector<Call> calls;
  std::function<void()> then;
};

// Gives each test a started grid and a recorder already set as path listener. Tests only queue
// requests, call Update and read what was recorded.
class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A global that the tests' coordinates rely on: with 10, x 55 is tile 5.
    GridTileSize = 10;
    ASSERT_TRUE(sys.Start(0, 0, 190, 190));  // 20 × 20
    sys.SetPathListener(&recorder);
  }
  // A one-tile actor of class 2 on tile (c, r) whose listener id is `listener`.
  AIActor* Actor(int listener, int c = 0, int r = 0, int movementClass = 2) {
    AIActor* a = sys.AllocateActor(10, 10, 0);
    a->SetMovementClass(movementClass);
    a->SetListener(recorder.function(listener));
    // The middle of the tile, so truncation gives the same tile back: tile 3 becomes 35, and 35 /
    // 10 is 3.
    a->SetPositiion(float(c * 10 + 5), float(r * 10 + 5));
    return a;
  }
  std::vector<int> Listeners() const {
    std::vector<int> ids;
    for (const Recorder::Call& c : recorder.calls) ids.push_back(c.listener);
    return ids;
  }
  AISystem sys;
  Recorder recorder;
};

TEST_F(UpdateTest, AllocationGivesSerialsAndDefaults) {
  AIActor* a = sys.AllocateActor(25, 25, 6);
  AIActor* b = sys.AllocateActor(10, 10, 7);
  EXPECT_EQ(a->GetSerial(), 1);
  EXPECT_EQ(b->GetSerial(), 2);
  EXPECT_TRUE(a->IsActive());
  EXPECT_EQ(a->GetListener(), nullptr);
  EXPECT_EQ(a->GetX(), 0);
  EXPECT_EQ(a->GetHalfWidth(), 1);
  EXPECT_EQ(a->GetFacing(), 6);
  EXPECT_EQ(a->GetFacingAngle(), 90);
  EXPECT_EQ(b->GetFacing(), 7) << "allocation stores the facing unchanged";
  EXPECT_FALSE(a->IsRequestEnabled());
  EXPECT_TRUE(sys.HasActor(a));
  // Start resets the serial counter but keeps the actors. The next actor therefore gets serial 1,
  // which `a` still has: a serial identifies an actor only among those allocated on one grid.
  ASSERT_TRUE(sys.Start(0, 0, 50, 50));
  EXPECT_EQ(sys.AllocateActor(10, 10, 0)->GetSerial(), 1) << "a new grid counts again";
  EXPECT_TRUE(sys.HasActor(a)) << "actors outlive a new grid";
}

// Nothing sets a limit before the first update, so the default of three applies: five requests
// take two updates, and the third update finds an empty queue.
TEST_F(UpdateTest, ServesAtMostTheLimitPerUpdateInQueueOrder) {
  std::vector<AIActor*> actors;
  for (int i = 1; i <= 5; ++i) actors.push_back(Actor(i));
  for (AIActor* a : actors) sys.RequestPath(a, 55, 5, false);
  sys.Update(0.016f);
  EXPECT_EQ(Listeners(), (std::vector<int>{1, 2, 3}));
  sys.Update(0.016f);
  EXPECT_EQ(Listeners(), (std::vector<int>{1, 2, 3, 4, 5}));
  sys.Update(0.016f);
  EXPECT_EQ(recorder.calls.size(), 5u);
  for (const Recorder::Call& c : recorder.calls) EXPECT_TRUE(c.found);

  // With a limit of 0 the update serves nothing, and the request waits in the queue instead of
  // being dropped.
  sys.SetSearchesPerUpdate(0);
  sys.RequestPath(actors[0], 55, 5, false);
  sys.Update(0.016f);
  EXPECT_EQ(recorder.calls.size(), 5u);
  EXPECT_EQ(sys.QueuedRequests(), 1u);
}

// All five entries leave the queue in one update, though the limit is three, because the two
// dropped ones use up no search. If they counted, only listener 1 would be heard.
TEST_F(UpdateTest, DroppedRequestsDoNotCount) {
  AIActor* a = Actor(1);
  AIActor* inactive = Actor(2);
  AIActor* disabled = Actor(3);
  AIActor* c = Actor(4);
  AIActor* d = Actor(5);
  for (AIActor* x : {a, inactive, disabled, c, d}) sys.RequestPath(x, 55, 5, false);
  // Both switches are set after the requests, because requesting a path turns the request flag on;
  // clearing it earlier would be undone.
  inactive->SetActive(false);
  disabled->SetRequestEnabled(false);
  sys.Update(0);
  EXPECT_EQ(Listeners(), (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(sys.QueuedRequests(), 0u);
  EXPECT_TRUE(inactive->Waypoints().empty());
  EXPECT_TRUE(a->IsRequestEnabled()) << "the flag stays set after a search";
}

// The target lives in the actor and not in the queue entry. The second request replaces tile (19,
// 0) with (3, 0), yet both entries stay, so the same search runs and reports twice.
TEST_F(UpdateTest, TwoRequestsBeforeAnUpdateBothUseTheLatestTarget) {
  AIActor* a = Actor(7, 0, 0);
  sys.RequestPath(a, 190, 5, false);
  sys.RequestPath(a, 35, 5, false);
  sys.Update(0);
  EXPECT_EQ(Listeners(), (std::vector<int>{7, 7}));
  // Routes are stored goal first and leave out the start tile, so the last point is the next step
  // to take.
  EXPECT_EQ(a->Waypoints(), (Route{{3, 0}, {1, 0}}));
}

TEST_F(UpdateTest, SearchStartsFromThePositionAndGoalTruncates) {
  AIActor* a = Actor(1, 2, 3);
  a->SetPositiion(29.9f, 39.9f);  // tile (2, 3)
  sys.RequestPath(a, 79.99f, 39.0f, false);  // tile (7, 3)
  sys.Update(0);
  EXPECT_EQ(a->Waypoints(), (Route{{7, 3}, {3, 3}}));
  // Tiles 7, 6, 5, 4 and 3 of row 3; simplification removed the three between the ends from the
  // waypoints only.
  EXPECT_EQ(a->RawRoute().size(), 5u);
}

// A point goes when the step into it and the step out of it have the same direction. In the first
// case (3, 2) lies between two steps of (-1, 0) and is dropped, while (2, 2) stays because the
// next step is (-1, -1).
TEST_F(UpdateTest, SimplificationKeepsEndTurnsAndFirstStep) {
  struct Case {
    Route raw, simplified;
  } cases[] = {
      {{{4, 2}, {3, 2}, {2, 2}, {1, 1}}, {{4, 2}, {2, 2}, {1, 1}}},
      {{{5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}}, {{5, 0}, {1, 0}}},
      {{{3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}}, {{3, 2}, {3, 0}, {1, 0}}},
      {{{2, 0}, {1, 0}}, {{2, 0}, {1, 0}}},
      {{{6, 6}}, {{6, 6}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    AIActor a(1);
    a.Waypoints() = c.raw;
    a.SimplifyRoute();
    EXPECT_EQ(a.Waypoints(), c.simplified) << c.raw.size() << " points";
    // The test fills only Waypoints, so SimplifyRoute itself must save the full route before it
    // thins it out.
    EXPECT_EQ(a.RawRoute(), c.raw);
  }
}

TEST_F(UpdateTest, LShapedRouteKeepsItsCorner) {
  AIActor* a = Actor(1, 0, 0);
  sys.RequestPath(a, 55, 35, false);  // three diagonal and two straight steps
  sys.Update(0);
  const Route& raw = a->RawRoute();
  const Route& w = a->Waypoints();
  ASSERT_EQ(raw.size(), 5u);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w.front(), (AIPoint{5, 3}));
  EXPECT_EQ(w.back(), raw.back());
  // Two shortest routes with one turn exist: diagonals first turn at (3, 3), straight steps first
  // turn at (2, 0). Either is accepted, so the test does not depend on how the search breaks ties.
  EXPECT_TRUE(w[1] == (AIPoint{3, 3}) || w[1] == (AIPoint{2, 0})) << w[1].x << "," << w[1].y;
}

TEST_F(UpdateTest, NothingBeforeStartOrAfterStop) {
  AISystem idle;
  idle.SetPathListener(&recorder);
  AIActor* a = idle.AllocateActor(10, 10, 0);
  idle.RequestPath(a, 50, 50, false);
  idle.Update(0);
  EXPECT_TRUE(recorder.calls.empty());
  // Without a grid the request is kept and not dropped, and no listener is told that it failed.
  EXPECT_EQ(idle.QueuedRequests(), 1u);
  idle.UpdateAllObstacle();
  EXPECT_EQ(idle.GetMinCollectionId(*a), -1);
  EXPECT_FALSE(idle.CheckTileValidate(*a, 0, 0));

  Actor(1);
  sys.RequestPath(Actor(2), 55, 5, false);
  sys.Stop();
  EXPECT_FALSE(sys.IsStarted());
  EXPECT_TRUE(sys.Actors().empty());
  EXPECT_EQ(sys.QueuedRequests(), 0u) << "entries of destroyed actors are gone";
  EXPECT_EQ(sys.GetPathFinder(), nullptr);
  sys.Update(0);
  EXPECT_TRUE(recorder.calls.empty());
  // The system can be started again after Stop. The listener set in SetUp is still in place, but
  // actors have to be allocated anew, since Stop destroyed the old ones.
  ASSERT_TRUE(sys.Start(0, 0, 50, 50));
  sys.RequestPath(Actor(1, 1, 1, 1), 35, 15, false);
  sys.Update(0);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(sys.Actors().size(), 1u);
}

TEST_F(UpdateTest, DestroyedActorIsNeverTouched) {
  AIActor* keep = Actor(1, 4, 4, 1);
  AIActor* gone = Actor(2, 4, 4, 1);
  keep->SetReportMode(1);
  // Enters both actors in the occupant list of tile (4, 4), so that destroying one has to clear
  // the tile as well as the queue. No second obstacle update follows before the checks.
  sys.UpdateAllObstacle();
  sys.RequestPath(gone, 55, 5, false);
  sys.RequestPath(keep, 55, 5, false);
  // A second entry for the same actor: both have to go, which leaves the one of `keep`.
  sys.RequestPath(gone, 55, 5, false);
  sys.DestoryActor(gone);
  EXPECT_FALSE(sys.HasActor(gone));
  EXPECT_EQ(sys.QueuedRequests(), 1u);
  EXPECT_EQ(sys.GetGridTile(4, 4).m_class1Occupants, std::vector<AIActor*>{keep});
  EXPECT_EQ(sys.GetMinCollectionId(*keep), -1) << "alone on its tile now";
  sys.DestoryActor(gone);  // not in the set any more: nothing happens
  sys.Update(0);
  EXPECT_EQ(Listeners(), (std::vector<int>{1}));
}

// The first call destroys the actor being served and one still waiting, so the update may not use
// either afterwards. The request added for `c` is served in the same update, giving 1, 3, 3 and
// just reaching the limit of three.
TEST_F(UpdateTest, ListenerMayChangeTheSystem) {
  AIActor* a = Actor(1);
  AIActor* b = Actor(2);
  AIActor* c = Actor(3);
  for (AIActor* x : {a, b, c}) sys.RequestPath(x, 55, 5, false);
  recorder.then = [&] {
    if (recorder.calls.size() == 1) {
      sys.DestoryActor(a);
      sys.DestoryActor(b);
      sys.RequestPath(c, 15, 5, false);
    }
  };
  sys.Update(0);
  EXPECT_EQ(Listeners(), (std::vector<int>{1, 3, 3}));

  for (int i = 0; i < 3; ++i) sys.RequestPath(c, 55, 5, false);
  // Stop destroys `c` and clears the queue while two of its entries are waiting, so only one more
  // call is added to the three above.
  recorder.then = [&] { sys.Stop(); };
  sys.Update(0);
  EXPECT_EQ(recorder.calls.size(), 4u) << "a stop in the listener ends the update";
  EXPECT_FALSE(sys.IsStarted());
}

TEST_F(UpdateTest, ListenerIsToldEvenWithoutAScriptFunction) {
  sys.RequestPath(Actor(0), 55, 5, false);
  sys.Update(0);
  EXPECT_EQ(recorder.calls, (std::vector<Recorder::Call>{{0, true}}));
}

// Rounds 24 headings to the nearest multiple of 3: 2, 3 and 4 give 3, and 23 goes round to 0.
// Values outside 0 to 23 give 0 and are not wrapped; -7 wrapped would be 17 and give 18.
TEST(Facing, UnitDirQuantisesToEightFacings) {
  const int expected[24] = {0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15, 15, 15, 18, 18, 18, 21, 21, 21, 0};
  for (int n = 0; n < 24; ++n) EXPECT_EQ(AI_GetUnitDir(n), expected[n]) << n;
  EXPECT_EQ(AI_GetUnitDir(-7), 0);
  EXPECT_EQ(AI_GetUnitDir(1000), 0);
}

TEST(Facing, TurnSetsTheAngleOfKnownFacingsOnly) {
  struct Case {
    int facing;
    float angle;
  } cases[] = {{0, 0}, {12, 0}, {3, 45}, {15, 45}, {6, 90}, {18, 90}, {9, -45}, {21, -45}};
  for (const Case& c : cases) {
    AIActor a(1);
    // Starts from 90 degrees, so the cases expecting 0 show that the angle was set and not just
    // left at its default.
    a.SetTurn(6);
    a.SetTurn(c.facing);
    EXPECT_EQ(a.GetFacingAngle(), c.angle) << c.facing;
  }
  AIActor a(1);
  a.SetTurn(9);
  a.SetTurn(7);
  EXPECT_EQ(a.GetFacing(), 7);
  EXPECT_EQ(a.GetFacingAngle(), -45) << "other facings keep the angle";
}

class CollisionTest : public UpdateTest {
 protected:
  AIActor* Unit(int id, int movementClass, int c, int r, int mode = 1, int kind = 0, int tiles = 1) {
    AIActor* a = sys.AllocateActor(tiles * 10, tiles * 10, 0);
    a->SetMovementClass(movementClass);
    a->SetId(id);
    a->SetReportMode(mode);
    a->SetKind(kind);
    a->SetPositiion(float(c * 10 + 5), float(r * 10 + 5));
    return a;
  }
};

TEST_F(CollisionTest, AloneOnFreeTilesIsMinusOne) {
  AIActor* a = Unit(10, 1, 3, 3, 1, 0, 3);
  Unit(11, 2, 3, 3);
  sys.UpdateAllObstacle();
  EXPECT_EQ(sys.GetMinCollectionId(*a), -1);
}

// The answer goes by creation order and not by the smallest id, and the asking actor counts too:
// the second one gets its own 20.
TEST_F(CollisionTest, ReportsTheLatestCreatedActorOfItsClass) {
  AIActor* first = Unit(10, 1, 3, 3);
  AIActor* second = Unit(20, 1, 3, 3);
  sys.UpdateAllObstacle();
  EXPECT_EQ(sys.GetMinCollectionId(*first), 20);
  EXPECT_EQ(sys.GetMinCollectionId(*second), 20);
}

// Each pair shares a tile, so every expected id comes from one rule. A static tile matters to
// class 1 only: of the two actors on (12, 12), the class 2 one still gets -1.
TEST_F(CollisionTest, KindsModesAndStaticTiles) {
  AIActor* a = Unit(10, 1, 3, 3);
  AIActor* ghost = Unit(20, 1, 3, 3, 1, 4);
  AIActor* quiet = Unit(30, 2, 8, 8, 0);
  AIActor* loud = Unit(40, 2, 8, 8, 2);
  AIActor* onStatic = Unit(50, 1, 12, 12);
  AIActor* classTwoOnStatic = Unit(60, 2, 12, 12);
  sys.GetGridTile(12, 12).m_static = true;
  sys.UpdateAllObstacle();
  EXPECT_EQ(sys.GetMinCollectionId(*a), 10) << "kind 4 is passed over";
  EXPECT_EQ(sys.GetMinCollectionId(*ghost), 20);
  EXPECT_EQ(sys.GetMinCollectionId(*quiet), 30) << "report mode 0 gives its own id";
  EXPECT_EQ(sys.GetMinCollectionId(*loud), 40);
  EXPECT_EQ(sys.GetMinCollectionId(*onStatic), 50) << "a static tile and no other actor";
  EXPECT_EQ(sys.GetMinCollectionId(*classTwoOnStatic), -1);
}

// The footprint runs from -2 to 2 and is held at the border tiles. Actor 30 on (3, 3) is the
// latest created, so it would be reported instead of 20 if the footprint reached too far.
TEST_F(CollisionTest, FootprintOverTheEdgeLooksAtTheEdgeTile) {
  AIActor* big = Unit(10, 2, 0, 0, 1, 0, 5);  // half extents 2
  AIActor* small = Unit(20, 2, 0, 0);
  Unit(30, 2, 3, 3);
  sys.UpdateAllObstacle();
  EXPECT_EQ(sys.GetMinCollectionId(*big), 20);
  EXPECT_EQ(sys.GetMinCollectionId(*small), 20);
  small->SetActive(false);
  sys.UpdateAllObstacle();
  EXPECT_EQ(sys.GetMinCollectionId(*big), -1);
}

TEST_F(CollisionTest, NextStepCheckLooksOneTileTowardTheWaypoint) {
  AIActor* a = Unit(1, 1, 5, 5);
  AIActor* blocker = Unit(2, 1, 6, 5);
  sys.UpdateAllObstacle();
  EXPECT_FALSE(sys.CheckPathValidate(*a)) << "no waypoints";
  a->Waypoints() = {{8, 5}};
  EXPECT_FALSE(sys.CheckPathValidate(*a)) << "three to the right tests one to the right";
  blocker->SetPositiion(85, 55);
  sys.UpdateAllObstacle();
  EXPECT_TRUE(sys.CheckPathValidate(*a));
  // From (5, 5) the difference is (-3, -4). Only its signs count, so the tile tested is (4, 4),
  // where the blocker is put next.
  a->Waypoints() = {{2, 1}};
  blocker->SetPositiion(45, 45);
  sys.UpdateAllObstacle();
  EXPECT_FALSE(sys.CheckPathValidate(*a)) << "diagonally down-left";
  a->Waypoints() = {{5, 5}};
  EXPECT_TRUE(sys.CheckPathValidate(*a));

  // The 20 tiles span 0 to 200. At or beyond either border the check passes although the edge tile
  // is static; just inside, at 1 or 199, the static tile blocks.
  struct Edge {
    float x;
    bool valid;
  } edges[] = {{0, true}, {-3, true}, {200, true}, {250, true}, {199, false}, {1, false}};
  sys.GetGridTile(0, 5).m_static = true;
  sys.GetGridTile(19, 5).m_static = true;
  for (const Edge& e : edges) {
    a->SetPositiion(e.x, 55);
    a->Waypoints() = {{e.x < 100 ? 0.0f : 19.0f, 5}};
    EXPECT_EQ(sys.CheckPathValidate(*a), e.valid) << "x " << e.x;
  }
}

}  // namespace
