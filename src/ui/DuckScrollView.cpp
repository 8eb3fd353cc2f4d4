/*
 * Scrolls a content node page by page along one axis by moving the view itself. init() lays out
 * the children and fills the page positions and thresholds, indexed from page 1; a drag moves the
 * view, a release picks m_curPage from the thresholds, and update() glides there while m_animating
 * is set. Drags and glides also move the scroll bar and refresh item visibility, and the script
 * module hears of taps, moves and arrivals. Page positions rise from 0 in a vertical view and fall
 * from 0 in a horizontal one.
 */
#include "src/ui/DuckScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "src/ui/ListViewSupport.h"

using engine::Node;
using engine::Rect;
using engine::Touch;
using engine::Vec2;

DuckScrollView* DuckScrollView::CreateDuckScrollView(Node* content, int perPage, float startX, float startY,
                                                     float spacing, ScrollViewType type, int startPage,
                                                     float margin) {
  auto* view = new DuckScrollView();
  if (!content || !view->init(content, perPage, startX, startY, spacing, type, startPage, margin)) {
    delete view;
    return nullptr;
  }
  list_view::adoptContent(view, content);
  view->autorelease();
  return view;
}

bool DuckScrollView::init(Node* content, int perPage, float startX, float startY, float spacing,
                          ScrollViewType type, int startPage, float margin) {
  if (!Layer::init() || !content) return false;
  const engine::Size win = engine::Director::getInstance()->getWinSize();
  m_clipRect = Rect(0, 0, win.width, win.height);
  m_curPage = startPage;
  m_type = type;
  m_spacing = spacing;
  const std::vector<Node*> children = content->getChildren();
  const int n = static_cast<int>(children.size());
  m_itemCount = n;
  m_items.reserve(children.size());
  // Two units on a frame 480 high, so 4 on one of 960.
  m_moveThreshold = list_view::frameHeight() * 2.f / 480.f;

  // Pages count from 1 and there are at most n of them; the two extra slots keep index 1 valid for
  // a content without children.
  const size_t slots = static_cast<size_t>(n) + 2;
  m_pagePos.assign(slots, 0.f);
  m_lowerThreshold.assign(slots, 0.f);
  m_upperThreshold.assign(slots, 0.f);
  std::vector<float> pageStart(slots, 0.f);
  const bool vertical = isVertical();
  pageStart[1] = vertical ? startY : startX;

  float x = startX, y = startY;
  int previousPage = 1;
  for (int i = 0; perPage > 0 && i < n; ++i) {
    Node* child = children[static_cast<size_t>(i)];
    const engine::Size size = child->getContentSize();
    const int page = i / perPage + 1;
    m_pageCount = page;
    if (vertical) {
      if (page != previousPage) {
        x = startX;
        y = y - (spacing + size.height);
        // The newest gap is multiplied by the number of gaps, so pages must be evenly spaced. With
        // startY 0, height 90 and spacing 10, page 2 starts at -100 and page 3 at -200, giving
        // positions (0 + 100) * 1 = 100 and (-100 + 200) * 2 = 200.
        m_pagePos[page] = (pageStart[page - 1] - y) * static_cast<float>(page - 1);
        pageStart[page] = y;
      }
      child->setPosition(x, y);
      x = x + spacing + size.width;
    } else {
      if (page != previousPage) {
        y = startY;
        x = x + (spacing + size.width);
        m_pagePos[page] = (pageStart[page - 1] - x) * static_cast<float>(page - 1);
        pageStart[page] = x;
      }
      child->setPosition(x, y);
      y = y + spacing + size.height;
    }
    previousPage = page;
    child->retain();
    m_items.push_back(child);
  }

  // Lower thresholds serve forward drags, upper ones backward drags. With vertical positions 0,
  // 100, 200 and a margin of 30, page 2 gets 30 and 70: travelling 30 from page 1 reaches it, and
  // dropping below 70 on the way back leaves it. Page 1 keeps 0 in both.
  for (int p = 2; p <= m_pageCount; ++p) {
    if (vertical) {
      m_lowerThreshold[p] = m_pagePos[p - 1] + margin;
      m_upperThreshold[p] = m_pagePos[p] - margin;
    } else {
      m_lowerThreshold[p] = m_pagePos[p - 1] - margin;
      m_upperThreshold[p] = m_pagePos[p] + margin;
    }
  }
  InitPage(m_curPage);
  scheduleUpdate();
  checkChildVisible();
  return true;
}

DuckScrollView::~DuckScrollView() {
  unscheduleUpdate();
  for (Node* item : m_items) item->release();
  if (m_scrollBar) m_scrollBar->release();
}

// The lower bound is applied last, so the result is 1 even without pages and stays a valid index.
int DuckScrollView::clampPage(int page) const { return std::max(1, std::min(page, m_pageCount)); }

float DuckScrollView::GetPagePosition(int page) const {
  return page >= 1 && page <= m_pageCount ? m_pagePos[static_cast<size_t>(page)] : 0.f;
}

float DuckScrollView::axisPosition() const { return isVertical() ? getPosition().y : getPosition().x; }

