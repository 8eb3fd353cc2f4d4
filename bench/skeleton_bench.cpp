// Skeleton animation per frame on one core, for 1000 instances of a
// generated skeleton of 30 bones and 30 region attachments: animation apply,
// world transforms and vertex generation, apart and together (microseconds
// per skeleton, and the share of a 10 microsecond budget); and frames of 10,
// 100 and 500 such nodes sharing one atlas page on the headless view, drawn
// through the sprite batcher against node by node: draw calls per frame and
// the frame-time ratios, printed at the end. Then a character with two IK
// legs, a transform constraint, a path of 10 bones and 10 physics bones
// against the same skeleton without constraints, per skeleton and in frames
// of 100 nodes, and the reading of files of 10,000 and 100,000 bones; and
// the loading of the same skeletons from their JSON and from their binary
// twin (written by scripts/skel_from_json.py): time and the memory the load
// takes at its peak. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/GeneratedSkeleton.h"
#include "engine/base/AllocatorPolicy.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/spine/AnimationState.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/SkeletonBatch.h"
#include "engine/spine/SkeletonBinary.h"
#include "engine/spine/SkeletonJson.h"

using namespace engine::spine;

// Bytes held by the allocations of this thread while counting, and their peak.
namespace heap {
thread_local bool counting = false;
thread_local size_t held = 0, peak = 0;
}  // namespace heap

