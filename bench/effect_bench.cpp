// Effect sprites on the headless GL view: a frame of 1000 effect sprites
// (add colour, grey and multiply, mask 0x0E, all mid-fade) against a frame of
// 1000 plain sprites of the same picture and against LÖVE drawing the same
// picture at the same places through one shader of the same colour rules,
// each copy sending its own factors (bench/love_peer's scene "effects",
// Debian's love under an Xvfb this program starts), in the same run; and the
// time to create one effect sprite (composing its program's texts, the first
// one of its kind also compiling and linking it).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/LovePeer.h"
#include "engine/base/AllocatorPolicy.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "src/effects/EffectModules.h"
#include "src/effects/MultiEffectSprite.h"

using namespace engine;

namespace {

constexpr int kSprites = 1000;
constexpr int kFadingMask = 0x0E;

Texture2D* g_texture = nullptr;

Texture2D* makeTexture() {
  std::vector<unsigned char> rgba;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) rgba.insert(rgba.end(), {uint8_t(x * 8), uint8_t(y * 8), 128, 255});
  Texture2D* t = Texture2D::create();
  if (!t->initWithRGBA(rgba.data(), 32, 32)) return nullptr;
  t->retain();
  return t;
}

// A fresh running scene with the sprites spread over the frame; frames end
// with glFinish so that the software renderer's work is inside the time.
template <class Make>
void runFrames(benchmark::State& state, Make make) {
  Scene* scene = Scene::create();
  Director::getInstance()->replaceScene(scene);
  const Size win = Director::getInstance()->getWinSize();
  for (int i = 0; i < int(state.range(0)); ++i) {
    Sprite* sprite = make();
    sprite->setPosition(float(i * 37 % int(win.width)), float(i * 53 % int(win.height)));
    scene->addChild(sprite);
  }
  Director::getInstance()->setFrameEndCallback([] { glFinish(); });
  for (auto _ : state) Director::getInstance()->mainLoop(1.f / 60);
  Director::getInstance()->setFrameEndCallback(nullptr);
  Director::getInstance()->replaceScene(Scene::create());
  Director::getInstance()->mainLoop(1.f / 60);
}

