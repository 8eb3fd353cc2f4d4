// Path finder: the sorted open list (the reference), the binary heap, the system's
// bucket finder and a plain indexed-heap A* baseline, in the same run, on the
// Moving AI benchmark maps (their own start and goal pairs) and on generated
// open grids. Prints per map the list/heap time ratio, the microseconds per
// search and the nodes expanded per second of each, the bucket finder against
// the baseline and the heap, and whether list, heap and bucket gave the same
// routes.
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
#include "src/ai/AISystem.h"

namespace {

using moving_ai::Grid;
using moving_ai::Problem;

constexpr size_t kProblemsPerMap = 48;

// A plain A* on the same cost model (eight neighbours, 1 and 1.1, chessboard
// heuristic, the class-1 clearance test): flat arrays of g, f, parent and
// state, an indexed binary heap on f, the touched nodes reset after each
// search. The baseline the system's finder is measured against.
class IndexedHeapAStar {
 public:
  explicit IndexedHeapAStar(const AISystem& system)
      : m_system(system), m_columns(system.GetColumns()), m_rows(system.GetRows()) {
    const size_t n = size_t(m_columns) * size_t(m_rows);
    m_g.assign(n, 0.f);
    m_f.assign(n, 0.f);
    m_parent.assign(n, -1);
    m_slot.assign(n, -1);
    m_state.assign(n, 0);
    m_heap.reserve(n);
    m_touched.reserve(n);
  }

  // The route from the goal (or the explored tile nearest it) back to the
  // first step, as the system's finder gives it.
  void FindPath(AIActor& actor, int sc, int sr, int gc, int gr) {
    std::vector<AIPoint>& route = actor.Waypoints();
    route.clear();
    m_expanded = 0;
    const int need = actor.GetHalfHeight() < 0 ? 1 : actor.GetHalfHeight() + 1;
    const int start = sc + sr * m_columns;
    m_g[size_t(start)] = 0;
    m_f[size_t(start)] = float(std::max(std::abs(sc - gc), std::abs(sr - gr)));
    Open(start);
    int best = -1, end = -1;
    while (!m_heap.empty()) {
      const int cur = PopMin();
      m_state[size_t(cur)] = 2;
      ++m_expanded;
      const float h = m_f[size_t(cur)] - m_g[size_t(cur)];
      if (best < 0 || h < m_f[size_t(best)] - m_g[size_t(best)]) best = cur;
      const int cc = cur % m_columns, cr = cur / m_columns;
      if (cc == gc && cr == gr) {
        end = cur;
        break;
      }
      for (int r = std::max(cr - 1, 0); r <= std::min(cr + 1, m_rows - 1); ++r)
        for (int c = std::max(cc - 1, 0); c <= std::min(cc + 1, m_columns - 1); ++c) {
          const int n = c + r * m_columns;
          if (n == cur || m_state[size_t(n)] == 2 || m_system.GetClearance(n) < need) continue;
          const float g = m_g[size_t(cur)] + (c != cc && r != cr ? 1.1f : 1.f);
          const float f = g + float(std::max(std::abs(c - gc), std::abs(r - gr)));
          if (m_state[size_t(n)] == 1) {
            if (!(f < m_f[size_t(n)])) continue;
            m_g[size_t(n)] = g;
            m_f[size_t(n)] = f;
            m_parent[size_t(n)] = cur;
            SiftUp(size_t(m_slot[size_t(n)]));
          } else {
            m_g[size_t(n)] = g;
            m_f[size_t(n)] = f;
            m_parent[size_t(n)] = cur;
            Open(n);
          }
        }
    }
    if (end < 0) end = best;
    for (int n = end; n >= 0 && (n != start || route.empty()); n = m_parent[size_t(n)])
      route.push_back(AIPoint{float(n % m_columns), float(n / m_columns)});
    for (int n : m_touched) {
      m_state[size_t(n)] = 0;
      m_parent[size_t(n)] = -1;
      m_slot[size_t(n)] = -1;
    }
    m_touched.clear();
    m_heap.clear();
  }
  size_t LastExpanded() const { return m_expanded; }

