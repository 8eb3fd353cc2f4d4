// Path finder: the sorted open list (the reference), the binary heap, the
// system's finder, an independent bucket-queue A* on a flat padded grid
// (bench/PaddedGridSearch.h) and a breadth-first pass as the floor, in the
// same run, on the Moving AI benchmark maps (their own start and goal pairs)
// and on generated open grids. Prints per map the microseconds per search and
// the nanoseconds per expanded node of each, the system's finder's time per
// search over the independent A*'s, whether list, heap and finder gave the
// same routes and expansions, and whether the finder's routes cost what the
// independent A* finds optimal.
//
// The maps are read from VANTOR_MAPS_DIR (environment) or the folder compiled
// in; maps that are missing are skipped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/MovingAiMap.h"
#include "bench/PaddedGridSearch.h"
#include "src/ai/AISystem.h"

namespace {

using moving_ai::Grid;
using moving_ai::Problem;

constexpr size_t kProblemsPerMap = 48;

// One map at a time is kept: the benchmarks of a map run one after another.
struct Loaded {
  std::string name;
  Grid grid;
  moving_ai::World world;
};

Loaded* Load(const std::string& name, int openSide) {
  static Loaded current;
  if (current.name == name && current.world.system) return &current;
  current = Loaded();
  current.name = name;
  if (openSide > 0)
    moving_ai::MakeOpenGrid(openSide, kProblemsPerMap, current.grid);
  else if (!moving_ai::Load(name, kProblemsPerMap, current.grid))
    return nullptr;
  if (!moving_ai::Build(current.grid, current.world)) return nullptr;
  return &current;
}

struct Summary {
  double secondsPerSuite = 0;
  double expandedPerSuite = 0;
  size_t searches = 0;
  uint64_t routeDigest = 0;
  std::vector<int> costs;  // per problem, in tenths; -1 when the goal was not reached
};
std::map<std::string, std::map<std::string, Summary>> g_summary;  // map → search → figures
std::vector<std::string> g_order;

// The cost in tenths of a route as the system's finders give it (from the end
// tile back to the first step), -1 when it does not end at the goal.
int RouteCost(const std::vector<AIPoint>& route, const Problem& p) {
  if (p.sc == p.gc && p.sr == p.gr) return 0;
  if (route.empty() || int(route.front().x) != p.gc || int(route.front().y) != p.gr) return -1;
  int cost = 0, c = p.sc, r = p.sr;
  for (auto w = route.rbegin(); w != route.rend(); ++w) {
    cost += int(w->x) != c && int(w->y) != r ? 11 : 10;
    c = int(w->x);
    r = int(w->y);
  }
  return cost;
}

// The system's finders, on the system's grid and actor.
template <class Finder>
struct SystemSearch {
  explicit SystemSearch(Loaded& l) : loaded(l), finder(*l.world.system) {}
  int Run(const Problem& p) {
    finder.FindPath(*loaded.world.actor, p.sc, p.sr, p.gc, p.gr, false);
    return RouteCost(loaded.world.actor->Waypoints(), p);
  }
  const std::vector<AIPoint>* Route() const { return &loaded.world.actor->Waypoints(); }
  size_t LastExpanded() const { return finder.LastExpanded(); }
  Loaded& loaded;
  Finder finder;
};

// The independent searches, on the map's tiles alone.
template <class Search>
struct PeerSearch {
  explicit PeerSearch(Loaded& l) : search(l.grid) {}
  int Run(const Problem& p) { return search.Search(p.sc, p.sr, p.gc, p.gr); }
  const std::vector<AIPoint>* Route() const { return nullptr; }
  size_t LastExpanded() const { return search.LastExpanded(); }
  Search search;
};

template <class Runner>
void Search(benchmark::State& state, const std::string& name, int openSide, const char* structure) {
  Loaded* loaded = Load(name, openSide);
  if (!loaded) {
    state.SkipWithError("map not found");
    return;
  }
  Runner runner(*loaded);
  const std::vector<Problem>& problems = loaded->grid.problems;
  Summary& s = g_summary[name][structure];
  s = Summary();
  for (const Problem& p : problems) {
    s.costs.push_back(runner.Run(p));
    s.expandedPerSuite += double(runner.LastExpanded());
    if (const std::vector<AIPoint>* route = runner.Route())
      for (const AIPoint& w : *route) s.routeDigest = s.routeDigest * 1000003u + uint64_t(w.x * 4096 + w.y);
  }
  s.searches = problems.size();
  for (auto _ : state)
    for (const Problem& p : problems) benchmark::DoNotOptimize(runner.Run(p));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(problems.size()));
  state.counters["nodes/s"] =
      benchmark::Counter(s.expandedPerSuite, benchmark::Counter::kIsIterationInvariantRate);
}

