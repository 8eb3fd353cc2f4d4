// Path finder: routes, the best-node rule for unreachable goals, clearance
// tests, the refusal without a clearance map, and the debug listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "src/ai/AISystem.h"

namespace {

using Route = std::vector<AIPoint>;

// Moves each axis by one tile per step until it lines up, so the diagonal part is at the goal end
// and the straight part at the start end. Both ends are included, and equal ends give a single
// tile. A found route leaves out the tile the search starts on, so callers pass the tile after it:
// a walk from (0, 0) to (9, 9) is Line(1, 1, 9, 9).
Route Line(int fromC, int fromR, int toC, int toR) {
  // Tiles from (toC, toR) back to (fromC, fromR), stepping one tile at a time.
  Route r;
  int c = toC, row = toR;
  for (;;) {
    r.push_back(AIPoint{float(c), float(row)});
    if (c == fromC && row == fromR) break;
    // The two comparisons subtract to a sign: from 9 towards 1 gives 0 - 1 = -1, and an axis that
    // has arrived gives 0 and stays put.
    c += (fromC > c) - (fromC < c);
    row += (fromR > row) - (fromR < row);
  }
  return r;
}

class PathTest : public ::testing::Test {
 protected:
  void SetUp() override { GridTileSize = 10; }
  // The far corner is given as the last tile's origin, so 10 columns of size 10 end at 90. Calling
  // this again restarts the same system with another size. A failed assertion here leaves only
  // this helper; the test itself goes on.
  void Grid(int columns, int rows) { ASSERT_TRUE(sys.Start(0, 0, (columns - 1) * 10, (rows - 1) * 10)); }
  AIActor* Actor(int movementClass, int tiles = 1) {
    AIActor* a = sys.AllocateActor(tiles * 10, tiles * 10, 0);
    a->SetMovementClass(movementClass);
    return a;
  }
  // Returns the waypoints by value, so a route kept by a test is not changed by the same actor's
  // next search.
  Route Find(AIActor* a, int sc, int sr, int gc, int gr, bool window = false) {
    sys.GetPathFinder()->FindPath(*a, sc, sr, gc, gr, window);
    return a->Waypoints();
  }
  AISystem sys;
};

TEST_F(PathTest, StartEqualToGoalGivesThatTile) {
  Grid(6, 6);
  EXPECT_EQ(Find(Actor(2), 3, 4, 3, 4), (Route{{3, 4}}));
}

TEST_F(PathTest, DiagonalAndStraightRoutesOnAnEmptyGrid) {
  Grid(10, 10);
  AIActor* a = Actor(2);
  EXPECT_EQ(Find(a, 0, 0, 9, 9), Line(1, 1, 9, 9)) << "nine diagonal steps, end first";
  // With 1 for a straight step and 1.1 for a diagonal one, the straight route costs 5. Leaving row
  // 0 and coming back needs two diagonals, 3 + 2.2 = 5.2.
  EXPECT_EQ(Find(a, 0, 0, 5, 0), Line(1, 0, 5, 0)) << "a diagonal detour costs more";
  EXPECT_EQ(Find(a, 9, 9, 0, 9), Line(8, 9, 0, 9));
  const Route knight = Find(a, 0, 0, 4, 2);
  // Two diagonal and two straight steps can be taken in several orders at the same cost of 4.2, so
  // only the length and the end are checked.
  EXPECT_EQ(knight.size(), 4u);
  EXPECT_EQ(knight.front(), (AIPoint{4, 2}));
}

TEST_F(PathTest, ClassTwoWithoutWindowPassesEverything) {
  Grid(10, 3);
  // The wall fills column 4 in all three rows, so there is no way round it. The straight route
  // shows that class 2 walks through static tiles, and also through the actor on tile (2, 0).
  for (int r = 0; r < 3; ++r) sys.GetGridTile(4, r).m_static = true;
  AIActor* a = Actor(2);
  AIActor* other = Actor(2);
  other->SetPositiion(25, 5);
  sys.UpdateAllObstacle();
  EXPECT_EQ(Find(a, 0, 0, 8, 0), Line(1, 0, 8, 0));
}

TEST_F(PathTest, NoCornerRule) {
  Grid(3, 3);
  sys.GetGridTile(1, 0).m_static = true;
  sys.GetGridTile(0, 1).m_static = true;
  // Class 1 reads static tiles through the clearance map, so the map has to be made after the
  // tiles are marked.
  sys.GenClearenceMap();
  EXPECT_EQ(Find(Actor(1), 0, 0, 1, 1), (Route{{1, 1}})) << "the diagonal squeezes between two static tiles";
}

TEST_F(PathTest, ClassOneGoesAroundStaticTiles) {
  Grid(7, 7);
  // Rows 0 to 5 of column 3 are closed, which leaves (3, 6) as the one gap every route must use.
  for (int r = 0; r < 6; ++r) sys.GetGridTile(3, r).m_static = true;
  sys.GenClearenceMap();
  const Route route = Find(Actor(1), 0, 0, 6, 0);
  ASSERT_FALSE(route.empty());
  EXPECT_EQ(route.front(), (AIPoint{6, 0}));
  for (const AIPoint& p : route) EXPECT_FALSE(sys.GetGridTile(int(p.x), int(p.y)).m_static);
  EXPECT_TRUE(std::any_of(route.begin(), route.end(), [](const AIPoint& p) { return p.x == 3 && p.y == 6; }));
}

TEST_F(PathTest, EnclosedGoalLeadsToTheNearestExploredTile) {
  Grid(12, 12);
  for (int r = 7; r <= 9; ++r)
    for (int c = 7; c <= 9; ++c)
      if (c != 8 || r != 8) sys.GetGridTile(c, r).m_static = true;
  sys.GenClearenceMap();
  PathFinder& finder = *sys.GetPathFinder();
  AIActor* a = Actor(1);
  const Route route = Find(a, 1, 1, 8, 8);
  ASSERT_FALSE(route.empty());
  const AIPoint end = route.front();
  // The ring fills all tiles at distance 1 from the goal, so the nearest tile that can be reached
  // lies at distance 2, counting a diagonal as one.
  EXPECT_EQ(std::max(std::abs(int(end.x) - 8), std::abs(int(end.y) - 8)), 2) << end.x << "," << end.y;
  // Of the 12 x 12 tiles, the 8 of the ring and the goal inside it are never entered, which leaves
  // 135, the start included.
  EXPECT_EQ(finder.LastExpanded(), 144u - 8u - 1u) << "every reachable tile is explored";
}

TEST_F(PathTest, LargeActorFindsNoRoomOnAFlatGrid) {
  for (int rows : {1, 2}) {
    // Each pass restarts the grid with another row count, so the clearance map must be made again
    // before a class 1 actor can search.
    Grid(10, rows);
    sys.GenClearenceMap();
    AIActor* a = Actor(1, 3);  // half height 1 needs clearance 2
    ASSERT_EQ(a->GetHalfHeight(), 1);
    EXPECT_EQ(Find(a, 0, 0, 9, rows - 1), (Route{{0, 0}})) << rows << " rows";
  }
}

TEST_F(PathTest, LargeActorKeepsToTilesWithEnoughClearance) {
  Grid(9, 9);
  sys.GenClearenceMap();
  const Route route = Find(Actor(1, 3), 2, 2, 8, 2);
  ASSERT_FALSE(route.empty());
  const AIPoint end = route.front();
  EXPECT_EQ(end.x, 7) << "the goal on the edge has no room; the route ends beside it";
  // Together with column 7 this allows the three tiles that touch the goal (8, 2).
  EXPECT_LE(std::abs(end.y - 2), 1);
  for (const AIPoint& p : route) EXPECT_GE(sys.GetClearance(sys.ClearanceIndex(int(p.x), int(p.y))), 2);
}

TEST_F(PathTest, ClassOneIsRefusedWithoutAMapForThisGrid) {
  Grid(8, 8);
  AIActor* a = Actor(1);
  EXPECT_EQ(Find(a, 1, 1, 6, 6), (Route{{1, 1}})) << "no map yet";
  sys.GenClearenceMap();
  EXPECT_EQ(Find(a, 1, 1, 6, 6), Line(2, 2, 6, 6));
  // The restart keeps the 8 x 8 map, which no longer matches the grid. Class 1 then gets just its
  // start tile until the map is made again.
  Grid(12, 12);
  EXPECT_EQ(Find(a, 1, 1, 6, 6), (Route{{1, 1}})) << "the map is of the old grid's size";
  EXPECT_EQ(Find(Actor(2), 1, 1, 3, 1), Line(2, 1, 3, 1)) << "class 2 does not read the map";
  sys.GenClearenceMap();
  EXPECT_EQ(Find(a, 1, 1, 6, 6), Line(2, 2, 6, 6));
}

TEST_F(PathTest, FinderOfAnOlderGridIsRefused) {
  Grid(8, 8);
  // Built while the grid is 8 x 8 and kept across the restart, so its size no longer fits the 5 x
  // 5 grid and the search ends on its start tile.
  PathFinder stale(sys);
  Grid(5, 5);
  AIActor* a = Actor(2);
  stale.FindPath(*a, 1, 1, 4, 4, false);
  EXPECT_EQ(a->Waypoints(), (Route{{1, 1}}));
}

TEST_F(PathTest, StartAndGoalAreClampedIntoTheGrid) {
  Grid(5, 5);
  EXPECT_EQ(Find(Actor(2), -3, 0, 40, 0), Line(1, 0, 4, 0));
}

TEST_F(PathTest, WindowAvoidsActorsOfTheSameClass) {
  Grid(10, 10);
  AIActor* a = Actor(2);
  AIActor* blocker = Actor(2);
  AIActor* otherClass = Actor(1);
  blocker->SetPositiion(35, 5);     // tile (3, 0)
  otherClass->SetPositiion(25, 5);  // tile (2, 0)
  // Needed after the actors are placed and before the window search, which learns of them from the
  // marked obstacles.
  sys.UpdateAllObstacle();
  const Route through = Find(a, 0, 0, 6, 0);
  EXPECT_EQ(through, Line(1, 0, 6, 0));
  const Route around = Find(a, 0, 0, 6, 0, true);
  ASSERT_FALSE(around.empty());
  EXPECT_EQ(around.front(), (AIPoint{6, 0}));
  for (const AIPoint& p : around) EXPECT_FALSE(p.x == 3 && p.y == 0) << "stepped on the blocker";
  // The last two arguments are the start tile of the search, which the window is laid around, so
  // they must match the (0, 0) searched from above.
  EXPECT_EQ(a->GetClearanceAt(a->ClearanceIndex(3, 0, 0, 0)), 0);
  EXPECT_EQ(a->GetClearanceAt(a->ClearanceIndex(0, 0, 0, 0)), 1) << "its own tile does not block it";
  EXPECT_GT(a->GetClearanceAt(a->ClearanceIndex(2, 0, 0, 0)), 0) << "a class-1 actor does not block class 2";
}

TEST_F(PathTest, EveryNodeIsUntouchedAfterASearch) {
  Grid(9, 9);
  // The only gap is at row 8, so the search has to touch many nodes before it reaches the goal,
  // and all of them must be reset.
  for (int r = 0; r < 8; ++r) sys.GetGridTile(4, r).m_static = true;
  sys.GenClearenceMap();
  // The reference structure; the system's finder marks nodes with search numbers instead.
  ListPathFinder finder(sys);
  finder.FindPath(*Actor(1), 0, 0, 8, 0, false);
  EXPECT_EQ(finder.CloseListHead(), nullptr);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) {
      const PathNode* n = finder._GetPathNode(c, r);
      EXPECT_TRUE(n->state == PathNode::kUntouched && n->g == 0 && n->f == 0 && !n->parent && !n->previous &&
                  !n->next)
          << c << "," << r;
    }
}