void DuckScrollView::setAxisPosition(float value) {
  const Vec2 p = getPosition();
  setPosition(isVertical() ? Vec2(p.x, value) : Vec2(value, p.y));
}

void DuckScrollView::InitPage(int page) {
  m_curPage = clampPage(page);
  setAxisPosition(m_pagePos[static_cast<size_t>(m_curPage)]);
}

void DuckScrollView::JumptoPage(int page) {
  // Only the target changes here; update() moves the view there, whereas InitPage() places it at
  // once.
  m_curPage = clampPage(page);
  m_animating = true;
}

void DuckScrollView::call(const char* function) { list_view::callModule(this, m_luaModuleName, function); }

void DuckScrollView::call(const char* function, int parameter) {
  list_view::callModule(this, m_luaModuleName, function, parameter);
}

void DuckScrollView::registerWithTouchDispatcher() {
  engine::TouchDispatcher::getInstance()->addTargetedDelegate(this, 0, false);
}

void DuckScrollView::onExit() {
  // Without this, a touch cut off by leaving the scene would make ccTouchBegan refuse all later
  // ones.
  m_touchId = -1;
  Layer::onExit();
}

bool DuckScrollView::ccTouchBegan(Touch* touch) {
  if (!isVisible() || m_touchId != -1) return false;
  m_touchBegin = touch->getLocation();
  if (!m_clipRect.containsPoint(m_touchBegin)) {
    call("onTouchClickOut");
    return false;
  }
  m_touchId = touch->getID();
  m_firstMove = true;
  m_timing = true;
  m_movedOut = false;
  m_touchDuration = 0;
  m_startPos = axisPosition();
  m_animating = false;
  m_tap = true;
  return true;
}

void DuckScrollView::ccTouchMoved(Touch* touch) {
  if (touch->getID() != m_touchId || !isVisible()) return;
  m_tap = false;
  m_lastMove = touch->getLocation();
  if (m_clipRect.containsPoint(m_lastMove) || !m_checkMoveOut) {
    if (m_firstMove) {
      m_firstMove = false;
      draySprite(m_lastMove - m_touchBegin);
    } else {
      draySprite(touch->getDelta());
    }
  } else if (!m_movedOut) {
    // Leaving the clip settles the page at once; m_movedOut keeps the release from choosing a
    // second time.
    m_touchEnd = m_lastMove;
    m_movedOut = true;
    calcCurPage(m_touchBegin - m_touchEnd);
  }
}

void DuckScrollView::ccTouchEnded(Touch* touch) {
  if (touch->getID() != m_touchId) return;
  // Cleared before the visibility check, or a view hidden during the touch would refuse touches
  // after it is shown again.
  m_touchId = -1;
  if (!isVisible()) return;
  const Vec2 location = touch->getLocation();
  if (m_tap) {
    for (size_t i = 0; i < m_items.size(); ++i)
      if (CheckTouchInLayer(m_items[i], location.x, location.y)) call("onTouchClickCall", static_cast<int>(i) + 1);
    m_tap = false;
  }
  if (m_movedOut) return;
  m_touchEnd = location;
  if (!m_clipRect.containsPoint(m_touchEnd)) engine::log("TouchEnded-超出裁剪范围");
  // A tap without movement also comes here: the page stays, but a glide that the touch had stopped
  // resumes.
  calcCurPage(m_touchBegin - m_touchEnd);
}

// The view stays where the finger left it.
void DuckScrollView::ccTouchCancelled(Touch* touch) {
  if (touch->getID() == m_touchId) m_touchId = -1;
}

void DuckScrollView::draySprite(const Vec2& d) {
  const float along = isVertical() ? d.y : d.x;
  if (m_moveThreshold < std::fabs(along)) call("onTouchMoveCall", m_curPage);
  setAxisPosition(axisPosition() + along);
  ScrollBarUpdate();
  checkChildVisible();
}

void DuckScrollView::calcCurPage(const Vec2& d) {
  m_timing = false;
  const float moved = axisPosition() - m_startPos;
  // From here to the next touch m_startPos holds the distance moved, not a position. A drag of 60
  // in 0.2 seconds with a coefficient of 0.1 projects 60 / 0.2 * 0.1 = 30 further.
  m_startPos = moved;
  // A release in the frame of the touch has no speed to project.
  m_inertiaOffset = m_touchDuration > 0.f && m_inertiaCoeff != 0.f ? moved / m_touchDuration * m_inertiaCoeff : 0.f;
  GetCurPageByPageArray(getPosition(), d, m_inertiaOffset);
  m_animating = true;
}

