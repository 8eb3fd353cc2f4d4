/*
 * Keeps a title and a text and turns them into a layer of labels that covers the whole window.
 * Setting the text only stores it and drops the old layer; the layer is built at the next draw,
 * when the frame size is known, and is reused until the text or that size changes. The layer is
 * retained once when built, and each place that drops it releases it and nulls the pointer, so a
 * null pointer means "build again".
 */
#include "host/ErrorScreen.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/GLView.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Layer.h"
#include "host/PixelOverlay.h"

namespace {

constexpr float kMargin = 24.f;
constexpr float kTitleSize = 26.f;
constexpr float kTextSize = 15.f;
// Counted in bytes, before the "..." is added.
constexpr size_t kMaxLineLength = 200;
const char* const kFooter =
    "The game is paused. Fix the script and press F5 (or save it under --watch) to reload; close the window to "
    "quit.";

// The text as lines that fit: tabs as spaces, long lines cut, at most
// maxLines (the last one saying how many were left out).
std::string fitLines(const std::string& text, size_t maxLines) {
  std::istringstream in(text);
  std::string line, out;
  size_t count = 0, total = 0;
  std::vector<std::string> lines;
  while (std::getline(in, line)) {
    std::replace(line.begin(), line.end(), '\t', ' ');
    if (line.size() > kMaxLineLength) line = line.substr(0, kMaxLineLength) + "...";
    lines.push_back(line);
  }
  total = lines.size();
  for (const std::string& l : lines) {
    // The last allowed line becomes the note only if something is left out. With maxLines 3, five
    // lines give two lines and "(3 more lines in the log)", while three lines are all shown.
    if (count + 1 == maxLines && total > maxLines) {
      out += "(" + std::to_string(total - count) + " more lines in the log)";
      break;
    }
    out += l + "\n";
    if (++count == maxLines) break;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

engine::LabelTTF* label(const std::string& text, float size, const engine::Color3B& colour, float x, float y) {
  engine::LabelTTF* l = engine::LabelTTF::create(text.empty() ? " " : text, engine::LabelTTF::kFallbackFont, size,
                                                 engine::TextHAlignment::LEFT);
  if (!l) return nullptr;
  l->setFontFillColor(colour);
  // Anchored at the top left, so y is the top edge of the text and longer text grows downwards.
  l->setAnchorPoint(engine::Vec2(0.f, 1.f));
  l->setPosition(x, y);
  return l;
}

}  // namespace

ErrorScreen::~ErrorScreen() { hide(); }

void ErrorScreen::show(const std::string& title, const std::string& text) {
  m_shown = true;
  m_title = title;
  m_text = text;
  // The old layer holds the previous text; without this drop draw would go on showing it, since it
  // otherwise rebuilds only on a new size.
  if (m_layer) {
    m_layer->release();
    m_layer = nullptr;
  }
}

void ErrorScreen::hide() {
  m_shown = false;
  if (m_layer) {
    m_layer->release();
    m_layer = nullptr;
  }
}

void ErrorScreen::build(float width, float height) {
  m_layer = engine::LayerColor::create(engine::Color4B(38, 56, 102, 255), width, height);
  if (!m_layer) return;
  m_layer->retain();
  m_builtWidth = width;
  m_builtHeight = height;
  const float lineHeight = kTextSize * 1.25f;
  // Room left after the margins, title and footer: a height of 600 leaves 451.5, which at 18.75 a
  // line makes 24 lines. The floor of 1 keeps a tiny window from converting a negative number to
  // size_t.
  const size_t maxLines =
      static_cast<size_t>(std::max(1.f, (height - 3 * kMargin - kTitleSize * 1.5f - lineHeight * 2) / lineHeight));
  const float top = height - kMargin;
  if (auto* t = label(m_title, kTitleSize, engine::Color3B(255, 255, 255), kMargin, top)) m_layer->addChild(t);
  if (auto* body = label(fitLines(m_text, maxLines), kTextSize, engine::Color3B(235, 235, 235), kMargin,
                         top - kTitleSize * 1.5f))
    m_layer->addChild(body);
  if (auto* foot = label(kFooter, kTextSize, engine::Color3B(170, 190, 230), kMargin, kMargin + lineHeight))
    m_layer->addChild(foot);
}

void ErrorScreen::draw(engine::GLView* view) {
  if (!m_shown || !view || !view->isContextValid()) return;
  const engine::Size frame = view->getFrameSize();
  // Labels are placed and the text is cut for one exact size, so a resized window needs a new
  // layer.
  if (m_layer && (m_builtWidth != frame.width || m_builtHeight != frame.height)) {
    m_layer->release();
    m_layer = nullptr;
  }
  if (!m_layer) build(frame.width, frame.height);
  if (!m_layer) return;
  drawInFramePixels(view, m_layer);
}
