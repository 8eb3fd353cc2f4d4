/*
 * A button that takes a targeted touch and turns its course into events. ccTouchBegan() decides
 * whether the touch is accepted; the later callbacks update the highlight and send one event
 * through sendEvents() to the handlers whose mask contains it. A touch ending inside also informs
 * the process-wide listener, before the handlers. The listener slot owns its object.
 */
#include "engine/scene/ControlButton.h"

namespace engine {

namespace {
ControlButtonListener* g_buttonListener = nullptr;
}

ControlButton* ControlButton::create(Node* background) {
  auto* button = new ControlButton();
  button->init();
  if (background) {
    // The size is read before the background is moved; a 100 by 40 background is then centred at
    // (50, 20).
    const Size size = background->getBoundingBox().size;
    button->setContentSize(size);
    background->setAnchorPoint(Vec2(0.5f, 0.5f));
    background->setPosition(size.width / 2, size.height / 2);
    button->addChild(background, -1);
  }
  button->autorelease();
  return button;
}

bool ControlButton::init() {
  Layer::init();
  setIgnoreAnchorPointForPosition(false);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Size());
  setTouchMode(TouchMode::OneByOne);
  setTouchPriority(kHandlerPriority);
  setTouchEnabled(true);
  return true;
}

void ControlButton::registerListener(ControlButtonListener* listener) {
  // Without this return, registering the current listener again would delete it and keep a
  // dangling pointer.
  if (listener == g_buttonListener) return;
  delete g_buttonListener;
  g_buttonListener = listener;
}

void ControlButton::unregisterListener() {
  delete g_buttonListener;
  g_buttonListener = nullptr;
}

ControlButtonListener* ControlButton::getListener() { return g_buttonListener; }

void ControlButton::addHandler(unsigned events, Handler handler) {
  if (handler) m_handlers.emplace_back(events, std::move(handler));
}

void ControlButton::sendEvents(ControlEvent event) {
  // A handler may drop the button or add handlers, so the button is held and a copy of the list is
  // walked. A mask of 33 (1 + 32) hears touch down and touch up inside.
  retain();
  const auto handlers = m_handlers;
  for (const auto& h : handlers)
    if (h.first & event) h.second(this, event);
  release();
}

bool ControlButton::isTouchInside(Touch* touch) const {
  const Vec2 local = convertToNodeSpace(touch->getLocation());
  const Size s = getContentSize();
  return Rect(0, 0, s.width, s.height).containsPoint(local);
}

void ControlButton::registerWithTouchDispatcher() {
  TouchDispatcher::getInstance()->addTargetedDelegate(this, getTouchPriority(), true);
}

bool ControlButton::ccTouchBegan(Touch* touch) {
  if (!m_enabled || !isTouchInside(touch)) return false;
  // The walk starts at the button itself and goes up to the root: one hidden ancestor is enough to
  // refuse the touch.
  for (const Node* n = this; n; n = n->getParent())
    if (!n->isVisible()) return false;
  m_highlighted = true;
  sendEvents(kControlEventTouchDown);
  return true;
}

void ControlButton::ccTouchMoved(Touch* touch) {
  m_highlighted = isTouchInside(touch);
  sendEvents(m_highlighted ? kControlEventTouchDragInside : kControlEventTouchDragOutside);
}

void ControlButton::ccTouchEnded(Touch* touch) {
  m_highlighted = false;
  if (isTouchInside(touch)) {
    // The listener may release the button, and sendEvents() takes its own reference only
    // afterwards.
    retain();
    if (g_buttonListener) g_buttonListener->OnMenuSelect(this);
    sendEvents(kControlEventTouchUpInside);
    release();
  } else {
    sendEvents(kControlEventTouchUpOutside);
  }
}

void ControlButton::ccTouchCancelled(Touch*) {
  m_highlighted = false;
  sendEvents(kControlEventTouchCancel);
}

}  // namespace engine