const char* const kSearches[] = {"list", "heap", "finder", "astar", "bfs"};

// Console output plus, at the end, one line per map comparing the searches.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      // Search/<map>/<search>/<options>
      std::istringstream name(run.benchmark_name());
      std::string family, map, structure;
      if (!std::getline(name, family, '/') || !std::getline(name, map, '/') || !std::getline(name, structure, '/'))
        continue;
      g_summary[map][structure].secondsPerSuite = run.real_accumulated_time / double(run.iterations);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-15s", "map");
    for (const char* search : kSearches) std::printf(" %9s", (std::string(search) + " us").c_str());
    for (const char* search : kSearches) std::printf(" %9s", (std::string(search) + " ns/n").c_str());
    std::printf(" %12s %6s %5s\n", "finder/astar", "routes", "costs");
    double worst = 0;
    for (const std::string& name : g_order) {
      auto found = g_summary.find(name);
      if (found == g_summary.end()) continue;
      bool complete = true;
      for (const char* search : kSearches) complete = complete && found->second[search].secondsPerSuite > 0;
      if (!complete) continue;
      const Summary& list = found->second["list"];
      const Summary& heap = found->second["heap"];
      const Summary& finder = found->second["finder"];
      const Summary& astar = found->second["astar"];
      std::printf("%-15s", name.c_str());
      for (const char* search : kSearches) {
        const Summary& s = found->second[search];
        std::printf(" %9.1f", s.secondsPerSuite / double(s.searches) * 1e6);
      }
      for (const char* search : kSearches) {
        const Summary& s = found->second[search];
        std::printf(" %9.1f", s.secondsPerSuite / s.expandedPerSuite * 1e9);
      }
      const bool same = list.routeDigest == heap.routeDigest && list.routeDigest == finder.routeDigest &&
                        list.expandedPerSuite == heap.expandedPerSuite &&
                        list.expandedPerSuite == finder.expandedPerSuite;
      const double ratio = finder.secondsPerSuite / astar.secondsPerSuite;
      worst = std::max(worst, ratio);
      std::printf(" %11.2fx %6s %5s\n", ratio, same ? "same" : "DIFFER",
                  finder.costs == astar.costs ? "same" : "DIFFER");
    }
    std::printf("us: microseconds per search; ns/n: nanoseconds per expanded node (each search's own count);\n"
                "finder/astar: the system's finder's time per search over the independent A*'s (worst %.2fx);\n"
                "routes: list, heap and finder gave the same waypoints and expansion counts; costs: the\n"
                "finder's routes cost, in tenths, what the independent A* finds optimal.\n",
                worst);
  }
};

void Register(const std::string& name, int openSide) {
  g_order.push_back(name);
  auto add = [&](const char* structure, void (*run)(benchmark::State&, const std::string&, int, const char*)) {
    benchmark::RegisterBenchmark(("Search/" + name + "/" + structure).c_str(),
                                 [name, openSide, structure, run](benchmark::State& s) {
                                   run(s, name, openSide, structure);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3);
  };
  add("list", Search<SystemSearch<ListPathFinder>>);
  add("heap", Search<SystemSearch<HeapPathFinder>>);
  add("finder", Search<SystemSearch<PathFinder>>);
  add("astar", Search<PeerSearch<padded_grid::BucketQueueAStar>>);
  add("bfs", Search<PeerSearch<padded_grid::BreadthFirst>>);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const char* name : moving_ai::kSharedMaps) {
    std::ifstream probe(moving_ai::MapsDir() + "/" + name + ".map");
    if (probe)
      Register(name, 0);
    else
      std::fprintf(stderr, "skipping %s: not in %s\n", name, moving_ai::MapsDir().c_str());
  }
  for (int side : {128, 256, 512}) Register("open" + std::to_string(side), side);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
