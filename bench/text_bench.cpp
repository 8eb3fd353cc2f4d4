// Text labels: 200 labels whose strings change in every frame (and the same
// labels unchanged), the frame finished (glFinish), against LÖVE printing the
// same strings in the same font, size and places (bench/love_peer's scene
// "text", Debian's love under an Xvfb this program starts), in one run.
// Rounds alternate the engine and love; the figures are medians over them.
//
//   text_bench [--frames F] [--rounds R] [--labels N]
#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/LovePeer.h"
#include "engine/base/AllocatorPolicy.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Scene.h"

using namespace engine;
using love_peer::median;

namespace {

constexpr int kWidth = 800, kHeight = 600, kFontSize = 16;
using Clock = std::chrono::steady_clock;

// The love game's strings and places.
std::string text(int i, int frame) {
  // The number steps by 7919 modulo 100000 from one frame to the next, so a label's string differs
  // in every frame. Label 3 in frame 2 gives (15838 + 314187) % 100000, hence "Label 3: 30025".
  // The LL factors keep the products in 64 bits.
  return "Label " + std::to_string(i) + ": " + std::to_string((frame * 7919LL + i * 104729LL) % 100000);
}

// One run's result on the engine's side; love_peer::Figures is the peer's, which is why main
// qualifies that name.
struct Figures {
  double medianMs = 0;
  unsigned drawCalls = 0;
};

// Builds a new scene of count labels, makes it the director's scene and times frames mainLoop
// steps. The draw calls returned are those of the last frame, not a median.
Figures runOurs(int count, int frames, bool changing) {
  Scene* scene = Scene::create();
  std::vector<LabelTTF*> labels;
  for (int i = 0; i < count; ++i) {
    LabelTTF* label = LabelTTF::create(text(i, 0), LabelTTF::kFallbackFont, kFontSize, TextHAlignment::LEFT);
    label->setAnchorPoint(Vec2(0, 1));
    // Ten columns 76 apart and rows 29 apart, counted down from the top edge. Label 23 is in
    // column 3, row 2: x = 40 + 228 = 268, y = 600 - 73 = 527.
    label->setPosition(float(40 + (i % 10) * 76), float(kHeight - (15 + (i / 10) * 29)));
    scene->addChild(label);
    labels.push_back(label);
  }
  Director* director = Director::getInstance();
  director->replaceScene(scene);
  std::vector<double> times;
  for (int f = 0; f < frames; ++f) {
    // The clock starts before the strings are set, so the cost of changing them counts towards the
    // frame.
    const Clock::time_point t0 = Clock::now();
    if (changing)
      for (int i = 0; i < count; ++i) labels[size_t(i)]->setString(text(i, f));
    director->mainLoop(1.f / 60);
    // Waits until the GL commands are carried out; otherwise only their submission would be timed.
    glFinish();
    // The first tenth warms up.
    if (f >= frames / 10) times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return {median(times) * 1000, director->getDrawCallsLastFrame()};
}

}  // namespace

int main(int argc, char** argv) {
  // As in the game's process (`vantor run`, the device's library).
  mergeFreedBlocksAsTheyGo();
  trimHeapTopOnlyPastThreshold();
  int frames = 200, rounds = 5, count = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--frames")) {
      // At least 20 frames leave 18 timed after the warm-up of 2; text that is no number reads as
      // 0 and becomes 20 too.
      frames = std::max(20, std::atoi(argv[i + 1]));
    } else if (!std::strcmp(argv[i], "--rounds")) {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (!std::strcmp(argv[i], "--labels")) {
      count = std::clamp(std::atoi(argv[i + 1]), 1, 10000);
    } else {
      std::fprintf(stderr, "usage: text_bench [--frames F] [--rounds R] [--labels N]\n");
      return 2;
    }
  }
  love_peer::Xvfb xvfb;
  const bool peer = xvfb.start();
  if (!peer) std::printf("Xvfb or love not available: the engine's figures only\n");
  GLView* view = GLView::createHeadless(kWidth, kHeight);
  if (!view) {
    std::fprintf(stderr, "text_bench: no headless EGL context\n");
    return 1;
  }
  Director::getInstance()->setOpenGLView(view);
  Director::getInstance()->runWithScene(Scene::create());

  std::printf("%-10s %8s %10s %10s %8s %11s %12s\n", "labels", "count", "ours ms", "love ms", "calls",
              "love calls", "ours / love");
  for (bool changing : {true, false}) {
    std::vector<double> ours, theirs, ratios;
    Figures mine;
    love_peer::Figures love;
    for (int round = 0; round < rounds; ++round) {
      mine = runOurs(count, frames, changing);
      // Drained after each round, so that objects one round left in the pool don't pile up in the
      // next.
      AutoreleasePool::getInstance()->clear();
      ours.push_back(mine.medianMs);
      if (peer && love_peer::runScene(xvfb, "text", frames,
                                      {std::to_string(count), changing ? "1" : "0", LabelTTF::kFallbackFont,
                                       std::to_string(kFontSize)},
                                      &love)) {
        theirs.push_back(love.medianMs);
        // Each ratio pairs two runs of the same round, so a slow spell of the machine tends to
        // weigh on both sides.
        ratios.push_back(mine.medianMs / love.medianMs);
      }
    }
    const char* kind = changing ? "changing" : "unchanged";
    // Empty without the peer, and also when its scene failed in every round; dashes then stand in
    // for love's columns.
    if (!ratios.empty())
      std::printf("%-10s %8d %10.3f %10.3f %8u %11u %12.2f\n", kind, count, median(ours), median(theirs),
                  mine.drawCalls, love.drawCalls, median(ratios));
    else
      std::printf("%-10s %8d %10.3f %10s %8u %11s %12s\n", kind, count, median(ours), "-", mine.drawCalls, "-", "-");
    std::fflush(stdout);
  }
  Director::destroyInstance();
  AutoreleasePool::getInstance()->clear();
  TextureCache::destroyInstance();
  GLProgramCache::destroyInstance();
  return 0;
}
