/*
 * Gathers per-frame numbers of the running game and draws them as a panel with text and a graph
 * over the frame. addFrame stores times in two ring buffers that share one write position; draw
 * unrolls them for the graph, and framesPerSecond averages them for the text. The panel is built
 * on the first draw with a valid GL context and stays outside the game's scene, so its nodes are
 * not counted. The caller passes textureBytes to collectFrameStats to keep the label's texture out
 * of the game's total.
 */
#include "host/StatsOverlay.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/render/DrawPrimitives.h"
#include "engine/render/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"
#include "host/PixelOverlay.h"

namespace {

constexpr float kPanelWidth = 260.f;
constexpr float kPanelHeight = 190.f;
constexpr float kMargin = 8.f;
constexpr float kTextSize = 13.f;
constexpr float kGraphHeight = 60.f;
// The graph's top stands for two frames of a 60 Hz display; longer frames are cut.
constexpr float kGraphMs = 1000.f / 30.f;
// The text changes a few times a second: readable, and no label made every frame.
constexpr auto kTextInterval = std::chrono::milliseconds(250);

// Counts the node itself and its whole subtree; null gives 0, so a missing scene or notification
// node adds nothing.
size_t countNodes(const engine::Node* node) {
  if (!node) return 0;
  size_t count = 1;
  for (const engine::Node* child : node->getChildren()) count += countNodes(child);
  return count;
}

}  // namespace

// The last frames' work times as a line, oldest at the left, over a mark at
// one 60 Hz frame.
class FrameGraph : public engine::Node {
 public:
  static FrameGraph* create(float width, float height) {
    auto* graph = new FrameGraph();
    graph->init();
    graph->setContentSize(engine::Size(width, height));
    graph->autorelease();
    return graph;
  }
  std::vector<float> values;  // ms, oldest first

  void draw() override {
    namespace dp = engine::DrawPrimitives;
    const engine::Size s = getContentSize();
    dp::drawSolidRect(engine::Vec2(0, 0), engine::Vec2(s.width, s.height), engine::Color4F(0.f, 0.f, 0.f, 0.5f));
    dp::setDrawColor4B(120, 200, 120, 255);
    // One 60 Hz frame is half of kGraphMs, so on a graph 60 high the mark sits at 30.
    const float budget = s.height * (1000.f / 60.f) / kGraphMs;
    dp::drawLine(engine::Vec2(0, budget), engine::Vec2(s.width, budget));
    if (values.size() < 2) return;
    std::vector<engine::Vec2> points;
    points.reserve(values.size());
    // The step comes from the full history, not from the values present: a young graph grows from
    // the left and reaches the right edge once the history is full.
    const float step = s.width / (StatsOverlay::kHistory - 1);
    for (size_t i = 0; i < values.size(); ++i)
      points.emplace_back(step * static_cast<float>(i), s.height * std::min(values[i], kGraphMs) / kGraphMs);
    dp::setDrawColor4B(255, 220, 80, 255);
    dp::drawPoly(points, false);
  }
  bool drawsThroughSpriteBatch() const override { return false; }
};

FrameStats collectFrameStats(double ms, size_t hostTextureBytes) {
  FrameStats stats;
  engine::Director* director = engine::Director::getInstance();
  stats.ms = ms;
  stats.drawCalls = director->getDrawCallsLastFrame();
  stats.nodes = countNodes(director->getRunningScene()) + countNodes(director->getNotificationNode());
  if (engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack()) {
    lua_State* L = stack->getLuaState();
    // Lua reports whole KiB and the remaining bytes separately: 2048 and 512 make 2048.5.
    stats.luaKiB = lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0;
  }
  const size_t live = engine::Texture2D::getLiveBytes();
  // The min keeps the unsigned subtraction from wrapping when the host's share exceeds the live
  // total.
  stats.textureKiB = static_cast<double>(live - std::min(live, hostTextureBytes)) / 1024.0;
  return stats;
}