 private:
  void Open(int n) {
    m_state[size_t(n)] = 1;
    m_touched.push_back(n);
    m_heap.push_back(n);
    m_slot[size_t(n)] = int(m_heap.size() - 1);
    SiftUp(m_heap.size() - 1);
  }
  int PopMin() {
    const int top = m_heap.front();
    m_heap.front() = m_heap.back();
    m_slot[size_t(m_heap.front())] = 0;
    m_heap.pop_back();
    if (!m_heap.empty()) SiftDown(0);
    return top;
  }
  void SiftUp(size_t i) {
    const int n = m_heap[i];
    const float f = m_f[size_t(n)];
    while (i > 0) {
      const size_t p = (i - 1) / 2;
      if (!(f < m_f[size_t(m_heap[p])])) break;
      m_heap[i] = m_heap[p];
      m_slot[size_t(m_heap[i])] = int(i);
      i = p;
    }
    m_heap[i] = n;
    m_slot[size_t(n)] = int(i);
  }
  void SiftDown(size_t i) {
    const int n = m_heap[i];
    const float f = m_f[size_t(n)];
    const size_t size = m_heap.size();
    for (;;) {
      size_t child = 2 * i + 1;
      if (child >= size) break;
      if (child + 1 < size && m_f[size_t(m_heap[child + 1])] < m_f[size_t(m_heap[child])]) ++child;
      if (!(m_f[size_t(m_heap[child])] < f)) break;
      m_heap[i] = m_heap[child];
      m_slot[size_t(m_heap[i])] = int(i);
      i = child;
    }
    m_heap[i] = n;
    m_slot[size_t(n)] = int(i);
  }

  const AISystem& m_system;
  int m_columns, m_rows;
  std::vector<float> m_g, m_f;
  std::vector<int> m_parent, m_slot;
  std::vector<uint8_t> m_state;
  std::vector<int> m_heap, m_touched;
  size_t m_expanded = 0;
};

// The baseline takes the same arguments as the finders.
struct Baseline : IndexedHeapAStar {
  using IndexedHeapAStar::IndexedHeapAStar;
  void FindPath(AIActor& actor, int sc, int sr, int gc, int gr, bool) {
    IndexedHeapAStar::FindPath(actor, sc, sr, gc, gr);
  }
};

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
  Finder finder(*loaded->world.system);
  const std::vector<Problem>& problems = loaded->grid.problems;
  uint64_t digest = 0;
  double expanded = 0;
  for (const Problem& p : problems) {
    finder.FindPath(*loaded->world.actor, p.sc, p.sr, p.gc, p.gr, false);
    expanded += double(finder.LastExpanded());
    for (const AIPoint& w : loaded->world.actor->Waypoints()) digest = digest * 1000003u + uint64_t(w.x * 4096 + w.y);
  }
  for (auto _ : state) {
    for (const Problem& p : problems) {
      finder.FindPath(*loaded->world.actor, p.sc, p.sr, p.gc, p.gr, false);
      benchmark::DoNotOptimize(loaded->world.actor->Waypoints().data());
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
    std::printf("\n%-15s %9s %9s %9s %9s %9s %9s %9s %9s %9s %8s %s\n", "map", "list/heap", "list us",
                "heap us", "bucket us", "base us", "heap n/s", "bucket n/s", "base n/s", "b/base", "b/heap",
                "routes");
    for (const std::string& name : g_order) {
      auto found = g_summary.find(name);
      if (found == g_summary.end()) continue;
      const Summary& list = found->second["list"];
      const Summary& heap = found->second["heap"];
      const Summary& bucket = found->second["bucket"];
      const Summary& base = found->second["baseline"];
      if (list.secondsPerSuite <= 0 || heap.secondsPerSuite <= 0 || bucket.secondsPerSuite <= 0 ||
          base.secondsPerSuite <= 0)
        continue;
      const double n = double(heap.searches);
      auto rate = [](const Summary& s) { return s.expandedPerSuite / s.secondsPerSuite; };
      const bool same = list.routeDigest == heap.routeDigest && list.routeDigest == bucket.routeDigest &&
                        list.expandedPerSuite == heap.expandedPerSuite &&
                        list.expandedPerSuite == bucket.expandedPerSuite;
      std::printf("%-15s %8.1fx %9.1f %9.1f %9.1f %9.1f %9.3g %9.3g %9.3g %8.2fx %7.2fx %s\n", name.c_str(),
                  list.secondsPerSuite / heap.secondsPerSuite, list.secondsPerSuite / n * 1e6,
                  heap.secondsPerSuite / n * 1e6, bucket.secondsPerSuite / n * 1e6,
                  base.secondsPerSuite / n * 1e6, rate(heap), rate(bucket), rate(base), rate(bucket) / rate(base),
                  heap.secondsPerSuite / bucket.secondsPerSuite, same ? "same" : "DIFFER");
    }
    std::printf("b/base: the system's bucket finder's expansions per second over the indexed-heap baseline's;\n"
                "b/heap: the heap finder's time per search over the bucket finder's; routes: list, heap and\n"
                "bucket gave the same waypoints and expansion counts.\n");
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
  add("list", Search<ListPathFinder>);
  add("heap", Search<HeapPathFinder>);
  add("bucket", Search<PathFinder>);
  add("baseline", Search<Baseline>);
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