void DuckScrollView::GetCurPageByPageArray(const Vec2& position, const Vec2& d, float offset) {
  if (m_pageCount < 1) return;
  if (isVertical()) {
    if (d.y == 0.f) return;
    // d is begin minus end, so a negative y means the finger went up, toward later pages. The last
    // page whose threshold is reached wins: at 130, lower thresholds of 0, 30 and 130 give page 3.
    const std::vector<float>& thresholds = d.y < 0.f ? m_lowerThreshold : m_upperThreshold;
    const float v = position.y + offset;
    for (int p = 1; p <= m_pageCount; ++p)
      if (v >= thresholds[static_cast<size_t>(p)]) m_curPage = p;
    if (v <= 0.f) m_curPage = 1;
  } else {
    if (d.x == 0.f) return;
    const std::vector<float>& thresholds = d.x < 0.f ? m_upperThreshold : m_lowerThreshold;
    const float v = position.x + offset;
    for (int p = 1; p <= m_pageCount; ++p)
      if (v <= thresholds[static_cast<size_t>(p)]) m_curPage = p;
    if (v >= 0.f) m_curPage = 1;
  }
}

void DuckScrollView::UpdateScroll(float dt) {
  const float target = m_pagePos[static_cast<size_t>(clampPage(m_curPage))];
  const float position = axisPosition();
  const float step = GetCalcMovePos(target, position, dt, 5.f);
  // A step that lands on the target arrives; one of 0 (already there) waits.
  if (step != 0.f && std::fabs(target - position) <= std::fabs(step)) {
    setAxisPosition(target);
    // Cleared before the call, so a JumptoPage() made by the script's handler is not lost.
    m_animating = false;
    call("onTouchMoveCallEnd", m_curPage);
  } else {
    setAxisPosition(position + step);
  }
  ScrollBarUpdate();
  checkChildVisible();
}

void DuckScrollView::update(float dt) {
  if (m_animating) UpdateScroll(dt);
  if (m_timing) m_touchDuration += dt;
}

void DuckScrollView::checkChildVisible() {
  if (m_type != SCROLL_VIEW_NONE && m_type != SCROLL_VIEW_VERTICAL && m_type != SCROLL_VIEW_HORIZONTAL) return;
  m_shown.apply(m_items, isVertical(), m_clipRect, false);
}

// The item takes the rectangle right of and below its position, in the
// content's space, whatever the view's parent and scroll position.
bool DuckScrollView::CheckTouchInLayer(Node* item, float x, float y) const {
  const Node* parent = item->getParent();
  if (!parent) return false;
  const Vec2 q = parent->convertToNodeSpace(Vec2(x, y));
  const Vec2 p = item->getPosition();
  const engine::Size s = item->getContentSize();
  // Edges do not count: an item at (10, 50) of size 40 by 20 is hit for x between 10 and 50 and y
  // between 30 and 50, both exclusive.
  return p.x < q.x && q.x < p.x + s.width && p.y - s.height < q.y && q.y < p.y;
}

void DuckScrollView::visit() { list_view::visitClipped(this, m_clipRect, m_shown); }

void DuckScrollView::SetScrollBar(Node* bar, float top, float bottom) {
  if (!bar) {
    engine::log("DuckScrollBar set error");
    return;
  }
  // Retained before the old bar is released, because both may be the same node.
  bar->retain();
  if (m_scrollBar) m_scrollBar->release();
  m_scrollBar = bar;
  m_barTop = top;
  m_barBottom = bottom;
  m_scrollBar->setPosition(m_scrollBar->getPosition().x, top);
}

// With one page there is nothing to scroll: the bar stays at the top.
void DuckScrollView::ScrollBarUpdate() {
  if (!m_scrollBar) return;
  const float last = m_pagePos[static_cast<size_t>(m_pageCount)];
  // With top 200, bottom 0 and the last page at 400, position 100 puts the bar at 200 + 100 * (0 -
  // 200) / 400 = 150. The clamps below hold it at an end on overscroll and expect the bottom not
  // to exceed the top.
  float e = last != 0.f ? m_barTop + axisPosition() * (m_barBottom - m_barTop) / last : m_barTop;
  e = std::max(e, m_barBottom);
  e = std::min(e, m_barTop);
  m_scrollBar->setPosition(m_scrollBar->getPosition().x, e);
}

void DuckScrollView::ScrollBarDragging() {
  if (!m_scrollBar || m_barBottom == m_barTop) return;
  const float first = m_pagePos[1], last = m_pagePos[static_cast<size_t>(m_pageCount)];
  // The inverse of ScrollBarUpdate(): with the same numbers a bar at 150 gives (150 - 200) * 400 /
  // (0 - 200) = 100.
  setAxisPosition(first + (m_scrollBar->getPosition().y - m_barTop) * (last - first) / (m_barBottom - m_barTop));
  checkChildVisible();
}

int DuckScrollView::GetCurPageByScrollBar(const Vec2& direction) {
  // Uses the thresholds of a release but without projected speed, and a direction of 0 takes the
  // upper ones. A horizontal view keeps its page and only starts the glide.
  if (isVertical()) {
    const float y = getPosition().y;
    for (int p = 1; p <= m_pageCount; ++p) {
      const float threshold = direction.y < 0.f ? m_lowerThreshold[static_cast<size_t>(p)]
                                                : m_upperThreshold[static_cast<size_t>(p)];
      if (y >= threshold) m_curPage = p;
      if (y <= 0.f) m_curPage = 1;
    }
  }
  m_animating = true;
  return m_curPage;
}