size_t StatsOverlay::textureBytes() const {
  const engine::Texture2D* texture = m_text ? m_text->getTexture() : nullptr;
  return texture ? texture->getBytes() : 0;
}

StatsOverlay::~StatsOverlay() {
  if (m_panel) m_panel->release();
}

// Once the history is full, each call overwrites the oldest entry and m_count stays at kHistory.
void StatsOverlay::addFrame(double workMs, double intervalMs) {
  m_work[m_next] = static_cast<float>(workMs);
  m_interval[m_next] = static_cast<float>(intervalMs);
  m_next = (m_next + 1) % kHistory;
  m_count = std::min(m_count + 1, kHistory);
}

// Uses the intervals between frames, not the work times, so waiting counts too: three frames of 20
// ms give 1000 * 3 / 60 = 50. Returns 0 while nothing is recorded.
double StatsOverlay::framesPerSecond() const {
  double total = 0;
  for (size_t i = 0; i < m_count; ++i) total += m_interval[i];
  return total > 0 ? 1000.0 * static_cast<double>(m_count) / total : 0;
}

void StatsOverlay::build() {
  m_panel = engine::LayerColor::create(engine::Color4B(0, 0, 0, 170), kPanelWidth, kPanelHeight);
  if (!m_panel) return;
  // No scene holds the panel, so this reference keeps it alive until the destructor releases it;
  // the graph and label live on as its children.
  m_panel->retain();
  m_graph = FrameGraph::create(kPanelWidth - 2 * kMargin, kGraphHeight);
  m_graph->setPosition(kMargin, kMargin);
  m_panel->addChild(m_graph);
}

void StatsOverlay::draw(engine::GLView* view, const FrameStats& now) {
  if (!view || !view->isContextValid()) return;
  if (!m_panel) build();
  if (!m_panel) return;
  const engine::Size frame = view->getFrameSize();
  // Puts the panel against the top edge: in a frame 750 high it starts at 560.
  m_panel->setPosition(0.f, frame.height - kPanelHeight);

  m_graph->values.clear();
  // Index of the oldest entry; kHistory is added first because m_next - m_count could fall below
  // zero in unsigned arithmetic. With a full history this is m_next itself.
  const size_t first = (m_next + kHistory - m_count) % kHistory;
  for (size_t i = 0; i < m_count; ++i) m_graph->values.push_back(m_work[(first + i) % kHistory]);

  // A missing label is tried again on the next draw, without waiting for the interval.
  if (Clock::now() >= m_nextText || !m_text) {
    m_nextText = Clock::now() + kTextInterval;
    float longest = 0;
    for (size_t i = 0; i < m_count; ++i) longest = std::max(longest, m_work[i]);
    char text[320];
    std::snprintf(text, sizeof text,
                  "%.1f frames per second\nframe %.2f ms (longest %.2f)\n%u draw calls\n%zu nodes\n"
                  "Lua %.0f KiB\ntextures %.0f KiB",
                  framesPerSecond(), now.ms, static_cast<double>(longest), now.drawCalls, now.nodes, now.luaKiB,
                  now.textureKiB);
    // Unchanged text leaves the label alone.
    if (text != m_shownText || !m_text) {
      m_shownText = text;
      if (m_text) {
        m_text->setString(m_shownText);
      } else if ((m_text = engine::LabelTTF::createWithOwnTexture(m_shownText, engine::LabelTTF::kFallbackFont,
                                                                  kTextSize, engine::TextHAlignment::LEFT))) {
        // Anchored at its top left corner, the text hangs down from y 182, one margin below the
        // panel's top.
        m_text->setAnchorPoint(engine::Vec2(0.f, 1.f));
        m_text->setPosition(kMargin, kPanelHeight - kMargin);
        m_panel->addChild(m_text);
      }
    }
  }
  drawInFramePixels(view, m_panel);
}
