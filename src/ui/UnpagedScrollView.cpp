/*
 * Lays a node's children out once in init() and then moves the layer itself along one axis: y runs
 * from 0 up to the content length minus the view length, x from 0 down to minus that. A finger
 * moves the list through scroll() and leaves a velocity behind; update() then carries on with a
 * flick, a spring-back or a glide, chosen by m_inertia, m_outOfRange and m_gliding. The range is
 * only right once SetClipTouchView() or SetScrollSize() has set the view size.
 */
#include "src/ui/UnpagedScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "src/ui/ListViewSupport.h"

using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Touch;
using engine::Vec2;

namespace {

constexpr float kMaxScrollStep = 50.f;

// Takes the new reference before dropping the old one, so a slot given the node it already holds
// does not destroy it in between. Null empties the slot.
void retainSlot(Node*& slot, Node* node) {
  if (node) node->retain();
  if (slot) slot->release();
  slot = node;
}

}  // namespace

UnpagedScrollView* UnpagedScrollView::CreateUnpagedScrollView(Node* content, int perGroup, float startX,
                                                             float startY, float spacing, ScrollViewType type,
                                                             int touchPriority) {
  auto* view = new UnpagedScrollView();
  if (!content || !view->init(content, perGroup, startX, startY, spacing, type, touchPriority)) {
    delete view;
    return nullptr;
  }
  list_view::adoptContent(view, content);
  view->autorelease();
  return view;
}

bool UnpagedScrollView::init(Node* content, int perGroup, float startX, float startY, float spacing,
                             ScrollViewType type, int touchPriority) {
  if (!Layer::init() || !content) return false;
  const Size win = engine::Director::getInstance()->getWinSize();
  m_clipRect = m_touchRect = Rect(0, 0, win.width, win.height);
  m_touchPriority = touchPriority;
  setTouchPriority(touchPriority);
  m_type = type;
  m_spacing = spacing;
  const std::vector<Node*> children = content->getChildren();
  const int64_t n = static_cast<int64_t>(children.size());
  m_itemCount = static_cast<int>(n);
  m_items.reserve(children.size());
  m_startPoint = Vec2(startX, startY);
  m_moveThreshold = list_view::frameHeight() * 2.f / 563.f;

  const bool vertical = isVertical();
  float x = startX, y = startY;
  // Without a positive group size nothing is placed or listed.
  const int64_t g = perGroup;
  // Rounds up: 7 items in groups of 3 give 6 / 3 + 1 = 3 groups, the last with one item.
  const int64_t groups = g > 0 ? (n - 1) / g + 1 : 0;
  for (int64_t group = 0; group < groups; ++group) {
    float longest = 0;
    for (int64_t k = 1; k <= g; ++k) {
      const int64_t j = group * g + k - 1;
      if (j >= n) break;
      Node* item = children[static_cast<size_t>(j)];
      const Size size = item->getContentSize();
      item->setPosition(x, y);
      item->retain();
      m_items.push_back(item);
      if (vertical) {
        longest = std::max(longest, size.height);
        if (k < g) x = x + spacing + size.width;
        m_itemLengthSum += size.height;
      } else {
        longest = std::max(longest, size.width);
        if (k < g) y = y - (spacing + size.height);
        m_itemLengthSum += size.width;
      }
    }
    if (vertical) {
      x = startX;
      y = y - (spacing + longest);
    } else {
      y = startY;
      x = x + spacing + longest;
    }
  }
  // One spacing is counted after each group, the last included: three rows of 100 with spacing 10
  // give 330. Rows go downwards, hence startY - y.
  m_contentLength = vertical ? startY - y : x - startX;
  m_glideTarget = getPosition();
  checkChildVisible();
  checkChildTouchable();
  return true;
}

UnpagedScrollView::~UnpagedScrollView() {
  for (Node* item : m_items) item->release();
  retainSlot(m_scrollBar, nullptr);
  retainSlot(m_barBackground, nullptr);
}

