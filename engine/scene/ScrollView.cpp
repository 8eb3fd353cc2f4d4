/*
 * Scrolls a container node by changing its position, so the content offset and the container's
 * position are one value. One touch at a time may drag: its id is taken when it begins inside the
 * view, its moves shift the container within limits worked out from the view and content sizes,
 * and its end or cancel frees the view for the next. Drawing wraps the normal layer visit in a
 * scissor rectangle and then puts back the clip that was there before.
 */
#include "engine/scene/ScrollView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/GLView.h"
#include "engine/scene/Action.h"
#include "engine/scene/Director.h"

namespace engine {

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
  auto* view = new ScrollView();
  view->init();
  view->setTouchMode(TouchMode::OneByOne);
  view->m_viewSize = viewSize;
  view->setContentSize(viewSize);
  if (!container) {
    container = Node::create();
    container->setContentSize(viewSize);
  }
  view->setContainer(container);
  view->autorelease();
  return view;
}

void ScrollView::setContainer(Node* container) {
  if (!container || container == m_container.get()) return;
  // The walk starts at the view itself, so one loop catches both the view and its ancestors,
  // either of which would make the tree a cycle.
  for (Node* n = this; n; n = n->getParent()) {
    if (n == container) {
      log("ScrollView::setContainer: a view cannot contain itself or its own ancestor");
      return;
    }
  }
  // Held before it leaves its parent, which may be its only other owner.
  RefPtr<Node> held(container);
  if (container->getParent()) container->removeFromParent();
  // The old container may have been taken out of the view already, so it is removed only while it
  // is still a child here.
  if (m_container && m_container->getParent() == this) removeChild(m_container.get(), true);
  // With the anchor at the bottom left, position is that corner and scaling grows away from it,
  // which the offset limits rely on.
  container->setIgnoreAnchorPointForPosition(false);
  container->setAnchorPoint(Vec2(0, 0));
  container->setPosition(0, 0);
  addChild(container);
  m_container = held;
}

Size ScrollView::getContentSizeOfContainer() const {
  if (!m_container) return Size();
  const Size s = m_container->getContentSize();
  return Size(s.width * m_container->getScaleX(), s.height * m_container->getScaleY());
}

// The most negative offset that still covers the view: a view 200 wide over content 500 wide gives
// -300. Content 100 wide gives 0, so smaller content stays at the bottom left corner.
Vec2 ScrollView::minContainerOffset() const {
  const Size content = getContentSizeOfContainer();
  return Vec2(std::min(0.f, m_viewSize.width - content.width), std::min(0.f, m_viewSize.height - content.height));
}

Vec2 ScrollView::maxContainerOffset() const { return Vec2(0, 0); }

Vec2 ScrollView::clamp(const Vec2& offset) const {
  const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
  return Vec2(std::max(lo.x, std::min(hi.x, offset.x)), std::max(lo.y, std::min(hi.y, offset.y)));
}

// The offset is taken as given; only dragging clamps it.
void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
  if (!m_container) return;
  if (animated) {
    m_container->stopAllActions();
    m_container->runAction(MoveTo::create(kAnimationDuration, offset));
  } else {
    m_container->setPosition(offset);
  }
}

Vec2 ScrollView::getContentOffset() const { return m_container ? m_container->getPosition() : Vec2(); }

void ScrollView::registerWithTouchDispatcher() {
  TouchDispatcher::getInstance()->addTargetedDelegate(this, getTouchPriority(), false);
}

Rect ScrollView::viewRectInWorld() const {
  const Vec2 a = convertToWorldSpace(Vec2(0, 0));
  const Vec2 b = convertToWorldSpace(Vec2(m_viewSize.width, m_viewSize.height));
  return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

bool ScrollView::ccTouchBegan(Touch* touch) {
  // A second finger is refused while one drags.
  if (!isVisible() || m_dragging) return false;
  if (!viewRectInWorld().containsPoint(touch->getLocation())) return false;
  m_dragging = true;
  m_touchId = touch->getID();
  // A running offset animation would go on moving the container against the finger.
  if (m_container) m_container->stopAllActions();
  return true;
}

void ScrollView::ccTouchMoved(Touch* touch) {
  if (!m_dragging || touch->getID() != m_touchId || !m_container) return;
  Vec2 delta = touch->getDelta();
  if (m_direction == ScrollViewDirection::Horizontal) delta.y = 0;
  if (m_direction == ScrollViewDirection::Vertical) delta.x = 0;
  // With limits -300 and 0, a drag from -290 by -25 stops at -300.
  m_container->setPosition(clamp(m_container->getPosition() + delta));
}

void ScrollView::ccTouchEnded(Touch* touch) {
  if (touch->getID() != m_touchId) return;
  m_dragging = false;
  m_touchId = -1;
}

void ScrollView::ccTouchCancelled(Touch* touch) { ccTouchEnded(touch); }

void ScrollView::visit() {
  if (!isVisible()) return;
  GLView* view = Director::getInstance()->getOpenGLView();
  if (!view) {
    Layer::visit();
    return;
  }
  const bool wasEnabled = view->isScissorEnabled();
  const Rect previous = view->getScissorRect();
  Rect clip = viewRectInWorld();
  if (wasEnabled) {
    // Inside another clip: only the overlap shows.
    const float x0 = std::max(clip.getMinX(), previous.getMinX());
    const float y0 = std::max(clip.getMinY(), previous.getMinY());
    const float x1 = std::min(clip.getMaxX(), previous.getMaxX());
    const float y1 = std::min(clip.getMaxY(), previous.getMaxY());
    // Clips that do not meet give size 0, not a negative one: 0..100 inside 150..250 has x0 150
    // and x1 100, so nothing shows.
    clip = Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
  }
  glEnable(GL_SCISSOR_TEST);
  view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
  Layer::visit();
  if (wasEnabled)
    view->setScissorInPoints(previous.origin.x, previous.origin.y, previous.size.width, previous.size.height);
  else
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace engine
