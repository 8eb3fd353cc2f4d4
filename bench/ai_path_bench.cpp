// Path finder: the specified sorted open list against the binary heap, in the
// same run, on the Moving AI benchmark maps (their own start and goal pairs)
// and on generated open grids. Prints per map the list/heap time ratio, the
// microseconds per search and the nodes expanded per second of each, and
// whether both gave the same routes.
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

#include "src/ai/AISystem.h"

namespace {

constexpr size_t kProblemsPerMap = 48;

struct Problem {
  int sc, sr, gc, gr;
};

struct Grid {
  int width = 0, height = 0;
  std::vector<bool> blocked;  // row-major, row 0 first
  std::vector<Problem> problems;
};

std::string MapsDir() {
  if (const char* dir = std::getenv("VANTOR_MAPS_DIR")) return dir;
  return VANTOR_MAPS_DIR;
}

bool LoadMovingAiMap(const std::string& name, Grid& grid) {
  std::ifstream map(MapsDir() + "/" + name + ".map");
  std::ifstream scen(MapsDir() + "/" + name + ".map.scen");
  if (!map || !scen) return false;
  std::string word, line;
  while (map >> word && word != "map") {
    if (word == "height") map >> grid.height;
    if (word == "width") map >> grid.width;
  }
  if (grid.width <= 0 || grid.height <= 0) return false;
  std::getline(map, line);
  grid.blocked.assign(size_t(grid.width) * size_t(grid.height), true);
  for (int r = 0; r < grid.height && std::getline(map, line); ++r)
    for (int c = 0; c < grid.width && c < int(line.size()); ++c) {
      const char t = line[size_t(c)];
      grid.blocked[size_t(c + r * grid.width)] = !(t == '.' || t == 'G' || t == 'S');
    }

  std::vector<Problem> all;
  std::getline(scen, line);  // version
  while (std::getline(scen, line)) {
    std::istringstream fields(line);
    int bucket, w, h;
    std::string mapName;
    Problem p;
    if (fields >> bucket >> mapName >> w >> h >> p.sc >> p.sr >> p.gc >> p.gr) all.push_back(p);
  }
  // Evenly over the file, which runs from short problems to long ones.
  for (size_t i = 0; i < kProblemsPerMap && !all.empty(); ++i)
    grid.problems.push_back(all[i * all.size() / kProblemsPerMap]);
  return !grid.problems.empty();
}

void MakeOpenGrid(int side, Grid& grid) {
  grid.width = grid.height = side;
  grid.blocked.assign(size_t(side) * size_t(side), false);
  std::mt19937 rng{unsigned(side)};
  auto tile = [&rng, side] { return int(rng() % unsigned(side)); };
  for (size_t i = 0; i < kProblemsPerMap; ++i) grid.problems.push_back(Problem{tile(), tile(), tile(), tile()});
}

// One map at a time is kept: the benchmarks of a map run one after another.
struct Loaded {
  std::string name;
  Grid grid;
  std::unique_ptr<AISystem> system;
  AIActor* actor = nullptr;
};

Loaded* Load(const std::string& name, int openSide) {
  static Loaded current;
  if (current.name == name && current.system) return &current;
  current = Loaded();
  current.name = name;
  if (openSide > 0)
    MakeOpenGrid(openSide, current.grid);
  else if (!LoadMovingAiMap(name, current.grid))
    return nullptr;
  GridTileSize = 1;
  current.system = std::make_unique<AISystem>();
  if (!current.system->Start(0, 0, current.grid.width - 1, current.grid.height - 1)) return nullptr;
  for (int r = 0; r < current.grid.height; ++r)
    for (int c = 0; c < current.grid.width; ++c)
      if (current.grid.blocked[size_t(c + r * current.grid.width)]) current.system->GetGridTile(c, r).m_static = true;
  current.system->GenClearenceMap();
  current.actor = current.system->AllocateActor(1, 1, 0);  // half extents 0
  current.actor->SetMovementClass(1);
  return &current;
}

struct Summary {
  double secondsPerSuite = 0;
  double expandedPerSuite = 0;
  size_t searches = 0;
  uint64_t routeDigest = 0;
};
std::map<std::string, std::map<std::string, Summary>> g_summary;  // map → structure → figures
std::vector<std::string> g_order;

template <class Finder>
void Search(benchmark::State& state, const std::string& name, int openSide, const char* structure) {
  Loaded* loaded = Load(name, openSide);
  if (!loaded) {
    state.SkipWithError("map not found");
    return;
  }
  Finder finder(*loaded->system);
  const std::vector<Problem>& problems = loaded->grid.problems;
  uint64_t digest = 0;
  double expanded = 0;
  for (const Problem& p : problems) {
    finder.FindPath(*loaded->actor, p.sc, p.sr, p.gc, p.gr, false);
    expanded += double(finder.LastExpanded());
    for (const AIPoint& w : loaded->actor->Waypoints()) digest = digest * 1000003u + uint64_t(w.x * 4096 + w.y);
  }
  for (auto _ : state) {
    for (const Problem& p : problems) {
      finder.FindPath(*loaded->actor, p.sc, p.sr, p.gc, p.gr, false);
      benchmark::DoNotOptimize(loaded->actor->Waypoints().data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(problems.size()));
  state.counters["nodes/s"] = benchmark::Counter(expanded, benchmark::Counter::kIsIterationInvariantRate);
  Summary& s = g_summary[name][structure];
  s.expandedPerSuite = expanded;
  s.searches = problems.size();
  s.routeDigest = digest;
}

// Console output plus, at the end, one line per map comparing the two.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      // Search/<map>/<structure>/<options>
      std::istringstream name(run.benchmark_name());
      std::string family, map, structure;
      if (!std::getline(name, family, '/') || !std::getline(name, map, '/') || !std::getline(name, structure, '/'))
        continue;
      g_summary[map][structure].secondsPerSuite = run.real_accumulated_time / double(run.iterations);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-16s %8s %12s %12s %14s %14s %s\n", "map", "ratio", "list us", "heap us", "list nodes/s",
                "heap nodes/s", "routes");
    for (const std::string& name : g_order) {
      auto found = g_summary.find(name);
      if (found == g_summary.end()) continue;
      const Summary& list = found->second["list"];
      const Summary& heap = found->second["heap"];
      if (list.secondsPerSuite <= 0 || heap.secondsPerSuite <= 0) continue;
      const double n = double(heap.searches);
      std::printf("%-16s %7.1fx %12.1f %12.1f %14.3g %14.3g %s\n", name.c_str(),
                  list.secondsPerSuite / heap.secondsPerSuite, list.secondsPerSuite / n * 1e6,
                  heap.secondsPerSuite / n * 1e6, list.expandedPerSuite / list.secondsPerSuite,
                  heap.expandedPerSuite / heap.secondsPerSuite,
                  list.routeDigest == heap.routeDigest && list.expandedPerSuite == heap.expandedPerSuite ? "same"
                                                                                                         : "DIFFER");
    }
  }
};

void Register(const std::string& name, int openSide) {
  g_order.push_back(name);
  benchmark::RegisterBenchmark(("Search/" + name + "/list").c_str(), [name, openSide](benchmark::State& s) {
    Search<ListPathFinder>(s, name, openSide, "list");
  })->Unit(benchmark::kMillisecond)->MinTime(0.3);
  benchmark::RegisterBenchmark(("Search/" + name + "/heap").c_str(), [name, openSide](benchmark::State& s) {
    Search<PathFinder>(s, name, openSide, "heap");
  })->Unit(benchmark::kMillisecond)->MinTime(0.3);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const char* name : {"arena", "lak303d", "den011d", "den520d", "Berlin_0_256", "brc202d", "AR0011SR",
                           "random512-10-0", "32room_000", "maze512-1-0", "ArcticStation", "Berlin_0_1024", "orz900d"}) {
    std::ifstream probe(MapsDir() + "/" + name + ".map");
    if (probe)
      Register(name, 0);
    else
      std::fprintf(stderr, "skipping %s: not in %s\n", name, MapsDir().c_str());
  }
  for (int side : {128, 256, 512}) Register("open" + std::to_string(side), side);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