float UnpagedScrollView::axisPosition() const { return isVertical() ? getPosition().y : getPosition().x; }

void UnpagedScrollView::setAxisPosition(float value) {
  const Vec2 p = getPosition();
  setPosition(isVertical() ? Vec2(p.x, value) : Vec2(value, p.y));
}

void UnpagedScrollView::call(const char* function) { list_view::callModule(this, m_luaModuleName, function); }

void UnpagedScrollView::call(const char* function, int parameter) {
  list_view::callModule(this, m_luaModuleName, function, parameter);
}

void UnpagedScrollView::SetClipTouchView(const Rect& clipRect, const Rect& touchRect) {
  m_clipRect = clipRect;
  SetScrollSize(clipRect.size);
  m_touchRect = touchRect;
}

// The view is cut to the content length along the axis, so content minus view never falls below 0:
// 300 of content in a view of 400 leaves a range of 0.
void UnpagedScrollView::SetScrollSize(const Size& size) {
  if (isVertical())
    m_viewSize = Size(size.width, std::min(m_contentLength, size.height));
  else
    m_viewSize = Size(std::min(m_contentLength, size.width), size.height);
  checkScrollBarVisible();
}

float UnpagedScrollView::GetScrollDownPos() const {
  return m_contentLength - (isVertical() ? m_viewSize.height : m_viewSize.width);
}

float UnpagedScrollView::GetCurScrollPos() const { return axisPosition(); }

// UpdateScroll() divides by the coefficient, so 0 and below are ignored. A larger one ends a flick
// sooner: a velocity of 10 becomes 9.3 at 1 and 4.65 at 2.
void UnpagedScrollView::SetInertiaCoeff(float coeff) {
  if (coeff > 0.f) m_inertiaCoeff = coeff;
}

void UnpagedScrollView::OpenMoveBack(bool enabled, float distance) {
  m_moveBack = enabled;
  m_moveBackDistance = distance;
  checkChildVisible();
}

void UnpagedScrollView::openCheckChildEnabled() {
  m_itemCallbacks = true;
  checkChildTouchable();
  checkChildVisible();
  checkChildAddUpdate();
}

void UnpagedScrollView::registerWithTouchDispatcher() {
  engine::TouchDispatcher::getInstance()->addTargetedDelegate(this, m_touchPriority, false);
}

void UnpagedScrollView::onEnter() {
  Layer::onEnter();
  scheduleUpdate();
}

// Forgets the finger, whose end may not reach a list that has left the scene; with the old id
// kept, ccTouchBegan() would refuse the next touch.
void UnpagedScrollView::onExit() {
  m_touchId = -1;
  Layer::onExit();
  unscheduleUpdate();
}

std::vector<int> UnpagedScrollView::itemsAt(const Vec2& location, bool forSound) const {
  std::vector<int> hits;
  // Only the script hears about items, and the click sound.
  if (m_luaModuleName.empty() && !forSound) return hits;
  const Node* lastParent = nullptr;
  Vec2 point;
  for (size_t i = 0; i < m_items.size(); ++i) {
    const Node* parent = m_items[i]->getParent();
    if (!parent) continue;
    if (parent != lastParent) {
      point = parent->convertToNodeSpace(location);
      lastParent = parent;
    }
    if (m_items[i]->getBoundingBox().containsPoint(point)) hits.push_back(static_cast<int>(i) + 1);
  }
  return hits;
}

// Follows one finger and refuses a second. A touch inside the area also stops a running flick by
// clearing m_inertia; one outside is only reported.
bool UnpagedScrollView::ccTouchBegan(Touch* touch) {
  if (!isVisible() || m_touchId != -1) return false;
  m_touchBegin = touch->getLocation();
  if (!m_touchRect.containsPoint(m_touchBegin)) {
    call("onTouchClickOut");
    return false;
  }
  m_touchId = touch->getID();
  for (int item : itemsAt(m_touchBegin)) call("onTouchBegin", item);
  m_dragging = false;
  m_movedOut = false;
  m_touch = true;
  m_inertia = false;
  m_fingerDown = true;
  return true;
}