void BM_PlainSprites(benchmark::State& state) {
  runFrames(state, [] { return Sprite::createWithTexture(g_texture); });
}
BENCHMARK(BM_PlainSprites)->Arg(kSprites)->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The second argument 1: each sprite fades at its own pace, so no two draw
// with the same values (and none shares a batch).
void BM_EffectSprites(benchmark::State& state) {
  const bool ownValues = state.range(1) != 0;
  int made = 0;
  runFrames(state, [ownValues, &made] {
    MultiEffectSprite* sprite = MultiEffectSprite::create(Sprite::createWithTexture(g_texture), kFadingMask);
    const float duration = ownValues ? 1e5f + float(made++) : 1e6f;
    for (EFFECT_TYPE type : {EFFECT_ADD_COLOR_FADING, EFFECT_GRAY_FADING, EFFECT_MUL_COLOR_FADING})
      static_cast<EffectFadingBase*>(sprite->GetEffectPtr(type))->StartFading(duration);
    static_cast<EffectAddColorFading*>(sprite->GetEffectPtr(EFFECT_ADD_COLOR_FADING))->SetAddColor(Color3B(90, 20, 0));
    static_cast<EffectMulColorFading*>(sprite->GetEffectPtr(EFFECT_MUL_COLOR_FADING))
        ->SetMulColor(Color3B(200, 255, 90));
    return sprite;
  });
}
BENCHMARK(BM_EffectSprites)
    ->Args({kSprites, 0})
    ->Args({100, 0})
    ->Args({kSprites, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// One effect sprite made and dropped; the second argument is its mask.
void BM_CreateEffectSprite(benchmark::State& state) {
  const int mask = int(state.range(0));
  for (auto _ : state) {
    MultiEffectSprite* sprite = MultiEffectSprite::create(Sprite::createWithTexture(g_texture), mask);
    benchmark::DoNotOptimize(sprite);
    AutoreleasePool::getInstance()->clear();
  }
}
BENCHMARK(BM_CreateEffectSprite)->Arg(kFadingMask)->Arg(0xFF)->Unit(benchmark::kMillisecond)->UseRealTime();

// Made, drawn once in a frame of its own and dropped: the software renderer
// finishes compiling a program when it is first drawn.
void BM_CreateAndDrawEffectSprite(benchmark::State& state) {
  Scene* scene = Scene::create();
  Director::getInstance()->replaceScene(scene);
  for (auto _ : state) {
    MultiEffectSprite* sprite = MultiEffectSprite::create(Sprite::createWithTexture(g_texture), kFadingMask);
    scene->addChild(sprite);
    Director::getInstance()->mainLoop(1.f / 60);
    glFinish();
    scene->removeChild(sprite);
  }
}
BENCHMARK(BM_CreateAndDrawEffectSprite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CreatePlainSprite(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(Sprite::createWithTexture(g_texture));
    AutoreleasePool::getInstance()->clear();
  }
}
BENCHMARK(BM_CreatePlainSprite)->Unit(benchmark::kMillisecond)->UseRealTime();

// LÖVE's mean frame of `count` effect sprites, the median of `rounds` runs; 0 without love.
double loveFrameMs(const love_peer::Xvfb& xvfb, int count, int rounds) {
  std::vector<double> means;
  love_peer::Figures figures;
  for (int round = 0; round < rounds; ++round)
    if (love_peer::runScene(xvfb, "effects", 300, {std::to_string(count)}, &figures)) means.push_back(figures.meanMs);
  return love_peer::median(means);
}

// Keeps each benchmark's mean wall time per iteration for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred) m_ms[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double ms(const std::string& prefix) const {
    for (const auto& entry : m_ms)
      if (entry.first.rfind(prefix, 0) == 0) return entry.second;
    return 0;
  }

 private:
  std::map<std::string, double> m_ms;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // As in the game's process (`vantor run`, the device's library).
  engine::mergeFreedBlocksAsTheyGo();
  engine::trimHeapTopOnlyPastThreshold();
  GLView* view = GLView::createHeadless(1334, 750);
  if (!view) {
    std::fprintf(stderr, "effect_bench: no headless EGL context\n");
    return 1;
  }
  Director::getInstance()->setOpenGLView(view);
  Director::getInstance()->runWithScene(Scene::create());
  FileUtils::getInstance()->setSearchPaths({EFFECT_SAMPLE_DIR "/"});
  g_texture = makeTexture();
  if (!g_texture) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  love_peer::Xvfb xvfb;
  const bool peer = xvfb.start();
  if (!peer) std::printf("Xvfb or love not available: no ratios to love\n");
  for (int count : {kSprites, 100}) {
    const std::string arg = "/" + std::to_string(count) + "/";
    const double plain = reporter.ms("BM_PlainSprites" + arg);
    const double love = peer ? loveFrameMs(xvfb, count, 3) : 0;
    for (const char* values : {"0", "1"}) {
      const double effect = reporter.ms("BM_EffectSprites" + arg + values + "/");
      if (effect <= 0) continue;
      const char* kind = values[0] == '1' ? "each with its own values" : "with the same values";
      if (plain > 0)
        std::printf("frame of %d effect sprites (0x%02X) %s / frame of %d plain sprites: %.2f\n", count,
                    kFadingMask, kind, count, effect / plain);
      if (love > 0)
        std::printf("frame of %d effect sprites (0x%02X) %s / love's frame of %d shaded sprites: %.2f "
                    "(%.3f / %.3f ms)\n",
                    count, kFadingMask, kind, count, effect / love, effect, love);
    }
  }
  xvfb.stop();
  const double drawn = reporter.ms("BM_CreateAndDrawEffectSprite"), empty = reporter.ms("BM_PlainSprites/0/");
  if (drawn > 0 && empty > 0)
    std::printf("frame that creates and first draws one effect sprite (0x0E) / empty frame: %.2f (%.3f ms more)\n",
                drawn / empty, drawn - empty);
  const double create = reporter.ms("BM_CreateEffectSprite/14/"), createAll = reporter.ms("BM_CreateEffectSprite/255/");
  const double createPlain = reporter.ms("BM_CreatePlainSprite");
  if (create > 0 && createPlain > 0)
    std::printf("creating one effect sprite (0x0E) / one plain sprite: %.0f (%.3f ms); "
                "with all eight modules: %.3f ms\n",
                create / createPlain, create, createAll);
  g_texture->release();
  Director::destroyInstance();
  AutoreleasePool::getInstance()->clear();
  return 0;
}
