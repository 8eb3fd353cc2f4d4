// The vertices of 1000 posed instances of the generated skeleton (30 bones,
// 30 regions) built for drawing as they are, with every slot inside the
// range of a clipping polygon (a square, or a concave dart that is cut into
// convex parts every frame), and with every slot tinted in two colours:
// microseconds per skeleton and runs (draw calls at most) per skeleton, and,
// printed at the end, each kind's time over the plain skeleton's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/GeneratedSkeleton.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/render/Texture2D.h"
#include "engine/spine/AnimationState.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonBatch.h"
#include "engine/spine/SkeletonJson.h"

using namespace engine::spine;

namespace {

constexpr int kBones = 30;
constexpr int kInstances = 1000;

const char* const kAtlas =
    "page.png\nsize: 64, 64\n"
    "a\n  bounds: 0, 0, 16, 16\nb\n  bounds: 16, 0, 16, 16\n"
    "c\n  bounds: 0, 16, 16, 16\n  rotate: true\n"
    "d\n  bounds: 16, 16, 16, 16\n  offsets: 1, 1, 18, 18\n";

enum Kind { kPlain, kSquare, kDart, kTwoColor, kKinds };
const char* const kNames[] = {"plain", "clipped by a square", "clipped by a concave dart", "two-colour"};

void replaceFirst(std::string* s, const std::string& from, const std::string& to) {
  s->replace(s->find(from), from.size(), to);
}

std::string skeletonOf(Kind kind) {
  std::string json = generatedSkeletonJson(kBones);
  if (kind == kTwoColor) {
    for (size_t at; (at = json.find("\"attachment\": \"r\" }")) != std::string::npos;)
      json.replace(at, 19, "\"attachment\": \"r\", \"dark\": \"402010\" }");
  } else if (kind != kPlain) {
    const std::string polygon = kind == kSquare ? "\"vertexCount\": 4, \"vertices\": [-40, -40, 40, -40, 40, 40, -40, 40]"
                                                : "\"vertexCount\": 5, \"vertices\": [-40, -37, 45, -30, 11, 4, 40, 43, -34, 34]";
    replaceFirst(&json, "\"slots\": [ ", "\"slots\": [ { \"name\": \"clip\", \"bone\": \"b0\", \"attachment\": \"clip\" }, ");
    replaceFirst(&json, "\"attachments\": { ", "\"attachments\": { \"clip\": { \"clip\": { \"type\": \"clipping\", " + polygon + " } }, ");
  }
  return json;
}

struct Instances {
  std::unique_ptr<Atlas> atlas;
  std::shared_ptr<SkeletonData> data;
  std::vector<std::unique_ptr<Skeleton>> skeletons;
  SkeletonBatch batch;

  explicit Instances(Kind kind) {
    std::string error;
    atlas = Atlas::parse(kAtlas, &error);
    atlas->setPageTexture(0, engine::Texture2D::create());
    SkeletonJson reader(atlas.get());
    data = reader.readSkeletonData(skeletonOf(kind), "bench.json");
    if (!data) return;
    AnimationStateData mixes(data.get());
    AnimationState state(&mixes);
    state.setAnimation(0, "move", true);
    for (int i = 0; i < kInstances; ++i) {
      // Spread over the animation.
      state.update(0.001f);
      skeletons.push_back(std::make_unique<Skeleton>(data.get()));
      state.apply(*skeletons.back());
      skeletons.back()->updateWorldTransform();
    }
  }
  // Runs per skeleton, over all instances.
  size_t buildAll() {
    size_t runs = 0;
    for (const auto& s : skeletons) {
      batch.build(*s, Color{});
      runs += batch.runs().size();
    }
    return runs;
  }
};

void BM_SkeletonVertices(benchmark::State& state) {
  Instances instances(static_cast<Kind>(state.range(0)));
  if (!instances.data) {
    state.SkipWithError("the skeleton did not load");
    return;
  }
  size_t runs = 0;
  for (auto _ : state) benchmark::DoNotOptimize(runs = instances.buildAll());
  const double skeletons = static_cast<double>(state.iterations()) * kInstances;
  state.counters["us_per_skeleton"] =
      benchmark::Counter(skeletons * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["runs_per_skeleton"] = static_cast<double>(runs) / kInstances;
  state.SetLabel(kNames[state.range(0)]);
  engine::AutoreleasePool::getInstance()->clear();
}
BENCHMARK(BM_SkeletonVertices)->DenseRange(kPlain, kKinds - 1)->Unit(benchmark::kMillisecond);

// The machine is shared: rounds of each kind back to back against the plain
// skeleton (which goes first alternates); the median of the rounds' ratios.
void printRatios() {
  Instances plain(kPlain);
  for (int kind = kSquare; kind < kKinds; ++kind) {
    Instances other(static_cast<Kind>(kind));
    if (!plain.data || !other.data) return;
    constexpr int kRounds = 9, kBuilds = 5;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
      double time[2] = {0, 0};
      for (int k = 0; k < 2; ++k) {
        const int which = (round + k) % 2;
        Instances& measured = which ? other : plain;
        const auto t0 = std::chrono::steady_clock::now();
        for (int b = 0; b < kBuilds; ++b) benchmark::DoNotOptimize(measured.buildAll());
        time[which] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      }
      ratios.push_back(time[1] / time[0]);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("%s / plain: vertex building %.2fx (rounds %.2f to %.2f); runs per skeleton %.2f vs %.2f\n",
                kNames[kind], ratios[ratios.size() / 2], ratios.front(), ratios.back(),
                double(other.buildAll()) / kInstances, double(plain.buildAll()) / kInstances);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  printRatios();
  engine::AutoreleasePool::getInstance()->clear();
  return 0;
}