TEST_F(PathTest, DebugListingWritesOneLinePerNode) {
  Grid(4, 4);
  testing::internal::CaptureStderr();
  ListPathFinder::_DebugList(nullptr, "Open");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  ListPathFinder finder(sys);
  PathNode* a = finder._GetPathNode(1, 2);
  PathNode* b = finder._GetPathNode(3, 0);
  a->f = 4.9f;
  b->f = 7.0f;
  // The node inserted last is listed first: b goes in before a, yet a is entry 1 below. The
  // listing cuts f to a whole number, so 4.9 shows as 4.
  finder._InsertToCloseList(b);
  finder._InsertToCloseList(a);
  testing::internal::CaptureStderr();
  ListPathFinder::_DebugList(finder.CloseListHead(), "Close");
  const std::string out = testing::internal::GetCapturedStderr();
  finder._ClearCloseList();
  EXPECT_NE(out.find("Close List 1 node[1,2] fn:4\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Close List 2 node[3,0] fn:7\n"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
}

// The open list's order, for both structures: ascending f, the most recently
// inserted first among equal f, also after a node is improved.
template <class List>
void CheckOpenOrder() {
  std::vector<PathNode> nodes(6);
  List list;
  list.Bind(nodes.data(), nodes.size());
  const float f[] = {5, 3, 5, 3, 9, 5};
  for (size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].f = f[i];
    nodes[i].column = int(i);
    list.Insert(&nodes[i]);
  }
  // f is lowered before the call, since the list places the node by its present value. Node 4
  // drops from 9 to 5 and, as the latest among the fives, comes out ahead of 5, 2 and 0.
  nodes[4].f = 5;
  list.Reinsert(&nodes[4]);
  std::vector<int> order;
  while (PathNode* n = list.Pop()) order.push_back(n->column);
  EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 5, 2, 0}));
  EXPECT_TRUE(list.Empty());
}

