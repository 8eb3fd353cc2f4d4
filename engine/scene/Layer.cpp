#include "engine/scene/Layer.h"

#include <typeinfo>

#include "engine/base/Director.h"
#include "engine/render/DrawPrimitives.h"

namespace engine {

namespace {
LayerListener* g_layerListener = nullptr;
}

Layer* Layer::create() {
  auto* layer = new Layer();
  layer->init();
  layer->autorelease();
  return layer;
}

bool Layer::drawsThroughSpriteBatch() const { return typeid(*this) == typeid(Layer); }

bool Layer::init() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setIgnoreAnchorPointForPosition(true);
  setContentSize(Director::getInstance()->getWinSize());
  return true;
}

void Layer::registerListener(LayerListener* listener) {
  if (listener == g_layerListener) return;
  delete g_layerListener;
  g_layerListener = listener;
}

void Layer::unregisterListener() {
  delete g_layerListener;
  g_layerListener = nullptr;
}

LayerListener* Layer::getListener() { return g_layerListener; }

void Layer::setTouchEnabled(bool enabled) {
  if (enabled == m_touchEnabled) return;
  m_touchEnabled = enabled;
  if (!isRunning()) return;
  if (enabled)
    registerWithTouchDispatcher();
  else
    TouchDispatcher::getInstance()->removeDelegate(this);
}

void Layer::setTouchMode(TouchMode mode) {
  if (mode == m_touchMode) return;
  m_touchMode = mode;
  if (m_touchEnabled && isRunning()) {
    TouchDispatcher::getInstance()->removeDelegate(this);
    registerWithTouchDispatcher();
  }
}

void Layer::setTouchPriority(int priority) {
  if (priority == m_touchPriority) return;
  m_touchPriority = priority;
  if (m_touchEnabled && isRunning()) TouchDispatcher::getInstance()->setPriority(priority, this);
}

void Layer::registerWithTouchDispatcher() {
  TouchDispatcher* d = TouchDispatcher::getInstance();
  if (m_touchMode == TouchMode::OneByOne)
    d->addTargetedDelegate(this, m_touchPriority, true);
  else
    d->addStandardDelegate(this, m_touchPriority);
}

void Layer::onEnter() {
  if (m_touchEnabled) registerWithTouchDispatcher();
  Node::onEnter();
}

void Layer::onExit() {
  if (m_touchEnabled) TouchDispatcher::getInstance()->removeDelegate(this);
  Node::onExit();
}

void Layer::touchEndDelivered() {
  if (g_layerListener) g_layerListener->OnLayerSelect(this);
}

LayerColor* LayerColor::create(const Color4B& color) {
  const Size win = Director::getInstance()->getWinSize();
  return create(color, win.width, win.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
  auto* layer = new LayerColor();
  layer->init();
  layer->setContentSize(Size(width, height));
  layer->setColor(Color3B(color.r, color.g, color.b));
  layer->setOpacity(color.a);
  layer->autorelease();
  return layer;
}

void LayerColor::draw() {
  const Size s = getContentSize();
  const Color3B c = getColor();
  DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(s.width, s.height),
                                Color4F(Color4B(c.r, c.g, c.b, getOpacity())));
}

}  // namespace engine
