// Moving sprites: frame time with the frame finished (glFinish), the engine
// with batching on and off, against LÖVE drawing the same picture the same
// way (bench/love_peer's scene "sprites", Debian's love under an Xvfb this
// program starts), in one run (start-up against love: bench/startup_bench.py).
// Prints medians, draw calls per frame and the ratios (the engine's batched
// frame time over love's, the median of the rounds' ratios).
//
// With --churn K, K of the sprites (the oldest) are removed and K new ones
// created in every frame, on both sides.
//
//   sprite_bench [--frames F] [--rounds R] [--counts N,N,...] [--churn K]
#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "bench/LovePeer.h"
#include "engine/base/AllocatorPolicy.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;
using love_peer::median;
using love_peer::Xvfb;

namespace {

constexpr int kWidth = 800, kHeight = 600, kSize = 32;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Mover {
  Sprite* sprite;
  float x, y, vx, vy;
};

// The love game's sequence: the same places and speeds.
struct Lcg {
  uint64_t seed = 12345;
  int next(int bound) {
    seed = (seed * 1664525u + 1013904223u) % 4294967296u;
    return int((seed / 256) % uint64_t(bound));
  }
};

struct FrameFigures {
  double medianMs = 0;
  unsigned drawCalls = 0;
  double churnUs = 0;  // main thread, per sprite removed and created
};

FrameFigures runOurs(int count, int frames, bool batched, int churn) {
  std::vector<unsigned char> rgba;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      rgba.insert(rgba.end(), {uint8_t((x * 8) % 256), uint8_t((y * 8) % 256), uint8_t(((x + y) * 4) % 256), 255});
  Texture2D* texture = Texture2D::create();
  texture->initWithRGBA(rgba.data(), kSize, kSize);
  Scene* scene = Scene::create();
  Lcg lcg;
  std::deque<Mover> movers;
  auto add = [&] {
    Sprite* s = Sprite::createWithTexture(texture);
    scene->addChild(s);
    const float x = float(lcg.next(kWidth)), y = float(lcg.next(kHeight));
    const float vx = float(lcg.next(200) - 100), vy = float(lcg.next(200) - 100);
    movers.push_back({s, x, y, vx, vy});
  };
  for (int i = 0; i < count; ++i) add();
  Director* director = Director::getInstance();
  director->replaceScene(scene);
  SpriteBatcher::setEnabled(batched);
  std::vector<double> times, churnTimes;
  const float dt = 1.f / 60;
  for (int f = 0; f < frames; ++f) {
    const Clock::time_point t0 = Clock::now();
    // The oldest go, as many new ones come.
    for (int k = 0; k < churn && !movers.empty(); ++k) {
      movers.front().sprite->removeFromParent();
      movers.pop_front();
      add();
    }
    if (churn > 0 && f >= frames / 10) churnTimes.push_back(seconds(t0, Clock::now()) / churn);
    for (Mover& m : movers) {
      m.x += m.vx * dt;
      m.y += m.vy * dt;
      if (m.x < 0 || m.x > kWidth) m.vx = -m.vx;
      if (m.y < 0 || m.y > kHeight) m.vy = -m.vy;
      m.sprite->setPosition(m.x, m.y);
    }
    director->mainLoop(dt);
    glFinish();
    // The first tenth warms up.
    if (f >= frames / 10) times.push_back(seconds(t0, Clock::now()));
  }
  SpriteBatcher::setEnabled(true);
  return {median(times) * 1000, director->getDrawCallsLastFrame(), median(churnTimes) * 1e6};
}

}  // namespace

int main(int argc, char** argv) {
  // As in the game's process (`vantor run`, the device's library).
  mergeFreedBlocksAsTheyGo();
  trimHeapTopOnlyPastThreshold();
  int frames = 120;
  int rounds = 5;
  std::vector<int> counts = {1000, 5000, 20000};
  int churn = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--frames")) {
      frames = std::max(20, std::atoi(argv[i + 1]));
    } else if (!std::strcmp(argv[i], "--rounds")) {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (!std::strcmp(argv[i], "--churn")) {
      churn = std::max(0, std::atoi(argv[i + 1]));
    } else if (!std::strcmp(argv[i], "--counts")) {
      counts.clear();
      for (const char* p = argv[i + 1]; *p;) {
        const int n = std::atoi(p);
        if (n > 0 && n <= 200000) counts.push_back(n);
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
      }
    } else {
      std::fprintf(stderr, "usage: sprite_bench [--frames F] [--rounds R] [--counts N,N,...] [--churn K]\n");
      return 2;
    }
  }

  Xvfb xvfb;
  const bool peer = xvfb.start();
  if (!peer) std::printf("Xvfb or love not available: the engine's figures only\n");

  GLView* view = GLView::createHeadless(kWidth, kHeight);
  if (!view) {
    std::fprintf(stderr, "sprite_bench: no headless EGL context\n");
    xvfb.stop();
    return 1;
  }
  Director::getInstance()->setOpenGLView(view);

  if (churn > 0) std::printf("%d sprites removed and as many created in every frame\n", churn);
  std::printf("%-8s %12s %12s %12s %10s %10s %16s\n", "sprites", "batched ms", "single ms", "love ms",
              "calls", "love calls", "batched / love");
  // The machine may be shared: rounds alternate the engine and love, and the
  // figures are medians over the rounds.
  for (int n : counts) {
    std::vector<double> ours, theirs, ratios, churnUs;
    FrameFigures batched;
    love_peer::Figures love;
    for (int round = 0; round < rounds; ++round) {
      batched = runOurs(n, frames, true, churn);
      AutoreleasePool::getInstance()->clear();
      ours.push_back(batched.medianMs);
      churnUs.push_back(batched.churnUs);
      if (peer && love_peer::runScene(xvfb, "sprites", frames, {std::to_string(n), std::to_string(churn)}, &love)) {
        theirs.push_back(love.medianMs);
        ratios.push_back(batched.medianMs / love.medianMs);
      }
    }
    const FrameFigures single = runOurs(n, frames, false, churn);
    AutoreleasePool::getInstance()->clear();
    if (!ratios.empty())
      std::printf("%-8d %12.3f %12.3f %12.3f %10u %10u %16.2f\n", n, median(ours), single.medianMs,
                  median(theirs), batched.drawCalls, love.drawCalls, median(ratios));
    else
      std::printf("%-8d %12.3f %12.3f %12s %10u %10s %16s\n", n, median(ours), single.medianMs, "-",
                  batched.drawCalls, "-", "-");
    if (churn > 0)
      std::printf("%-8d removing and creating one sprite: %.2f us on the main thread\n", n, median(churnUs));
    std::fflush(stdout);
  }
  Director::destroyInstance();
  AutoreleasePool::getInstance()->clear();
  TextureCache::destroyInstance();
  GLProgramCache::destroyInstance();

  xvfb.stop();
  return 0;
}
