/*
 * Ties a node's time in the running scene to touch and keyboard input, and adds a layer that fills
 * its rectangle with one colour. Settings are stored in the layer; onEnter registers with the
 * dispatchers from the stored values and onExit undoes it, so they can be changed before the layer
 * enters. Touch callbacks meet in handOver, which calls the installed handler, and key callbacks
 * reach theirs in the same way.
 */
#include "engine/scene/Layer.h"

#include <typeinfo>

#include "engine/render/DrawPrimitives.h"
#include "engine/scene/Director.h"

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

// An exact type test: a subclass gets false unless it overrides this, so Node::visitChildren
// flushes the sprite batch around its draw().
bool Layer::drawsThroughSpriteBatch() const { return typeid(*this) == typeid(Layer); }

bool Layer::init() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
  // The position now places the lower-left corner while scaling and rotation still turn about the
  // centre: a 480x320 layer at (0, 0) covers (0, 0) to (480, 320).
  setIgnoreAnchorPointForPosition(true);
  setContentSize(Director::getInstance()->getWinSize());
  return true;
}

void Layer::registerListener(LayerListener* listener) {
  // Without this test, registering the current listener again would delete it and then store the
  // dead pointer.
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
  // Outside the running scene the flag is enough, since onEnter reads it.
  if (!isRunning()) return;
  if (enabled)
    registerWithTouchDispatcher();
  else
    TouchDispatcher::getInstance()->removeDelegate(this);
}

void Layer::setTouchMode(TouchMode mode) {
  if (mode == m_touchMode) return;
  m_touchMode = mode;
  // The mode decides which kind of handler is added, so a live registration is removed and made
  // anew.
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

void Layer::setSwallowsTouches(bool swallows) {
  m_swallowsTouches = swallows;
  if (TargetedTouchHandler* h = TouchDispatcher::getInstance()->findHandler(this)) h->setSwallowsTouches(swallows);
}

bool Layer::handOver(TouchPhase phase, const std::vector<Touch*>& touches) {
  // This copy keeps the handler alive if the call below replaces it through setTouchHandler.
  std::shared_ptr<LayerTouchHandler> handler = m_touchHandler;
  if (!handler) return false;
  // The handler may take the layer out of the scene; it stays alive until
  // the frame ends, so the dispatch that called us can finish.
  retain();
  autorelease();
  return handler->onTouches(this, phase, touches);
}

bool Layer::ccTouchBegan(Touch* touch) { return handOver(TouchPhase::Began, {touch}); }
void Layer::ccTouchMoved(Touch* touch) { handOver(TouchPhase::Moved, {touch}); }
void Layer::ccTouchEnded(Touch* touch) { handOver(TouchPhase::Ended, {touch}); }
void Layer::ccTouchCancelled(Touch* touch) { handOver(TouchPhase::Cancelled, {touch}); }
void Layer::ccTouchesBegan(const std::vector<Touch*>& touches) { handOver(TouchPhase::Began, touches); }
void Layer::ccTouchesMoved(const std::vector<Touch*>& touches) { handOver(TouchPhase::Moved, touches); }
void Layer::ccTouchesEnded(const std::vector<Touch*>& touches) { handOver(TouchPhase::Ended, touches); }
void Layer::ccTouchesCancelled(const std::vector<Touch*>& touches) { handOver(TouchPhase::Cancelled, touches); }

void Layer::setKeyHandler(std::shared_ptr<LayerKeyHandler> handler) {
  // Only a change between having a handler and having none alters the registration; swapping one
  // handler for another needs nothing, because m_keyHandler is read at each key event.
  const bool had = m_keyHandler != nullptr;
  m_keyHandler = std::move(handler);
  if (!isRunning() || had == (m_keyHandler != nullptr)) return;
  if (m_keyHandler)
    KeyboardDispatcher::getInstance()->addDelegate(this);
  else
    KeyboardDispatcher::getInstance()->removeDelegate(this);
}

void Layer::onKeyPressed(KeyCode code) {
  if (std::shared_ptr<LayerKeyHandler> handler = m_keyHandler) {
    retain();
    autorelease();
    handler->onKey(this, code, true);
  }
}

void Layer::onKeyReleased(KeyCode code) {
  if (std::shared_ptr<LayerKeyHandler> handler = m_keyHandler) {
    retain();
    autorelease();
    handler->onKey(this, code, false);
  }
}

void Layer::registerWithTouchDispatcher() {
  TouchDispatcher* d = TouchDispatcher::getInstance();
  if (m_touchMode == TouchMode::OneByOne)
    d->addTargetedDelegate(this, m_touchPriority, m_swallowsTouches);
  else
    d->addStandardDelegate(this, m_touchPriority);
}

void Layer::onEnter() {
  // Registration precedes Node::onEnter, which enters the children, so a parent layer registers
  // before the layers inside it.
  if (m_touchEnabled) registerWithTouchDispatcher();
  if (m_keyHandler) KeyboardDispatcher::getInstance()->addDelegate(this);
  Node::onEnter();
}

void Layer::onExit() {
  if (m_touchEnabled) TouchDispatcher::getInstance()->removeDelegate(this);
  if (m_keyHandler) KeyboardDispatcher::getInstance()->removeDelegate(this);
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
  // Must follow init(), which sets the size to the window's.
  layer->setContentSize(Size(width, height));
  layer->setColor(Color3B(color.r, color.g, color.b));
  layer->setOpacity(color.a);
  layer->autorelease();
  return layer;
}

void LayerColor::draw() {
  const Size s = getContentSize();
  const Color3B c = getColor();
  // Drawn from (0, 0) because visitChildren has already put the node's transform on the matrix
  // stack.
  DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(s.width, s.height),
                                Color4F(Color4B(c.r, c.g, c.b, getOpacity())));
}

}  // namespace engine