void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (heap::counting) {
    heap::held += malloc_usable_size(p);
    heap::peak = std::max(heap::peak, heap::held);
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (p && heap::counting) heap::held -= std::min(heap::held, malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

// Passed to the skeleton generator, so it sets how many bones each instance must pose per frame.
constexpr int kBones = 30;
constexpr int kInstances = 1000;
constexpr double kBudgetMicros = 10;

// One 64x64 page with four 16x16 regions. Region c is stored rotated and d is trimmed: its offsets
// place the 16x16 pixels one pixel in from the edges of an 18x18 original, so vertex generation
// meets those cases too.
const char* const kAtlas =
    "page.png\nsize: 64, 64\nfilter: Linear, Linear\n"
    "a\n  bounds: 0, 0, 16, 16\nb\n  bounds: 16, 0, 16, 16\n"
    "c\n  bounds: 0, 16, 16, 16\n  rotate: true\n"
    "d\n  bounds: 16, 16, 16, 16\n  offsets: 1, 1, 18, 18\n";

struct Fixture {
  std::unique_ptr<Atlas> atlas;
  std::shared_ptr<SkeletonData> data;
  engine::Texture2D* page = nullptr;

  explicit Fixture(engine::Texture2D* texture, const std::string& json = generatedSkeletonJson(kBones)) {
    std::string error;
    atlas = Atlas::parse(kAtlas, &error);
    page = texture;
    atlas->setPageTexture(0, page);
    SkeletonJson reader(atlas.get());
    data = reader.readSkeletonData(json, "bench.json");
  }
};

struct Instance {
  Skeleton skeleton;
  AnimationStateData mixes;
  AnimationState state;
  explicit Instance(const SkeletonData* d, const char* animation = "move") : skeleton(d), mixes(d), state(&mixes) {
    state.setAnimation(0, animation, true);
  }
};

std::vector<std::unique_ptr<Instance>> makeInstances(const SkeletonData* data) {
  std::vector<std::unique_ptr<Instance>> out;
  for (int i = 0; i < kInstances; ++i) {
    out.push_back(std::make_unique<Instance>(data));
    // Spread the instances over the animation.
    out.back()->state.update(i * 0.001f);
  }
  return out;
}

// Bit flags, so one benchmark argument selects any mix of phases: 1 | 2 | 4 = 7 runs them all.
enum Phase { kApply = 1, kWorld = 2, kVertices = 4, kAll = 7 };

void BM_SkeletonFrame(benchmark::State& state) {
  Fixture fixture(engine::Texture2D::create());
  if (!fixture.data) {
    state.SkipWithError("the generated skeleton did not load");
    return;
  }
  auto instances = makeInstances(fixture.data.get());
  SkeletonBatch batch;
  const int phases = static_cast<int>(state.range(0));
  // Poses every skeleton once outside the timed loop, so the runs that measure only world
  // transforms or only vertices work on an animated pose.
  for (auto& i : instances) {
    i->state.apply(i->skeleton);
    i->skeleton.updateWorldTransform();
  }
  size_t vertices = 0;
  for (auto _ : state) {
    for (auto& i : instances) {
      if (phases & kApply) {
        i->state.update(1.f / 60);
        i->state.apply(i->skeleton);
      }
      if (phases & kWorld) i->skeleton.updateWorldTransform();
      if (phases & kVertices) {
        batch.build(i->skeleton, Color{});
        vertices = batch.vertices().size();
      }
    }
    benchmark::DoNotOptimize(vertices);
  }
  // Elapsed time over (skeletons x 1e-6): microseconds per skeleton.
  const double skeletons = static_cast<double>(state.iterations()) * kInstances;
  // The rate divides the value by elapsed seconds and the inversion flips it. With 100 iterations,
  // 100,000 skeletons give 0.1; over 0.5 s that is 0.2, inverted 5 microseconds each. The share
  // multiplies by the budget of 10 first: 1.0 / 0.5 = 2, inverted 0.5.
  const auto perUnit = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
  state.counters["us_per_skeleton"] = benchmark::Counter(skeletons * 1e-6, perUnit);
  state.counters["share_of_budget"] =
      benchmark::Counter(skeletons * 1e-6 * kBudgetMicros, perUnit);
  state.counters["vertices"] = static_cast<double>(vertices);
  state.SetLabel(phases == kAll     ? "apply + world + vertices"
                 : phases == kApply ? "apply"
                 : phases == kWorld ? "world"
                                    : "vertices");
  engine::AutoreleasePool::getInstance()->clear();
}
// An iteration covers 1000 skeletons, so its milliseconds read directly as microseconds per
// skeleton.
BENCHMARK(BM_SkeletonFrame)->Arg(kApply)->Arg(kWorld)->Arg(kVertices)->Arg(kAll)->Unit(benchmark::kMillisecond);

// N animated nodes of the generated skeleton on one page, in a grid over
// the view, drawn at a scale: at 1 the regions are 16 points wide; at 0.05
// they cover almost no pixels, so a frame is the CPU's and the driver's work.
class NodeScene {
 public:
  NodeScene(int nodes, float scale, const std::string& json = generatedSkeletonJson(kBones),
            const char* animation = "move")
      : m_texture(engine::Texture2D::create()) {
    std::vector<unsigned char> pixels(64 * 64 * 4, 255);
    m_texture->initWithRGBA(pixels.data(), 64, 64);
    m_fixture = std::make_unique<Fixture>(m_texture, json);
    if (!m_fixture->data) return;
    engine::Scene* scene = engine::Scene::create();
    for (int i = 0; i < nodes; ++i) {
      SkeletonAnimation* node = SkeletonAnimation::createWithData(m_fixture->data);
      node->setPosition(static_cast<float>(i % 20 * 25), static_cast<float>(i / 20 % 20 * 25));
      node->setScale(scale);
      node->setAnimation(0, animation, true);
      // Spread over the animation.
      node->update(static_cast<float>(i) * 0.01f);
      scene->addChild(node);
    }
    engine::Director::getInstance()->replaceScene(scene);
    m_ready = true;
  }
  ~NodeScene() {
    // The nodes go before the atlas their data points into.
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    engine::Director::getInstance()->mainLoop(0);
  }
  bool ready() const { return m_ready; }

 private:
  engine::Texture2D* m_texture;
  std::unique_ptr<Fixture> m_fixture;
  bool m_ready = false;
};

// One frame, finished: what the GL does counts.
void frame() {
  engine::Director::getInstance()->mainLoop(1.f / 60);
  glFinish();
}

// Frames of N nodes (range 0) at scale range 2 / 100, through the sprite
// batcher (range 1 = 1) or node by node (0). Counters: draw calls per frame
// and per node.
void BM_SkeletonNodes(benchmark::State& state) {
  auto* director = engine::Director::getInstance();
  if (!director->getOpenGLView()) {
    state.SkipWithError("no headless EGL context");
    return;
  }
  const int nodes = static_cast<int>(state.range(0));
  const bool batched = state.range(1) != 0;
  NodeScene scene(nodes, static_cast<float>(state.range(2)) / 100.f);
  if (!scene.ready()) {
    state.SkipWithError("the generated skeleton did not load");
    return;
  }
  engine::SpriteBatcher::setEnabled(batched);
  for (auto _ : state) frame();
  engine::SpriteBatcher::setEnabled(true);
  const double calls = director->getDrawCallsLastFrame();
  state.counters["draws/frame"] = calls;
  state.counters["draws/node"] = calls / nodes;
  state.SetLabel(batched ? "batched" : "node by node");
}
BENCHMARK(BM_SkeletonNodes)
    ->ArgsProduct({{10, 100, 500}, {0, 1}, {100, 5}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The machine is shared: rounds of batched and node-by-node frames back to
// back (which goes first alternates); the median of the rounds' ratios.
void printRatio(int nodes, float scale) {
  NodeScene scene(nodes, scale);
  if (!scene.ready()) return;
  constexpr int kRounds = 9, kFrames = 20;
  unsigned calls[2] = {0, 0};
  std::vector<double> ratios;
  for (int round = 0; round < kRounds; ++round) {
    double time[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const int batched = (round + k) % 2;
      engine::SpriteBatcher::setEnabled(batched != 0);
      frame();  // settles the state
      const auto t0 = std::chrono::steady_clock::now();
      for (int f = 0; f < kFrames; ++f) frame();
      time[batched] = seconds(t0, std::chrono::steady_clock::now());
      calls[batched] = engine::Director::getInstance()->getDrawCallsLastFrame();
    }
    ratios.push_back(time[1] / time[0]);
  }
  engine::SpriteBatcher::setEnabled(true);
  std::sort(ratios.begin(), ratios.end());
  std::printf("%d skeletons at scale %.2f: draw calls per frame %u batched vs %u node by node (%.3f vs %.2f per node); "
              "frame time batched / node by node: %.2f (rounds %.2f to %.2f)\n",
              nodes, scale, calls[1], calls[0], double(calls[1]) / nodes, double(calls[0]) / nodes,
              ratios[ratios.size() / 2], ratios.front(), ratios.back());
}

// One update of a posed character as a node does it: state, clock, world
// transforms with the constraints.
void updateCharacter(Instance& i) {
  i.state.update(1.f / 60);
  i.state.apply(i.skeleton);
  i.skeleton.update(1.f / 60);
  i.skeleton.updateWorldTransform();
}

std::vector<std::unique_ptr<Instance>> makeCharacters(const SkeletonData* data, int count) {
  std::vector<std::unique_ptr<Instance>> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(std::make_unique<Instance>(data, "walk"));
    out.back()->state.update(i * 0.001f);
  }
  return out;
}

// Per-skeleton update of the character, with constraints (range 0 = 1) or
// without: microseconds per skeleton.
void BM_CharacterUpdate(benchmark::State& state) {
  const bool constrained = state.range(0) != 0;
  Fixture fixture(engine::Texture2D::create(), characterSkeletonJson(constrained));
  if (!fixture.data) {
    state.SkipWithError("the character did not load");
    return;
  }
  auto instances = makeCharacters(fixture.data.get(), kInstances);
  for (auto _ : state)
    for (auto& i : instances) updateCharacter(*i);
  const double skeletons = static_cast<double>(state.iterations()) * kInstances;
  state.counters["us_per_skeleton"] =
      benchmark::Counter(skeletons * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(constrained ? "constraints" : "no constraints");
  engine::AutoreleasePool::getInstance()->clear();
}
BENCHMARK(BM_CharacterUpdate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Reading a file of N bones with a slot each (range 0): microseconds per bone.
void BM_ReadBoneTree(benchmark::State& state) {
  const int bones = static_cast<int>(state.range(0));
  const std::string json = boneTreeSkeletonJson(bones);
  for (auto _ : state) {
    SkeletonJson reader(nullptr);
    auto data = reader.readSkeletonData(json, "tree.json");
    if (!data) {
      state.SkipWithError(reader.getError().c_str());
      return;
    }
    benchmark::DoNotOptimize(data->bones.size());
  }
  state.counters["us_per_bone"] = benchmark::Counter(static_cast<double>(state.iterations()) * bones * 1e-6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadBoneTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The same rounds for the constraints: 1000 characters updated with and
// without them, 100 nodes drawn with and without them, and the per-bone
// reading time of 100,000 bones against 10,000.
void printConstraintRatios() {
  constexpr int kRounds = 9;
  Fixture with(engine::Texture2D::create(), characterSkeletonJson(true));
  Fixture without(engine::Texture2D::create(), characterSkeletonJson(false));
  if (!with.data || !without.data) return;
  auto a = makeCharacters(with.data.get(), kInstances), b = makeCharacters(without.data.get(), kInstances);
  std::vector<double> updates;
  for (int round = 0; round < kRounds; ++round) {
    double time[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const int constrained = (round + k) % 2;
      auto& set = constrained ? a : b;
      const auto t0 = std::chrono::steady_clock::now();
      for (int repeat = 0; repeat < 5; ++repeat)
        for (auto& i : set) updateCharacter(*i);
      time[constrained] = seconds(t0, std::chrono::steady_clock::now());
    }
    updates.push_back(time[1] / time[0]);
  }
  std::printf("character update with / without constraints (2 IK legs, a transform, a path of 10, 10 physics): "
              "%.2f\n", median(updates));
  if (engine::Director::getInstance()->getOpenGLView()) {
    std::vector<double> frames;
    for (int round = 0; round < kRounds; ++round) {
      double time[2] = {0, 0};
      for (int k = 0; k < 2; ++k) {
        const int constrained = (round + k) % 2;
        NodeScene scene(100, 1, characterSkeletonJson(constrained != 0), "walk");
        frame();
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < 20; ++f) frame();
        time[constrained] = seconds(t0, std::chrono::steady_clock::now());
      }
      frames.push_back(time[1] / time[0]);
    }
    std::printf("frame of 100 character nodes with / without constraints: %.2f (bound 1.5)\n", median(frames));
  }
  std::vector<double> reads;
  for (int round = 0; round < 3; ++round) {
    double perBone[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const int bones = k ? 100000 : 10000;
      const std::string json = boneTreeSkeletonJson(bones);
      const auto t0 = std::chrono::steady_clock::now();
      SkeletonJson reader(nullptr);
      auto data = reader.readSkeletonData(json, "tree.json");
      perBone[k] = seconds(t0, std::chrono::steady_clock::now()) / bones;
      if (!data) return;
    }
    reads.push_back(perBone[1] / perBone[0]);
  }
  std::printf("reading time per bone, 100,000 bones / 10,000 bones: %.2f\n", median(reads));
}

// The skeletons loaded from both forms: the generated one of 30 bones, the
// character with constraints and a tree of 3000 animated bones.
struct Twin {
  const char* name;
  std::string json, binary;
};

// The binary twin of a JSON text, by the project's writer; empty when python3 or the writer fails.
std::string binaryTwin(const std::string& json) {
  const std::string in = "/tmp/skeleton_bench_twin.json", out = "/tmp/skeleton_bench_twin.skel";
  std::ofstream(in) << json;
  const std::string command = "python3 " VANTOR_SOURCE_DIR "/scripts/skel_from_json.py " + in + " " + out;
  if (std::system(command.c_str()) != 0) return std::string();
  std::ifstream file(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<Twin>& twins() {
  static std::vector<Twin> list = [] {
    std::vector<Twin> t = {{"30 bones with regions", generatedSkeletonJson(kBones), ""},
                           {"character with constraints", characterSkeletonJson(true), ""},
                           {"3000 bones with regions", generatedSkeletonJson(3000), ""}};
    for (Twin& twin : t) twin.binary = binaryTwin(twin.json);
    return t;
  }();
  return list;
}

std::unique_ptr<SkeletonData> load(const Twin& twin, bool binary, const Atlas* atlas) {
  if (binary) return SkeletonBinary(atlas).readSkeletonData(twin.binary, "twin.skel");
  return SkeletonJson(atlas).readSkeletonData(twin.json, "twin.json");
}

// Loading skeleton range(0) from JSON (range(1) 0) or from its binary twin (1).
void BM_LoadSkeleton(benchmark::State& state) {
  const Twin& twin = twins()[static_cast<size_t>(state.range(0))];
  const bool binary = state.range(1) != 0;
  if (twin.binary.empty()) {
    state.SkipWithError("no binary twin (python3 scripts/skel_from_json.py failed)");
    return;
  }
  std::string error;
  std::unique_ptr<Atlas> atlas = Atlas::parse(kAtlas, &error);
  for (auto _ : state) {
    auto data = load(twin, binary, atlas.get());
    if (!data) {
      state.SkipWithError("the skeleton does not load");
      return;
    }
    benchmark::DoNotOptimize(data->bones.size());
  }
  state.SetLabel(std::string(twin.name) + (binary ? ", binary" : ", JSON"));
}
BENCHMARK(BM_LoadSkeleton)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Per skeleton: JSON load time over binary load time (alternating rounds,
// the median), and the peak heap of each load over the data it leaves.
void printLoadRatios() {
  std::string error;
  std::unique_ptr<Atlas> atlas = Atlas::parse(kAtlas, &error);
  for (const Twin& twin : twins()) {
    if (twin.binary.empty()) return;
    std::vector<double> ratios;
    for (int round = 0; round < 9; ++round) {
      double time[2] = {0, 0};
      for (int k = 0; k < 2; ++k) {
        const int binary = (round + k) % 2;
        const auto t0 = std::chrono::steady_clock::now();
        for (int repeat = 0; repeat < 5; ++repeat) benchmark::DoNotOptimize(load(twin, binary != 0, atlas.get()));
        time[binary] = seconds(t0, std::chrono::steady_clock::now());
      }
      ratios.push_back(time[0] / time[1]);
    }
    size_t peak[2], kept[2];
    for (int binary = 0; binary < 2; ++binary) {
      heap::held = heap::peak = 0;
      heap::counting = true;
      auto data = load(twin, binary != 0, atlas.get());
      kept[binary] = heap::held;
      peak[binary] = heap::peak;
      data.reset();
      heap::counting = false;
    }
    std::printf("load of %s (JSON %zu bytes, binary %zu): JSON time / binary time %.2f; peak heap during the load "
                "JSON %zu KiB, binary %zu KiB (JSON / binary %.2f), the data itself %zu KiB\n",
                twin.name, twin.json.size(), twin.binary.size(), median(ratios), peak[0] / 1024, peak[1] / 1024,
                static_cast<double>(peak[0]) / static_cast<double>(peak[1]), kept[1] / 1024);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // As in the game's process (`vantor run`, the device's library).
  engine::mergeFreedBlocksAsTheyGo();
  engine::trimHeapTopOnlyPastThreshold();
  engine::GLView* view = engine::GLView::createHeadless(512, 512);
  if (view) {
    view->retain();
    engine::Director::getInstance()->setOpenGLView(view);
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
  }
  benchmark::RunSpecifiedBenchmarks();
  if (view)
    for (float scale : {1.f, 0.05f})
      for (int nodes : {10, 100, 500}) printRatio(nodes, scale);
  printConstraintRatios();
  printLoadRatios();
  engine::Director::destroyInstance();
  engine::AutoreleasePool::getInstance()->clear();
  engine::TextureCache::destroyInstance();
  engine::GLProgramCache::destroyInstance();
  if (view) view->release();
  engine::AutoreleasePool::getInstance()->clear();
  return 0;
}
