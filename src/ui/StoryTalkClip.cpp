#include "src/ui/StoryTalkClip.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/MatrixStack.h"
#include "src/ui/ListViewSupport.h"
#include "src/ui/ScissorClip.h"
#include "src/ui/ScrollViewTypes.h"

using engine::Node;
using engine::Rect;
using engine::Vec2;

namespace {

// Bar positions on the 320-point design: together in the middle when
// closed, at the band's ends when open.
constexpr float kBarAClosedX = 148.f;
constexpr float kBarAOpenX = 9.f;
constexpr float kBarBClosedX = 172.f;
constexpr float kBarBOpenX = 311.f;
constexpr float kGlideSpeed = 5.f;

void setX(Node* node, float x) { node->setPosition(x, node->getPosition().y); }

}  // namespace

StoryTalkClip* StoryTalkClip::create(engine::Layer* layer) {
  auto* clip = new StoryTalkClip();
  if (!clip->init(layer)) {
    delete clip;
    return nullptr;
  }
  clip->autorelease();
  return clip;
}

bool StoryTalkClip::init(engine::Layer* layer) {
  if (!layer || !Layer::init()) return false;
  setIgnoreAnchorPointForPosition(false);
  setAnchorPoint(layer->getAnchorPoint());
  setContentSize(layer->getContentSize());
  setPosition(layer->getPosition());
  m_fullWidth = layer->getContentSize().width;
  m_closedWidth = 0.f;
  m_curWidth = 0.f;
  scheduleUpdate();
  return true;
}

StoryTalkClip::~StoryTalkClip() { unscheduleUpdate(); }

void StoryTalkClip::addClipChild(Node* sprite, Node* label1, Node* label2) {
  for (Node* child : {sprite, label1, label2})
    if (child) addChild(child);
}

void StoryTalkClip::SetBarLayer(engine::Sprite* barA, engine::Sprite* barB) {
  m_barA = barA;
  m_barB = barB;
}

void StoryTalkClip::PlayFadeIn() {
  m_closing = false;
  m_opening = true;
}

void StoryTalkClip::PlayFadeOut() {
  m_opening = false;
  m_closing = true;
}

void StoryTalkClip::update(float dt) { UpdateTalkBar(dt); }

bool StoryTalkClip::StepTowards(float target, float dt) {
  const float step = GetCalcMovePos(target, m_curWidth, dt, kGlideSpeed);
  if (std::fabs(target - m_curWidth) < std::fabs(step)) {
    m_curWidth = target;
    return true;
  }
  m_curWidth += step;
  return false;
}

// The script called at an end may let go of the clip: it lives to the frame's end.
void StoryTalkClip::UpdateTalkBar(float dt) {
  if (m_opening) {
    const bool ended = StepTowards(m_fullWidth, dt);
    if (ended) m_opening = false;
    UpdateBarLayer(m_curWidth, true);
    if (ended) list_view::callModule(this, m_luaModuleName, "onFadeInEnd");
  }
  if (m_closing) {
    const bool ended = StepTowards(m_closedWidth, dt);
    if (ended) m_closing = false;
    UpdateBarLayer(m_curWidth, false);
    if (ended) list_view::callModule(this, m_luaModuleName, "onFadeOutEnd");
  }
}

void StoryTalkClip::UpdateBarLayer(float width, bool /*opening*/) {
  // The bars never pass their ends, whichever way the band moves: a band
  // wider than their travel that starts to close keeps them at the open ends
  // instead of throwing them out past the band's art.
  const float p = std::clamp(width / kBarTravelWidth, 0.f, 1.f);
  if (m_barA) setX(m_barA.get(), kBarAClosedX + (kBarAOpenX - kBarAClosedX) * p);
  if (m_barB) setX(m_barB.get(), kBarBClosedX + (kBarBOpenX - kBarBClosedX) * p);
}

// The band is centred on the clip's rectangle in world space, so it stays
// centred whatever the anchor point and wherever the parent stands. Its
// left and bottom edges start from whole points and its width and height
// are cut to whole points.
Rect StoryTalkClip::GetBandRect() const {
  const engine::Size& size = getContentSize();
  const engine::Mat4 toWorld = getNodeToWorldTransform();
  const Vec2 p0 = toWorld.transformPoint(Vec2(0, 0));
  const Vec2 p1 = toWorld.transformPoint(Vec2(size.width, size.height));
  const float worldWidth = std::fabs(p1.x - p0.x);
  const float worldHeight = std::fabs(p1.y - p0.y);
  const float scaleX = size.width != 0.f ? worldWidth / size.width : std::fabs(getScaleX());
  const float band = m_curWidth * scaleX;
  const float left = std::trunc(std::min(p0.x, p1.x));
  const float bottom = std::trunc(std::min(p0.y, p1.y));
  return Rect(left + worldWidth / 2 - band / 2, bottom, std::trunc(band), std::trunc(worldHeight));
}

void StoryTalkClip::visit() {
  if (!isVisible()) return;
  engine::MatrixStack::push(engine::MatrixMode::ModelView);
  engine::MatrixStack::multiply(engine::MatrixMode::ModelView, getNodeToParentTransform());
  {
    ScissorClip scissor(GetBandRect());
    const std::vector<Node*>& children = getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) children[i]->visit();
    draw();
    for (; i < children.size(); ++i) children[i]->visit();
  }
  engine::MatrixStack::pop(engine::MatrixMode::ModelView);
}
