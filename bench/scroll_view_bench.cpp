// Frame time of a list widget that a finger drags up and down, holding
// 10,000 items against one holding 10, on the headless GL view. Both show
// the same rows; the items outside the clip are hidden, so both draw the
// same number of GL calls. Prints the frame-time and main-thread-time
// ratios and the draw calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TouchDispatcher.h"
#include "src/ui/DuckScrollView.h"
#include "src/ui/UnpagedScrollView.h"

using namespace engine;

namespace {

constexpr float kRow = 50;
const Rect kClip(0, 100, 300, 200);

Node* rows(int count) {
  Node* content = Node::create();
  for (int i = 0; i < count; ++i) {
    LayerColor* item = LayerColor::create(Color4B(40, 120, 200, 255), 100, kRow);
    item->setIgnoreAnchorPointForPosition(false);
    item->setAnchorPoint(Vec2(0, 1));
    content->addChild(item);
  }
  return content;
}

Layer* makeView(bool paged, int count) {
  if (paged) {
    DuckScrollView* view = DuckScrollView::CreateDuckScrollView(rows(count), 1, 0, 300, 0, SCROLL_VIEW_VERTICAL, 1, 10);
    view->SetClipTouchView(kClip);
    return view;
  }
  UnpagedScrollView* view =
      UnpagedScrollView::CreateUnpagedScrollView(rows(count), 1, 0, 300, 0, SCROLL_VIEW_VERTICAL, 0);
  view->SetClipTouchView(kClip, kClip);
  return view;
}

// One frame per iteration; the finger sweeps up and down the clip in steps
// of 10, so the rows shown are the same whatever the list's length.
void scrollFrames(benchmark::State& state, bool paged) {
  GLView* glView = GLView::createHeadless(667, 375);
  if (!glView) {
    state.SkipWithError("no headless EGL context");
    return;
  }
  Director* director = Director::getInstance();
  director->setOpenGLView(glView);
  Scene* scene = Scene::create();
  director->runWithScene(scene);
  Layer* view = makeView(paged, static_cast<int>(state.range(0)));
  view->setTouchEnabled(true);
  scene->addChild(view);
  director->mainLoop(1.f / 60);

  Touch* finger = new Touch(1, Vec2(150, 150));
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Began, {finger});
  float y = 150, step = 10;
  unsigned draws = 0, frames = 0;
  for (auto _ : state) {
    if (y + step > 290 || y + step < 110) step = -step;
    y += step;
    finger->moveTo(Vec2(150, y));
    TouchDispatcher::getInstance()->dispatch(TouchPhase::Moved, {finger});
    director->mainLoop(1.f / 60);
    draws += director->getDrawCallsLastFrame();
    ++frames;
  }
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Cancelled, {finger});
  finger->release();
  state.counters["draws/frame"] = frames ? static_cast<double>(draws) / frames : 0;
  Director::destroyInstance();
  AutoreleasePool::getInstance()->clear();
  TouchDispatcher::destroyInstance();
}

void BM_UnpagedScroll(benchmark::State& state) { scrollFrames(state, false); }
void BM_PagedScroll(benchmark::State& state) { scrollFrames(state, true); }
// The machine is shared: the closing ratio takes the median of five runs.
BENCHMARK(BM_UnpagedScroll)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PagedScroll)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Keeps each benchmark's median time per frame and draw calls for the closing lines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double seconds = 0, cpuSeconds = 0, draws = 0;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.aggregate_name != "median") continue;
      Figures& f = m_runs[run.run_name.function_name + "/" + run.run_name.args];
      f.seconds = run.GetAdjustedRealTime() / 1e6;
      f.cpuSeconds = run.GetAdjustedCPUTime() / 1e6;
      auto draws = run.counters.find("draws/frame");
      if (draws != run.counters.end()) f.draws = draws->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void ratio(const char* what, const std::string& name) const {
    auto small = m_runs.find(name + "/10"), large = m_runs.find(name + "/10000");
    if (small == m_runs.end() || large == m_runs.end() || small->second.seconds <= 0 ||
        small->second.cpuSeconds <= 0)
      return;
    std::printf(
        "%s: with 10,000 items / with 10: frame time %.2f, main-thread time %.2f; draw calls per frame %.1f vs "
        "%.1f\n",
        what, large->second.seconds / small->second.seconds, large->second.cpuSeconds / small->second.cpuSeconds,
        large->second.draws, small->second.draws);
  }

 private:
  std::map<std::string, Figures> m_runs;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.ratio("unpaged view", "BM_UnpagedScroll");
  reporter.ratio("paged view", "BM_PagedScroll");
  return 0;
}