// Nothing scrolls until the finger has gone further than the threshold on either axis, which lets
// ccTouchEnded() tell a tap from a drag. Once m_dragging is set, coming back near the start does
// not undo it.
void UnpagedScrollView::ccTouchMoved(Touch* touch) {
  if (touch->getID() != m_touchId || !isVisible()) return;
  m_lastMove = touch->getLocation();
  // Leaving the touch area starts the flick once; m_movedOut keeps further moves outside from
  // starting it again. The finger stays followed, so the list scrolls with it again when it
  // returns.
  if (!m_touchRect.containsPoint(m_lastMove) && m_checkMoveOut) {
    if (!m_movedOut) {
      // The last velocity carries on as a flick.
      m_touchEnd = m_lastMove;
      m_outOfRange = false;
      m_fingerDown = false;
      m_movedOut = true;
      m_inertia = true;
    }
    return;
  }
  const Vec2 d = m_lastMove - m_touchBegin;
  if (std::fabs(d.x) > m_moveThreshold || std::fabs(d.y) > m_moveThreshold) {
    m_outOfRange = false;
    m_dragging = true;
  } else if (!m_dragging) {
    return;
  }
  m_velocity = touch->getDelta();
  checkMoveBack(m_velocity);
  scroll(m_velocity);
  for (int item : itemsAt(m_lastMove)) call("onTouchMove", item);
}

// The id is freed first, so a list hidden during the touch still accepts the next one. A drag
// turns into a flick, anything less is a tap. Without the rubber band the tap clicks even when no
// script module is named.
void UnpagedScrollView::ccTouchEnded(Touch* touch) {
  if (touch->getID() != m_touchId) return;
  m_touchId = -1;
  if (!isVisible()) return;
  if (m_dragging) {
    m_inertia = true;
  } else if (m_touch) {
    for (int item : itemsAt(touch->getLocation(), !m_moveBack)) {
      if (!m_moveBack) engine::AudioEngine::getInstance()->playEffect(kClickSound, false);
      call("onTouchClickCall", item);
    }
  }
  m_touch = false;
  m_fingerDown = false;
}

void UnpagedScrollView::ccTouchCancelled(Touch* touch) {
  if (touch->getID() != m_touchId) return;
  m_touchId = -1;
  if (!isVisible()) return;
  m_touch = false;
  m_fingerDown = false;
  for (int item : itemsAt(touch->getLocation())) call("onTouchMove", item);
}

void UnpagedScrollView::afterMove() {
  ScrollBarUpdate();
  checkChildVisible();
  checkChildTouchable();
}

// Moves at most 50 per call but leaves m_velocity uncut: a flick of 80 moves 50, and the next
// frame decays from 80. It also drops a glide under way, so a finger, flick or spring-back takes
// over from it.
void UnpagedScrollView::scroll(const Vec2& d) {
  m_gliding = false;
  const float along = std::max(-kMaxScrollStep, std::min(kMaxScrollStep, isVertical() ? d.y : d.x));
  setAxisPosition(axisPosition() + along);
  afterMove();
}

// Dragging a horizontal list past an end meets a resistance that grows
// linearly and stops it the move-back distance past the end.
void UnpagedScrollView::checkMoveBack(Vec2& v) const {
  if (isVertical()) return;
  const float x = getPosition().x;
  const float range = m_contentLength - m_viewSize.width;
  const float distance = m_moveBackDistance;
  float f;
  // The factor depends on where the step would land. With a distance of 100, a step of 10 from x
  // 20 would reach 30 and is scaled by 0.7 to 7.
  if (x > 0.f) {
    const float s = std::min(x + v.x, distance);
    f = distance > 0.f ? (distance - s) / distance : 0.f;
  } else if (-x > range) {
    const float s = std::max(x + v.x, -range - distance);
    f = distance > 0.f ? (s + range + distance) / distance : 0.f;
  } else {
    return;
  }
  if (f < 0.f) f = 0.f;
  if (m_moveBack) v = v * f;
}

