// The system's finder and the heap open list against the reference sorted
// list on thousands of random grids and on the shared benchmark maps (every
// waypoint and every expansion count must agree), and every route's cost
// against a plain Dijkstra over the tiles the search may enter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <queue>
#include <random>
#include <vector>

#include "bench/MovingAiMap.h"
#include "src/ai/AISystem.h"

namespace {

struct Problem {
  AIActor* actor;
  int sc, sr, gc, gr;
  bool window;
};

class RandomGrids : public ::testing::Test {
 protected:
  void SetUp() override { GridTileSize = 10; }

  // A fresh grid with static tiles, a searching actor and a few others marked.
  Problem Build(std::mt19937& rng) {
    const bool large = rng() % 20 == 0;
    const int columns = large ? 64 + int(rng() % 64) : 1 + int(rng() % 40);
    const int rows = large ? 64 + int(rng() % 64) : 1 + int(rng() % 40);
    sys = std::make_unique<AISystem>();
    EXPECT_TRUE(sys->Start(0, 0, (columns - 1) * 10, (rows - 1) * 10));
    const unsigned density = rng() % 41;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        if (rng() % 100 < density) sys->GetGridTile(c, r).m_static = true;
    const int half = int(rng() % 4);
    AIActor* a = sys->AllocateActor((1 + int(rng() % 7)) * 10, (2 * half + 1) * 10, 0);
    a->SetMovementClass(1 + int(rng() % 2));
    const int others = int(rng() % 7);
    for (int i = 0; i < others; ++i) {
      AIActor* o = sys->AllocateActor((1 + int(rng() % 3)) * 10, (1 + int(rng() % 3)) * 10, 0);
      o->SetMovementClass(1 + int(rng() % 2));
      o->SetPositiion(float(rng() % (columns * 10)), float(rng() % (rows * 10)));
      o->SetActive(rng() % 5 != 0);
    }
    Problem p{a, int(rng() % columns), int(rng() % rows), int(rng() % columns), int(rng() % rows), rng() % 2 == 0};
    a->SetPositiion(float(p.sc * 10 + 5), float(p.sr * 10 + 5));
    sys->UpdateAllObstacle();
    sys->GenClearenceMap();
    return p;
  }

  // Whether the search may step onto (c, r), by the same tests it applies.
  bool Enterable(const Problem& p, int c, int r) const {
    const int need = p.actor->GetHalfHeight() + 1;
    if (p.window) {
      const int w = p.actor->ClearanceIndex(c, r, p.sc, p.sr);
      if (w != -1 && p.actor->GetClearanceAt(w) < need) return false;
    }
    return p.actor->GetMovementClass() != 1 || sys->GetClearance(sys->ClearanceIndex(c, r)) >= need;
  }

  std::vector<double> Dijkstra(const Problem& p) const {
    const int columns = sys->GetColumns(), rows = sys->GetRows();
    std::vector<double> dist(size_t(columns * rows), std::numeric_limits<double>::infinity());
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    dist[size_t(p.sc + p.sr * columns)] = 0;
    open.push({0, p.sc + p.sr * columns});
    while (!open.empty()) {
      auto [d, i] = open.top();
      open.pop();
      if (d > dist[size_t(i)]) continue;
      const int c = i % columns, r = i / columns;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int nc = c + dc, nr = r + dr;
          if ((!dc && !dr) || nc < 0 || nr < 0 || nc >= columns || nr >= rows || !Enterable(p, nc, nr)) continue;
          const double nd = d + (dc && dr ? 1.1 : 1.0);
          if (nd < dist[size_t(nc + nr * columns)]) {
            dist[size_t(nc + nr * columns)] = nd;
            open.push({nd, nc + nr * columns});
          }
        }
    }
    return dist;
  }

  std::unique_ptr<AISystem> sys;
};

// Runs `finder` and compares its route and expansions with the reference's.
template <class Finder>
::testing::AssertionResult SameAsReference(ListPathFinder& reference, Finder& finder, AIActor& actor, int sc,
                                           int sr, int gc, int gr, bool window) {
  reference.FindPath(actor, sc, sr, gc, gr, window);
  const std::vector<AIPoint> expected = actor.Waypoints();
  finder.FindPath(actor, sc, sr, gc, gr, window);
  if (actor.Waypoints() == expected && finder.LastExpanded() == reference.LastExpanded())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "from " << sc << "," << sr << " to " << gc << "," << gr << ": "
                                       << expected.size() << " waypoints expected, " << actor.Waypoints().size()
                                       << " found; expanded " << reference.LastExpanded() << " vs "
                                       << finder.LastExpanded();
}

