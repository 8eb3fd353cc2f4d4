// Navigation grid: sizes, conversions, static obstacles, occupancy, the two
// clearance computations and actor footprints.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "src/ai/AISystem.h"

namespace {

// Checks how the navigation grid turns world units into tiles and how it decides which tiles an
// actor may use. Where obstacles are involved, the path is the same: Start builds the grid, tiles
// are made static or actors are placed, UpdateAllObstacle writes the actors into the tiles, and
// GenClearenceMap or an actor's ComputeClearance measures distances from those marks. The order
// matters, since the later steps read what the earlier ones wrote. Small cases have tables worked
// by hand; the two distance computations are also compared with a plain minimum over all obstacles
// on random grids.
class GridTest : public ::testing::Test {
 protected:
  // The tile size is a global that some tests overwrite, so it is set again before each test.
  void SetUp() override { GridTileSize = 10; }
  // An actor of `tiles` × `tiles` tiles standing on tile (c, r).
  AIActor* Place(int32_t movementClass, int32_t c, int32_t r, int32_t tiles = 1) {
    AIActor* a = sys.AllocateActor(tiles * GridTileSize, tiles * GridTileSize, 0);
    a->SetMovementClass(movementClass);
    // The extra 5 puts the actor in the middle of a 10-unit tile: tile 4 gives position 45. This
    // assumes a tile size of 10 and a grid origin of 0.
    a->SetPositiion(float(c * GridTileSize + 5), float(r * GridTileSize + 5));
    return a;
  }
  // Collects the marked tiles in a set, so a test can compare them with an expected list whatever
  // the order.
  std::set<std::pair<int, int>> StaticTiles() {
    std::set<std::pair<int, int>> tiles;
    for (int r = 0; r < sys.GetRows(); ++r)
      for (int c = 0; c < sys.GetColumns(); ++c)
        if (sys.GetGridTile(c, r).m_static) tiles.insert({c, r});
    return tiles;
  }
  AISystem sys;
};

// The count is the size divided by the tile size, rounded down, plus one: 640 / 32 + 1 = 21
// columns, but 639 / 32 + 1 = 20. A size of 0 therefore still gives one tile.
TEST_F(GridTest, GridSizeGetsAnExtraColumnAndRow) {
  struct Case {
    int tile, width, height, columns, rows;
  } cases[] = {
      {32, 640, 320, 21, 11}, {32, 639, 319, 20, 10}, {32, 0, 0, 1, 1}, {32, 31, 32, 1, 2}, {10, 95, 5, 10, 1},
  };
  for (const Case& c : cases) {
    GridTileSize = c.tile;
    ASSERT_TRUE(sys.Start(0, 0, c.width, c.height));
    EXPECT_EQ(sys.GetColumns(), c.columns) << c.width;
    EXPECT_EQ(sys.GetRows(), c.rows) << c.height;
    EXPECT_TRUE(sys.IsStarted());
  }
}

TEST_F(GridTest, StartRefusesGridsItCannotBuildAndKeepsTheOldOne) {
  ASSERT_TRUE(sys.Start(0, 0, 100, 50));
  // Each case fails for its own reason: a tile size that is not positive, a count below one (-20 /
  // 10 + 1 = -1), too many tiles (4097 × 4097), or a count that leaves the 32-bit range (INT32_MAX
  // + 1).
  struct Case {
    int tile, width, height;
  } cases[] = {{0, 100, 100},  {-4, 100, 100},       {10, -20, 100},      {10, 100, -20},
               {1, 4096, 4096}, {1, INT32_MAX, 1}, {1, 1, INT32_MAX}, {1, INT32_MAX, INT32_MAX}};
  for (const Case& c : cases) {
    GridTileSize = c.tile;
    // The origin passed here is 5, not 0, so a refused Start that had already stored its arguments
    // would show in the GetOriginX check below.
    EXPECT_FALSE(sys.Start(5, 5, c.width, c.height)) << c.tile << " " << c.width << "x" << c.height;
    EXPECT_TRUE(sys.IsStarted());
    EXPECT_EQ(sys.GetColumns(), 11);
    EXPECT_EQ(sys.GetRows(), 6);
    EXPECT_EQ(sys.GetOriginX(), 0);
  }
  GridTileSize = 10;
  // Integer division drops the fraction towards zero: -9 / 10 is 0, plus one gives 1. Rounding
  // down would give -1 and so no column at all.
  EXPECT_TRUE(sys.Start(0, 0, -9, -9)) << "a small negative size still truncates to one tile";
  EXPECT_EQ(sys.GetColumns(), 1);
}

TEST_F(GridTest, PositionToTileFloorsOrCeilsThenClamps) {
  ASSERT_TRUE(sys.Start(-20, 30, 100, 50));  // 11 columns, 6 rows
  // The origin is taken off first. For x = -11 the offset is 9, or 0.9 tiles, so it gives column 0
  // rounded down and 1 rounded up; x = -10 lies on a boundary and gives 1 both ways. With this
  // origin, the offset of INT_MAX does not fit in 32 bits, yet the result must still be the last
  // column.
  struct Case {
    int x;
    bool up;
    int column;
  } cases[] = {
      {-25, false, 0}, {-25, true, 0},  {-20, false, 0}, {-20, true, 0}, {-11, false, 0}, {-11, true, 1},
      {-10, false, 1}, {-10, true, 1},  {-9, true, 2},   {-1, false, 1}, {79, false, 9},  {80, false, 10},
      {90, true, 10},  {1000, false, 10}, {INT_MIN, false, 0}, {INT_MAX, true, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(sys.GetTileXByPos(c.x, c.up), c.column) << c.x << (c.up ? " up" : " down");
  EXPECT_EQ(sys.GetTileYByPos(29, false), 0);
  EXPECT_EQ(sys.GetTileYByPos(41, true), 2);
  EXPECT_EQ(sys.GetTileYByPos(500, false), 5);

  EXPECT_EQ(sys.GetPosXByTileX(3), 10);
  EXPECT_EQ(sys.GetPosYByTileY(-2), 10) << "no clamping back from tiles";
  // Comparing addresses proves that both calls reach the same tile object, not just an equal one.
  // Offsets 35 and 19 fall in column 3 and row 1.
  EXPECT_EQ(&sys.GetGridTileByPos(-20 + 35, 30 + 19), &sys.GetGridTile(3, 1));
  EXPECT_EQ(&sys.GetGridTileByPos(-1000, 1000), &sys.GetGridTile(0, 5));
  EXPECT_EQ(&sys.GetGridTile(-3, 99), &sys.GetGridTile(0, 5));
  // Unlike GetGridTile, which clamps, this lookup returns null outside the grid; the ring test
  // further down relies on that to recognise outside positions.
  EXPECT_EQ(sys.GetGridTileUnSafe(11, 0), nullptr);
  EXPECT_EQ(sys.GetGridTileUnSafe(0, -1), nullptr);
  EXPECT_EQ(sys.GetGridTileUnSafe(10, 5), &sys.GetGridTile(10, 5));
  // Rows follow one another in the index: 10 + 5 × 11 columns = 65, the last of the 66 tiles.
  // Outside positions give -1 and are not clamped.
  EXPECT_EQ(sys.ClearanceIndex(10, 5), 65);
  EXPECT_EQ(sys.ClearanceIndex(11, 5), -1);
}

TEST_F(GridTest, StaticObstacleMarksTilesByItsEdges) {
  using Tiles = std::set<std::pair<int, int>>;
  // The expected sets fit a range whose start is rounded down and whose end is rounded up and left
  // out. From 25 to 35 that is 2 up to 4, so tiles 2 and 3. The end is clamped to the last index,
  // 10, before it is left out, so column 10 and row 10 stay free even when the obstacle reaches
  // past them.
  struct Case {
    int x, y, w, h;
    Tiles expected;
  } cases[] = {
      {20, 30, 20, 10, {{2, 3}, {3, 3}}},                  // edges on boundaries: exactly the tiles inside
      {20, 30, 0, 10, {}},                                 // zero width on a boundary
      {25, 35, 10, 10, {{2, 3}, {3, 3}, {2, 4}, {3, 4}}},  // off the boundaries: every tile touched
      {80, 0, 100, 10, {{8, 0}, {9, 0}}},                  // past the right edge: up to columns - 2
      {-50, 100, 70, 50, {}},                              // reaches the top edge: the last row stays free
      {-50, -50, 60, 60, {{0, 0}}},                        // from outside the origin corner
  };
  for (const Case& c : cases) {
    // Obstacles add up on a grid, so every case needs a new one.
    ASSERT_TRUE(sys.Start(0, 0, 100, 100));  // 11 × 11
    sys.AddStaticObstacle(c.x, c.y, c.w, c.h);
    EXPECT_EQ(StaticTiles(), c.expected) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
  sys.AddStaticObstacle(0, 0, 20, 20);
  ASSERT_TRUE(sys.Start(0, 0, 100, 100));
  EXPECT_TRUE(StaticTiles().empty()) << "a new grid has no static tiles";
}

TEST_F(GridTest, ClearanceMapOfAnEmptyFiveByFiveGrid) {
  ASSERT_TRUE(sys.Start(0, 0, 40, 40));
  sys.GenClearenceMap();
  // Positions outside the grid count as obstacles, which gives the border tiles 1. The centre is
  // three steps from the outside on each side, hence 3.
  const int expected[5][5] = {
      {1, 1, 1, 1, 1}, {1, 2, 2, 2, 1}, {1, 2, 3, 2, 1}, {1, 2, 2, 2, 1}, {1, 1, 1, 1, 1},
  };
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(sys.GetClearance(sys.ClearanceIndex(c, r)), expected[r][c]) << c << "," << r;
}

TEST_F(GridTest, SingleStaticTileAndItsNeighbours) {
  ASSERT_TRUE(sys.Start(0, 0, 80, 80));  // 9 × 9
  sys.GetGridTile(4, 4).m_static = true;
  sys.GenClearenceMap();
  for (int r = 3; r <= 5; ++r)
    for (int c = 3; c <= 5; ++c)
      EXPECT_EQ(sys.GetClearance(sys.ClearanceIndex(c, r)), c == 4 && r == 4 ? 0 : 1) << c << "," << r;
  // Two steps from the static tile and three from the outside; the smaller distance wins.
  EXPECT_EQ(sys.GetClearance(sys.ClearanceIndex(2, 2)), 2);
}

// With no actors on the grid, the map is each free tile's chessboard distance
// to the nearest static tile or to the nearest position outside the grid.
TEST_F(GridTest, ClearanceMapIsTheChessboardDistanceOnRandomGrids) {
  // The fixed seed gives the same grids on every run, so the round number in a failure message is
  // enough to find the case again.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const int columns = 1 + int(rng() % 24), rows = 1 + int(rng() % 24);
    // Start adds one column and one row, so the size is built from one less: 24 columns need 230
    // units, and 230 / 10 + 1 = 24.
    ASSERT_TRUE(sys.Start(0, 0, (columns - 1) * 10, (rows - 1) * 10));
    const unsigned density = rng() % 40;
    std::vector<std::pair<int, int>> statics;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        if (rng() % 100 < density) {
          sys.GetGridTile(c, r).m_static = true;
          statics.push_back({c, r});
        }
    sys.GenClearenceMap();
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        // Steps to the nearest position outside: column -1 is c + 1 away and column `columns` is
        // columns - c away, and the same holds for rows.
        int expected = std::min({c + 1, r + 1, columns - c, rows - r});
        // A diagonal step counts as one, so the distance is the larger of the two differences. A
        // static tile is at distance 0 from itself.
        for (auto [sc, sr] : statics) expected = std::min(expected, std::max(std::abs(sc - c), std::abs(sr - r)));
        ASSERT_EQ(sys.GetClearance(sys.ClearanceIndex(c, r)), expected)
            << "round " << round << " tile " << c << "," << r << " of " << columns << "x" << rows;
      }
  }
}

TEST_F(GridTest, OccupiedNeighboursCountAsObstaclesInTheGridMap) {
  ASSERT_TRUE(sys.Start(0, 0, 80, 80));
  Place(2, 4, 4);
  // The map takes occupancy from the tiles, so the marks must be written before it is generated.
  sys.UpdateAllObstacle();
  sys.GenClearenceMap();
  for (auto [c, r] : {std::pair{3, 4}, {5, 4}, {4, 3}, {4, 5}})
    EXPECT_EQ(sys.GetClearance(sys.ClearanceIndex(c, r)), 1) << "straight neighbour " << c << "," << r;
  // This tile still gets 2 through its straight neighbours, which hold 1 each.
  EXPECT_EQ(sys.GetClearance(sys.ClearanceIndex(3, 3)), 2) << "diagonals are tested for static tiles only";
  EXPECT_EQ(sys.GetClearance(sys.ClearanceIndex(4, 4)), 2) << "the occupied tile itself is not an obstacle";
}

TEST_F(GridTest, FootprintAndWindowFromTheSize) {
  // The half extents fit the size divided by twice the tile size, rounded down: 25 / 20 gives 1
  // and 90 / 20 gives 4. They stay within 0 and 64, as the negative and the huge size show. The
  // window half fits four times the half height but at least 15, so 70 high gives 15 and 90 high
  // gives 16; the width plays no part. The window size is twice its half plus one.
  struct Case {
    float width, height;
    int halfWidth, halfHeight, windowHalf, windowSize;
  } cases[] = {
      {10, 10, 0, 0, 15, 31}, {19, 19, 0, 0, 15, 31},  {20, 20, 1, 1, 15, 31}, {25, 25, 1, 1, 15, 31},
      {50, 50, 2, 2, 15, 31}, {70, 70, 3, 3, 15, 31},  {90, 90, 4, 4, 16, 33}, {90, 10, 4, 0, 15, 31},
      {10, 90, 0, 4, 16, 33}, {0, -50, 0, 0, 15, 31},  {1e9f, 1e9f, 64, 64, 256, 513},
  };
  for (const Case& c : cases) {
    AIActor a(1);
    a.SetSize(c.width, c.height);
    EXPECT_EQ(a.GetHalfWidth(), c.halfWidth) << c.width;
    EXPECT_EQ(a.GetHalfHeight(), c.halfHeight) << c.height;
    EXPECT_EQ(a.GetWindowHalf(), c.windowHalf) << c.height;
    EXPECT_EQ(a.GetWindowSize(), c.windowSize) << c.height;
    // The last cell must be readable as soon as the size is set, and hold 0 before anything is
    // computed.
    EXPECT_EQ(a.GetClearanceAt(a.GetWindowSize() * a.GetWindowSize() - 1), 0);
  }
}

TEST_F(GridTest, WindowIndexIsRelativeToTheCentre) {
  AIActor a(1);
  a.SetSize(10, 10);  // window 31, half 15
  // The index is the column offset plus 15, plus the row offset plus 15 times 31. The centre is
  // 480, the corner at offsets -15 and -15 is 0, and the opposite corner is 960. An offset of 16
  // is already outside and gives -1.
  EXPECT_EQ(a.ClearanceIndex(5, 7, 5, 7), 15 + 15 * 31);
  EXPECT_EQ(a.ClearanceIndex(-10, -8, 5, 7), 0);
  EXPECT_EQ(a.ClearanceIndex(20, 22, 5, 7), 30 + 30 * 31);
  EXPECT_EQ(a.ClearanceIndex(21, 7, 5, 7), -1);
  EXPECT_EQ(a.ClearanceIndex(5, -9, 5, 7), -1);
}

TEST_F(GridTest, OccupancyMarksTheFootprintPerClass) {
  ASSERT_TRUE(sys.Start(0, 0, 90, 90));  // 10 × 10
  AIActor* big = Place(1, 0, 5, 3);      // half extents 1, hanging over the left edge
  AIActor* small = Place(2, 5, 5);
  AIActor* off = Place(2, 7, 7);
  // An inactive actor must leave no mark, so tile (7, 7) is expected to be empty in the loop
  // below.
  off->SetActive(false);
  sys.UpdateAllObstacle();
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) {
      const GridTile& t = sys.GetGridTile(c, r);
      // The footprint spans columns -1 to 1 and rows 4 to 6; the part at column -1 is cut off and
      // must not wrap round or be clamped onto another tile.
      const bool inBig = c <= 1 && r >= 4 && r <= 6;
      const bool inSmall = c == 5 && r == 5;
      // Each class has its own bit, 1 shifted left by the class number: 2 for class 1 and 4 for
      // class 2.
      EXPECT_EQ(t.m_mask, (inBig ? 2u : 0u) | (inSmall ? 4u : 0u)) << c << "," << r;
      EXPECT_EQ(t.m_class1Occupants, inBig ? std::vector<AIActor*>{big} : std::vector<AIActor*>{});
      EXPECT_EQ(t.m_class2Occupants, inSmall ? std::vector<AIActor*>{small} : std::vector<AIActor*>{});
    }
  small->SetPositiion(85, 85);
  sys.UpdateAllObstacle();
  EXPECT_EQ(sys.GetGridTile(5, 5).m_mask, 0u) << "marks are rebuilt from scratch";
  EXPECT_EQ(sys.GetGridTile(8, 8).m_class2Occupants, std::vector<AIActor*>{small});
}

TEST_F(GridTest, WhatBlocksWhom) {
  ASSERT_TRUE(sys.Start(0, 0, 90, 90));
  sys.GetGridTile(1, 1).m_static = true;
  AIActor* onStatic1 = Place(1, 1, 1);
  AIActor* onStatic2 = Place(2, 1, 1);
  AIActor* pairA = Place(1, 4, 4);
  AIActor* pairB = Place(1, 4, 4);
  AIActor* alone1 = Place(1, 7, 7);
  AIActor* mixed2 = Place(2, 7, 7);
  // The static mark set above has to survive this call, because the first case depends on it; only
  // the occupants are rebuilt.
  sys.UpdateAllObstacle();
  // Class 1 is stopped by static tiles and by other class-1 actors. An actor's own mark does not
  // count, or alone1 would be refused on the tile it stands on. The last case becomes tile (0, 9),
  // which is empty.
  struct Case {
    AIActor* actor;
    int c, r;
    bool valid;
    const char* what;
  } cases[] = {
      {onStatic1, 1, 1, false, "class 1 on a static tile"},
      {onStatic2, 1, 1, true, "class 2 on a static tile"},
      {pairA, 4, 4, false, "two class-1 actors share a tile"},
      {pairB, 4, 4, false, "two class-1 actors share a tile, the other one"},
      {alone1, 7, 7, true, "a class-2 actor does not block class 1"},
      {mixed2, 7, 7, true, "a class-1 actor does not block class 2"},
      {mixed2, 4, 4, true, "class-1 actors elsewhere"},
      {alone1, 4, 4, false, "other class-1 actors"},
      {alone1, -5, 40, true, "clamped into the grid"},
  };
  for (const Case& c : cases) EXPECT_EQ(sys.CheckTileValidate(*c.actor, c.c, c.r), c.valid) << c.what;
}

TEST_F(GridTest, TileValidityUsesTheHalfHeightOnBothAxes) {
  ASSERT_TRUE(sys.Start(0, 0, 90, 90));
  AIActor* wide = sys.AllocateActor(50, 10, 0);  // half width 2, half height 0
  AIActor* tall = sys.AllocateActor(10, 30, 0);  // half width 0, half height 1
  wide->SetMovementClass(1);
  tall->SetMovementClass(1);
  sys.GetGridTile(6, 5).m_static = true;
  // With half width 2 the actor would reach from column 4 to the static column 6.
  EXPECT_TRUE(sys.CheckTileValidate(*wide, 4, 5)) << "the half width is not used";
  EXPECT_FALSE(sys.CheckTileValidate(*tall, 5, 5)) << "the half height reaches sideways too";
  // Around (7, 6) the half height 1 covers columns 6 to 8 and rows 5 to 7, which takes in (6, 5).
  // Around (8, 5) the columns start at 7 and just miss it.
  EXPECT_FALSE(sys.CheckTileValidate(*tall, 7, 6));
  EXPECT_TRUE(sys.CheckTileValidate(*tall, 8, 5));
}

// The window holds each tile's chessboard distance to the nearest source:
// blocked tiles inside the window or its surrounding ring and positions
// outside the grid in that ring count 0, free tiles of the ring count 99.
TEST_F(GridTest, ActorWindowIsTheChessboardDistanceToWhatBlocksIt) {
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    // Sides of 1 to 45 tiles give grids both smaller and larger than the 31-tile window and its
    // ring.
    const int columns = 1 + int(rng() % 45), rows = 1 + int(rng() % 45);
    ASSERT_TRUE(sys.Start(0, 0, (columns - 1) * 10, (rows - 1) * 10));
    const int k = 1 + int(rng() % 2);
    AIActor* self = Place(k, int(rng() % columns), int(rng() % rows), 1 + int(rng() % 4));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        if (rng() % 100 < 8) sys.GetGridTile(c, r).m_static = true;
    for (int i = 0; i < 6; ++i) Place(1 + int(rng() % 2), int(rng() % columns), int(rng() % rows), 1 + int(rng() % 2));
    sys.UpdateAllObstacle();
    // The centre is drawn separately from the actor's own tile, since the window is computed
    // around the tile it is given.
    const int cc = int(rng() % columns), cr = int(rng() % rows);
    self->ComputeClearance(cc, cr, sys);

    const int h = self->GetWindowHalf();
    std::vector<std::pair<std::pair<int, int>, int>> sources;
    // One tile further than the window on every side, so that the ring is included.
    for (int r = cr - h - 1; r <= cr + h + 1; ++r)
      for (int c = cc - h - 1; c <= cc + h + 1; ++c) {
        const GridTile* t = sys.GetGridTileUnSafe(c, r);
        const bool ring = std::max(std::abs(c - cc), std::abs(r - cr)) == h + 1;
        // Outside positions enter at 0 anywhere in this square. Blocked tiles are tested before
        // the ring, so a blocked ring tile counts 0 and not 99.
        if (!t || sys.IsBlockedFor(*self, *t))
          sources.push_back({{c, r}, 0});
        else if (ring)
          sources.push_back({{c, r}, 99});
      }
    for (int r = std::max(cr - h, 0); r <= std::min(cr + h, rows - 1); ++r)
      for (int c = std::max(cc - h, 0); c <= std::min(cc + h, columns - 1); ++c) {
        // The ring always supplies sources, so this start value never survives. Distances inside
        // the square are at most 31, so any source at 0 beats every source at 99; with nothing
        // blocked nearby, the centre would get 99 + 16 = 115.
        int expected = INT_MAX;
        for (const auto& [at, base] : sources)
          expected = std::min(expected, base + std::max(std::abs(at.first - c), std::abs(at.second - r)));
        ASSERT_EQ(self->GetClearanceAt(self->ClearanceIndex(c, r, cc, cr)), expected)
            << "round " << round << " tile " << c << "," << r;
      }
  }
}

}  // namespace