// Sets the speed for one frame of the way back: 11 percent of the overshoot, at least 1, but no
// more than the overshoot itself. So 100 gives 11, 5 gives 1, and 0.4 gives 0.4, which lands on
// the end without swinging past it. Back in range, it clears m_outOfRange and so ends the
// movement.
void UnpagedScrollView::springBackVelocity() {
  const float range = m_contentLength - (isVertical() ? m_viewSize.height : m_viewSize.width);
  const float p = axisPosition();
  auto speed = [](float o) {
    return std::min(static_cast<float>(std::max(0.11 * static_cast<double>(o), 1.0)), o);
  };
  if (isVertical()) {
    if (p < 0.f) {
      m_velocity.y = speed(-p);
    } else if (p > range) {
      m_velocity.y = -speed(p - range);
    } else {
      m_velocity = Vec2(0, 0);
      m_outOfRange = false;
    }
  } else {
    if (p > 0.f) {
      m_velocity.x = -speed(p);
    } else if (p < -range) {
      m_velocity.x = speed(-(p + range));
    } else {
      m_velocity = Vec2(0, 0);
      m_outOfRange = false;
    }
  }
}

void UnpagedScrollView::applyVelocity() {
  checkMoveBack(m_velocity);
  const Vec2 step = m_velocity;
  scroll(step);
}

// One frame of movement. A flick and a spring-back both go through scroll(), which drops a glide,
// so the glide further down runs only in frames without them.
void UnpagedScrollView::UpdateScroll(float dt) {
  const bool vertical = isVertical();
  if (m_inertia) {
    float& along = vertical ? m_velocity.y : m_velocity.x;
    // At coefficient 1 a velocity of 10 becomes 9.3, then 8.649; below 1 the flick is over.
    const double m = std::fabs(static_cast<double>(along)) * 0.93 / m_inertiaCoeff;
    if (m < 1.0) {
      m_velocity = Vec2(0, 0);
      m_inertia = false;
    } else {
      along = along > 0.f ? static_cast<float>(m) : -static_cast<float>(m);
    }
    if (vertical) {
      const float p = getPosition().y, range = m_contentLength - m_viewSize.height;
      // An outward flick loses 5 percent of the overshoot per frame: at y -40 a velocity of -10
      // would reach -50 and becomes -7.5. Once it no longer points outwards, 0 included,
      // m_outOfRange hands over to the spring-back.
      if (p + m_velocity.y < 0.f) {
        if (m_velocity.y < 0.f)
          m_velocity.y = m_velocity.y - (p + m_velocity.y) * 0.05f;
        else
          m_outOfRange = true;
      }
      if (p + m_velocity.y > range) {
        if (m_velocity.y > 0.f)
          m_velocity.y = m_velocity.y - (p + m_velocity.y - range) * 0.05f;
        else
          m_outOfRange = true;
      }
    } else {
      // The mirror of the vertical rule: x runs from 0 down to -range.
      const float p = getPosition().x, range = m_contentLength - m_viewSize.width;
      if (p + m_velocity.x > 0.f) {
        if (m_velocity.x > 0.f)
          m_velocity.x = m_velocity.x - (p + m_velocity.x) * 0.05f;
        else
          m_outOfRange = true;
      }
      if (p + m_velocity.x < -range) {
        if (m_velocity.x < 0.f)
          m_velocity.x = m_velocity.x - (p + m_velocity.x + range) * 0.05f;
        else
          m_outOfRange = true;
      }
    }
    if (m_outOfRange && !m_fingerDown) springBackVelocity();
    applyVelocity();
  } else if (m_outOfRange && !m_fingerDown) {
    springBackVelocity();
    applyVelocity();
  } else {
    // With the rubber band on, a finger resting past the end of a horizontal list wears the kept
    // velocity down: at x 50 with distance 100, 10 becomes 4, then 1.84.
    checkMoveBack(m_velocity);
  }
  if (m_gliding) scrollMove(dt);
  if (m_itemCallbacks) checkChildAddUpdate();
}