TEST(OpenList, SortedListOrder) { CheckOpenOrder<SortedOpenList>(); }
TEST(OpenList, HeapOrder) { CheckOpenOrder<HeapOpenList>(); }

// A float `steps` float steps above `f`.
float StepsAbove(float f, int steps) {
  // The target 2 * f + 1 lies above any f greater than -1, so each step goes upwards.
  for (int i = 0; i < steps; ++i) f = std::nextafter(f, 2 * f + 1);
  return f;
}

// An exact open list against the sorted list on pushes and pops mixed at
// random from `values` (plus 0 to 3): drops of f (the node goes on again and
// its old entry is passed over), values a float step apart, values under the
// last one taken out.
template <class Queue>
void CheckExactQueue(const std::vector<float>& values) {
  std::mt19937 rng(7);
  std::vector<PathNode> nodes(64);
  for (int round = 0; round < 200; ++round) {
    SortedOpenList list;
    Queue open;
    for (PathNode& n : nodes) n = PathNode();
    // The queue's next live node, passing over entries of closed nodes.
    auto pop = [&] {
      // Push never removes a node's earlier entry. A node pushed at 6 and again at 5.1 has two
      // entries; the one at 5.1 comes out first, the node is closed, and the one at 6 is then
      // skipped here.
      for (;;) {
        const uint32_t i = open.Pop();
        if (i == Queue::kNone || nodes[i].state != PathNode::kClosed) return i;
      }
    };
    for (int step = 0; step < 300; ++step) {
      const uint32_t i = rng() % nodes.size();
      PathNode& n = nodes[i];
      const float f = values[rng() % values.size()] + float(rng() % 4);
      if (rng() % 3 == 0) {
        PathNode* a = list.Pop();
        const uint32_t b = pop();
        ASSERT_EQ(a ? uint32_t(a - nodes.data()) : Queue::kNone, b) << "round " << round;
        // Closed only after both structures have given up the node. Closing it before pop() would
        // make the queue pass over the very entry being compared.
        if (a) a->state = PathNode::kClosed;
        continue;
      }
      const bool fresh = n.state == PathNode::kUntouched;
      // Follows a search's rule: a node goes in when untouched, or again when open and strictly
      // cheaper. Closed nodes stay closed for the rest of the round.
      if (!fresh && !(n.state == PathNode::kOpen && f < n.f)) continue;
      ASSERT_TRUE(open.Push(i, f)) << f;
      // The queue takes f as an argument, but the sorted list reads it from the node, so it must
      // be set before Insert or Reinsert.
      n.f = f;
      n.state = PathNode::kOpen;
      if (fresh)
        list.Insert(&n);
      else
        list.Reinsert(&n);
    }
    while (PathNode* a = list.Pop()) {
      ASSERT_EQ(uint32_t(a - nodes.data()), pop());
      a->state = PathNode::kClosed;
    }
    // Entries still in the queue at this point belong to closed nodes, so the queue has to report
    // that it is empty.
    EXPECT_EQ(pop(), Queue::kNone);
    open.Clear();
    EXPECT_TRUE(open.Empty());
  }
}