TEST_F(RandomGrids, FinderAndHeapGiveTheSortedListsRoutes) {
  std::mt19937 rng(2024);
  int differing = 0, searches = 0, longest = 0;
  for (int grid = 0; grid < 4000; ++grid) {
    Problem p = Build(rng);
    ListPathFinder reference(*sys);
    HeapPathFinder heap(*sys);
    PathFinder& fast = *sys->GetPathFinder();
    for (int k = 0; k < 2; ++k) {
      if (k == 1) {
        p.gc = int(rng() % sys->GetColumns());
        p.gr = int(rng() % sys->GetRows());
      }
      ++searches;
      const auto fastSame = SameAsReference(reference, fast, *p.actor, p.sc, p.sr, p.gc, p.gr, p.window);
      longest = std::max(longest, int(p.actor->Waypoints().size()));
      const auto heapSame = SameAsReference(reference, heap, *p.actor, p.sc, p.sr, p.gc, p.gr, p.window);
      if (!fastSame || !heapSame) {
        ++differing;
        ADD_FAILURE() << "grid " << grid << " search " << k << ": finder " << fastSame.message() << "; heap "
                      << heapSame.message();
        if (differing > 5) return;
      }
    }
  }
  EXPECT_EQ(searches, 8000);
  EXPECT_GT(longest, 60) << "the grids should give some long routes";
}

// One finder for hundreds of searches: its node states outlive many rounds
// of search numbers, which start again from 1 every 63 searches. A search
// that explores every reachable tile (the goal is walled in) opens each
// round, short ones fill it, so a state left from the round before would
// show in the next exploring search.
TEST_F(RandomGrids, OneFinderForManySearches) {
  sys = std::make_unique<AISystem>();
  ASSERT_TRUE(sys->Start(0, 0, 29 * 10, 29 * 10));
  for (int r = 20; r <= 24; ++r)
    for (int c = 20; c <= 24; ++c)
      if (r == 20 || r == 24 || c == 20 || c == 24) sys->GetGridTile(c, r).m_static = true;
  sys->GenClearenceMap();
  AIActor* actor = sys->AllocateActor(10, 10, 0);
  actor->SetMovementClass(1);
  ListPathFinder reference(*sys);
  PathFinder& fast = *sys->GetPathFinder();
  std::mt19937 rng(77);
  for (int search = 0; search < 300; ++search) {
    const int sc = int(rng() % 18), sr = int(rng() % 18);
    const bool explore = search % 63 == 0;
    const int gc = explore ? 22 : sc + 1, gr = explore ? 22 : sr;
    ASSERT_TRUE(SameAsReference(reference, fast, *actor, sc, sr, gc, gr, false)) << "search " << search;
  }
}

// The shared maps with problems from their own scenario files, one finder
// for all problems of a map (its search numbers run on).
TEST(SharedMaps, FinderGivesTheSortedListsRoutes) {
  constexpr size_t kProblems = 8;
  int maps = 0;
  for (const char* name : moving_ai::kSharedMaps) {
    moving_ai::Grid grid;
    if (!moving_ai::Load(name, kProblems, grid)) continue;
    ++maps;
    moving_ai::World world;
    ASSERT_TRUE(moving_ai::Build(grid, world)) << name;
    ListPathFinder reference(*world.system);
    PathFinder& fast = *world.system->GetPathFinder();
    for (const moving_ai::Problem& p : grid.problems)
      EXPECT_TRUE(SameAsReference(reference, fast, *world.actor, p.sc, p.sr, p.gc, p.gr, false)) << name;
    EXPECT_EQ(fast.HeapSearches(), 0u) << name << ": the buckets should hold every value of these maps";
  }
  if (maps == 0) GTEST_SKIP() << "no shared maps in " << moving_ai::MapsDir();
}

TEST_F(RandomGrids, EveryRouteIsAsCheapAsDijkstraToItsEnd) {
  std::mt19937 rng(99);
  int unreachable = 0;
  for (int grid = 0; grid < 1500; ++grid) {
    const Problem p = Build(rng);
    sys->GetPathFinder()->FindPath(*p.actor, p.sc, p.sr, p.gc, p.gr, p.window);
    const std::vector<AIPoint> route = p.actor->Waypoints();
    ASSERT_FALSE(route.empty());
    const std::vector<double> dist = Dijkstra(p);

    double cost = 0;
    int c = p.sc, r = p.sr;
    for (auto it = route.rbegin(); it != route.rend(); ++it) {
      const int nc = int(it->x), nr = int(it->y);
      if (nc == c && nr == r) continue;  // a route that stays on the start tile
      ASSERT_LE(std::max(std::abs(nc - c), std::abs(nr - r)), 1) << "grid " << grid << ": not a single step";
      ASSERT_TRUE(Enterable(p, nc, nr)) << "grid " << grid << ": entered a tile the actor does not fit";
      cost += nc != c && nr != r ? 1.1 : 1.0;
      c = nc;
      r = nr;
    }
    const int columns = sys->GetColumns();
    const double best = dist[size_t(c + r * columns)];
    ASSERT_NEAR(cost, best, 1e-3) << "grid " << grid << " route to " << c << "," << r;
    const bool goalReachable = std::isfinite(dist[size_t(p.gc + p.gr * columns)]);
    if (goalReachable)
      EXPECT_TRUE(c == p.gc && r == p.gr) << "grid " << grid << ": the reachable goal was not the end";
    else
      ++unreachable;
  }
  EXPECT_GT(unreachable, 50) << "the grids should hold unreachable goals too";
}

}  // namespace