void UnpagedScrollView::update(float dt) { UpdateScroll(dt); }

void UnpagedScrollView::scrollMove(float dt) {
  const float target = isVertical() ? m_glideTarget.y : m_glideTarget.x;
  const float position = axisPosition();
  const float step = GetCalcMovePos(target, position, dt, 5.f);
  // A step that lands on the target arrives; one of 0 (already there) waits.
  if (step != 0.f && std::fabs(target - position) <= std::fabs(step)) {
    setAxisPosition(target);
    m_gliding = false;
  } else {
    setAxisPosition(position + step);
  }
  afterMove();
}

// The scroll bar is not moved here. The next update() goes through scroll(), which brings the bar
// along and drops a glide still running.
void UnpagedScrollView::SetToPos(float position) {
  setAxisPosition(position);
  // One inertia step with a resting velocity ends at once and lets the
  // spring-back bring an out-of-range position back.
  m_inertia = true;
  checkChildVisible();
  checkChildTouchable();
}

// Estimates the item's end from the average length and stays put if the clip rectangle reaches
// that far. With ten items of 100, spacing 10 and a view of 400, item 3 ends at 320 and nothing
// moves; item 4 ends at 430 and the list goes to 30 + 4 * 700 / 10 = 310.
void UnpagedScrollView::SetToPosByIndex(int index) {
  if (index < 1 || index > m_itemCount || m_itemCount == 0) return;
  const float n = static_cast<float>(m_itemCount), i = static_cast<float>(index);
  const float average = m_itemLengthSum / n;
  const float gaps = (i - 1.f) * m_spacing;
  if (isVertical()) {
    if (average * i + gaps > m_clipRect.size.height)
      SetToPos(gaps + i * (m_contentLength - m_viewSize.height) / n);
  } else {
    if (average * i + gaps > m_clipRect.size.width)
      SetToPos(-(gaps + i * (m_contentLength - m_viewSize.width) / n));
  }
}

// Works out the centre from this item's own length, so it suits lists of equal items, one per
// group. With length 100, spacing 10, content 1100 and view 400, item 5 has its centre at 490 and
// gets offset 290; item 1 gets 0 and item 10 gets 700.
void UnpagedScrollView::CheckItemOutSideAndMove(int item, bool animate) {
  if (item < 1 || item > static_cast<int>(m_items.size())) return;
  const Size size = m_items[static_cast<size_t>(item - 1)]->getContentSize();
  const bool vertical = isVertical();
  const float length = vertical ? size.height : size.width;
  const float view = vertical ? m_viewSize.height : m_viewSize.width;
  const float centre = static_cast<float>(item - 1) * (m_spacing + length) + length / 2.f;
  const float half = view / 2.f;
  float offset;
  if (centre <= half)
    offset = 0.f;
  else if (m_contentLength - centre > half)
    offset = centre - half;
  else
    offset = m_contentLength - view;
  const float target = vertical ? offset : -offset;
  if (!animate) {
    SetToPos(target);
    return;
  }
  const Vec2 p = getPosition();
  m_glideTarget = vertical ? Vec2(p.x, target) : Vec2(target, p.y);
  m_gliding = true;
}

void UnpagedScrollView::checkChildVisible() {
  if (!hasItemRules()) return;
  m_shown.apply(m_items, isVertical(), m_clipRect, !isVertical() && m_moveBack);
}