// Values within a few hundred float steps of a tenth, as a search's are.
const std::vector<float> kNearValues = {5.f,  std::nextafter(5.f, 6.f), 5.09999f,     3.3f, 5.1f, 2.2f,
                                        StepsAbove(4.4f, 200), StepsAbove(4.4f, 201)};

TEST(OpenList, FloatBucketsPopLikeTheSortedList) { CheckExactQueue<FloatBucketQueue>(kNearValues); }

TEST(OpenList, ExactHeapPopsLikeTheSortedList) {
  std::vector<float> values = kNearValues;
  // The heap must also order values the float buckets refuse, such as 5.05, and a spread from 0 to
  // about 7000.
  values.insert(values.end(), {0.f, 5.05f, 12.2f, 900.5f, 7000.f, StepsAbove(5.1f, 5000)});
  CheckExactQueue<ExactHeapQueue>(values);
}

// Values the ring cannot hold are refused and leave the buckets as they were.
TEST(OpenList, FloatBucketsRefuseValuesOutOfReach) {
  FloatBucketQueue open;
  // A float step near 5.1 is about 0.00000048, so 5000 of them lie some 0.0024 above the tenth.
  EXPECT_FALSE(open.Push(0, StepsAbove(5.1f, 5000)));  // far from its tenth
  EXPECT_TRUE(open.Empty());
  EXPECT_FALSE(open.Push(0, 5.05f));                   // half way between tenths
  EXPECT_TRUE(open.Empty());
  ASSERT_TRUE(open.Push(1, 7.f));
  EXPECT_FALSE(open.Push(2, 14.f));  // too far above the lowest entry
  EXPECT_FALSE(open.Push(3, 0.f));   // and under it
  ASSERT_TRUE(open.Push(4, 8.f));
  // Only nodes 1 and 4 come out, so the refused pushes of 2 and 3 left no entry behind.
  EXPECT_EQ(open.Pop(), 1u);
  EXPECT_EQ(open.Pop(), 4u);
  EXPECT_EQ(open.Pop(), FloatBucketQueue::kNone);
}

}  // namespace
