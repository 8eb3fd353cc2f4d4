// Skeleton animation per frame on one core, for 1000 instances of a
// generated skeleton of 30 bones and 30 region attachments: animation apply,
// world transforms and vertex generation, apart and together (microseconds
// per skeleton, and the share of a 10 microsecond budget); and the draw
// calls of 100 such nodes sharing one atlas page on the headless view.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/GeneratedSkeleton.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Director.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/spine/AnimationState.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/SkeletonBatch.h"
#include "engine/spine/SkeletonJson.h"

using namespace engine::spine;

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

// Keeps the atlas and the skeleton data read through it together. Members are destroyed in reverse
// order, so the fixture lets go of the data before the atlas goes.
struct Fixture {
  std::unique_ptr<Atlas> atlas;
  std::shared_ptr<SkeletonData> data;
  engine::Texture2D* page = nullptr;

  explicit Fixture(engine::Texture2D* texture) {
    std::string error;
    atlas = Atlas::parse(kAtlas, &error);
    page = texture;
    atlas->setPageTexture(0, page);
    SkeletonJson reader(atlas.get());
    data = reader.readSkeletonData(generatedSkeletonJson(kBones), "bench.json");
  }
};

// The state holds a pointer to mixes, so mixes must be declared before it and an Instance must
// stay at one address; makeInstances therefore allocates each one separately.
struct Instance {
  Skeleton skeleton;
  AnimationStateData mixes;
  AnimationState state;
  explicit Instance(const SkeletonData* d) : skeleton(d), mixes(d), state(&mixes) {
    state.setAnimation(0, "move", true);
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

// 100 nodes on one page: draw calls in a frame (one per node: each node's
// attachments form a single run).
void BM_DrawCalls100(benchmark::State& state) {
  engine::GLView* view = engine::GLView::createHeadless(256, 256);
  if (!view) {
    state.SkipWithError("no headless EGL context");
    return;
  }
  // Holds the view past the director's teardown, until the texture and program caches below are
  // destroyed; the release at the end balances it.
  view->retain();
  auto* director = engine::Director::getInstance();
  director->setOpenGLView(view);
  engine::Scene* scene = engine::Scene::create();
  director->runWithScene(scene);
  std::vector<unsigned char> pixels(64 * 64 * 4, 255);
  engine::Texture2D* texture = engine::Texture2D::create();
  texture->initWithRGBA(pixels.data(), 64, 64);
  {
    // The inner block makes the atlas outlive the nodes built on its data, which go with the
    // director and the pool, and still end before the texture cache does.
    Fixture fixture(texture);
    for (int i = 0; i < 100; ++i) {
      SkeletonAnimation* node = SkeletonAnimation::createWithData(fixture.data);
      // A 10 by 10 grid with a step of 25: node 37 sits at (175, 75), and the last at (225, 225),
      // within the 256x256 view.
      node->setPosition(static_cast<float>(i % 10 * 25), static_cast<float>(i / 10 * 25));
      node->setAnimation(0, "move", true);
      scene->addChild(node);
    }
    for (auto _ : state) director->mainLoop(1.f / 60);
    // Read before the director is destroyed. It is the last frame's count, not an average; 100
    // calls would give 1.0 per node.
    state.counters["draw_calls"] = director->getDrawCallsLastFrame();
    state.counters["draw_calls_per_node"] = director->getDrawCallsLastFrame() / 100.0;
    engine::Director::destroyInstance();
    engine::AutoreleasePool::getInstance()->clear();
  }
  engine::TextureCache::destroyInstance();
  engine::GLProgramCache::destroyInstance();
  view->release();
  engine::AutoreleasePool::getInstance()->clear();
}
BENCHMARK(BM_DrawCalls100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