// Reports at each check, not only on a change, so the script functions must bear repeated calls.
// The position is taken as the item's centre: in a horizontal list with a touch area from 0 to
// 400, an item 100 wide is inside from -50 to below 450.
void UnpagedScrollView::checkChildTouchable() {
  if (!hasItemRules() || !m_itemCallbacks || m_luaModuleName.empty()) return;
  const bool vertical = isVertical();
  const Rect area = m_touchRect;
  // Script calls may move items; take the positions first.
  std::vector<bool> inside;
  inside.reserve(m_items.size());
  std::vector<int> indices;
  list_view::forEachItemInWorld(m_items, [&](size_t index, Node* item, const Vec2& w) {
    const Size s = item->getContentSize();
    indices.push_back(static_cast<int>(index));
    if (vertical)
      inside.push_back(w.y >= area.getMinY() + s.height / 2.f && w.y - s.height / 2.f < area.getMaxY());
    else
      inside.push_back(w.x + s.width / 2.f >= area.getMinX() && w.x - s.width / 2.f < area.getMaxX());
    return true;
  });
  for (size_t i = 0; i < indices.size(); ++i)
    call(inside[i] ? "onCheckOpenBtnEnabled" : "onCheckCloseBtnEnabled", indices[i]);
}

// A vertical list reports its first visible item only when that changes; a horizontal one reports
// it on each call, and UpdateScroll() calls once per frame.
void UnpagedScrollView::checkChildAddUpdate() {
  if (!hasItemRules() || !m_itemCallbacks) return;
  const int first = m_shown.firstInside(m_items, isVertical(), m_clipRect);
  if (first < 0) return;
  if (isVertical()) {
    if (first == m_lastVisibleItem) return;
    m_lastVisibleItem = first;
  }
  call("onCheckItemVisible", first);
}

// Top must be the larger y, because ScrollBarUpdate() keeps the bar between bottom and top. A null
// background leaves an earlier one in place.
void UnpagedScrollView::SetScrollBar(Node* bar, float top, float bottom, Node* background) {
  if (!bar) {
    engine::log("DuckScrollBar set error");
    return;
  }
  retainSlot(m_scrollBar, bar);
  m_barTop = top;
  m_barBottom = bottom;
  bar->setPosition(bar->getPosition().x, top);
  if (background) retainSlot(m_barBackground, background);
  checkScrollBarVisible();
}

void UnpagedScrollView::checkScrollBarVisible() {
  if (!m_scrollBar) return;
  const bool scrollable = m_contentLength > (isVertical() ? m_viewSize.height : m_viewSize.width);
  m_scrollBar->setVisible(scrollable);
  if (auto* layer = dynamic_cast<engine::Layer*>(m_scrollBar)) layer->setTouchEnabled(scrollable);
  if (m_barBackground) m_barBackground->setVisible(m_contentLength > m_viewSize.height);
}

// The bar shows how far along its range the list is; a list that fits has
// no range and keeps the bar at the top.
void UnpagedScrollView::ScrollBarUpdate() {
  // With top 300, bottom 100 and range 600, a list 150 along puts the bar at 250. Pulled 60 before
  // its start, it would give 320, which is cut to 300.
  if (!m_scrollBar) return;
  const float range = isVertical() ? m_contentLength - m_viewSize.height : m_contentLength - m_viewSize.width;
  const float progress = isVertical() ? getPosition().y : -getPosition().x;
  float f = range > 0.f ? m_barTop + (m_barBottom - m_barTop) * (progress / range) : m_barTop;
  f = std::max(f, m_barBottom);
  m_scrollBar->setPosition(m_scrollBar->getPosition().x, std::min(m_barTop, f));
}

// The inverse of ScrollBarUpdate(), for use after the bar has been moved: 250 between 300 and 100
// is a fraction of 0.25, or 150 of a 600 range. Equal ends would divide by zero.
void UnpagedScrollView::ScrollBarDragging() {
  if (!m_scrollBar || m_barBottom == m_barTop) return;
  const float fraction = (m_scrollBar->getPosition().y - m_barTop) / (m_barBottom - m_barTop);
  if (isVertical())
    SetToPos(fraction * (m_contentLength - m_viewSize.height));
  else
    SetToPos(-fraction * (m_contentLength - m_viewSize.width));
}

void UnpagedScrollView::visit() { list_view::visitClipped(this, m_clipRect, m_shown); }
