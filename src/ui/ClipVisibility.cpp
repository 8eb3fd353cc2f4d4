/*
 * Sets which list items are visible inside a clip, using a sorted copy of their positions so that
 * a scroll step touches few of them. apply() sorts again when the parent or its version has
 * changed, finds the candidate range by binary search and sets only that range and the previous
 * one; when sorting or the transform rules this out, it tests the items one by one. firstInside()
 * and visitContent() use the sorted order only while the version still matches.
 */
#include "src/ui/ClipVisibility.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_map>

using engine::Mat4;
using engine::Node;
using engine::Rect;
using engine::Vec2;

namespace list_view {

namespace {

bool finite(float v) { return std::isfinite(v); }

// The world coordinate along the axis grows (or stays) with the local one
// and does not depend on the other: the sorted order holds in the world.
bool keepsOrder(const Mat4& t, bool vertical) {
  for (float v : t.m)
    if (!finite(v)) return false;
  // These entries rule out a perspective division, so world y is m[1] * x + m[5] * y plus a
  // constant. A parent that is mirrored along the axis is refused below; a scale of 0 passes,
  // since equal values are still in order.
  if (t.m[3] != 0.f || t.m[7] != 0.f || t.m[15] != 1.f) return false;
  return vertical ? t.m[1] == 0.f && t.m[5] >= 0.f : t.m[4] == 0.f && t.m[0] >= 0.f;
}

}  // namespace

bool ClipVisibility::sortItems(const std::vector<Node*>& items, bool vertical) {
  m_order.clear();
  m_parent = items.empty() ? nullptr : items.front()->getParent();
  m_vertical = vertical;
  if (!m_parent) return false;
  m_version = m_parent->getChildrenVersion();
  m_longest = 0;
  for (const Node* item : items) {
    const Vec2 p = item->getPosition();
    const engine::Size s = item->getContentSize();
    const float extent = vertical ? s.height : s.width;
    // A NaN would break the ordering that the sort and the searches rely on.
    if (item->getParent() != m_parent || !finite(p.x) || !finite(p.y) || !finite(extent)) return false;
    m_longest = std::max(m_longest, extent);
  }
  const std::vector<Node*>& children = m_parent->getChildren();
  std::unordered_map<const Node*, size_t> places;
  places.reserve(children.size());
  for (size_t i = 0; i < children.size(); ++i) places.emplace(children[i], i);
  m_order.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) m_order.push_back({items[i]->getPosition(), i, places.at(items[i])});
  std::stable_sort(m_order.begin(), m_order.end(), [vertical](const Entry& a, const Entry& b) {
    return vertical ? a.position.y < b.position.y : a.position.x < b.position.x;
  });
  // Equal counts mean that each child is an item, as long as the list names none twice.
  m_allChildren = items.size() == children.size();
  return true;
}

// Outside [first, last) the test fails for every item: rounding keeps the
// order of sums, so an item whose position passes the edge with the longest
// extent passes it with its own.
void ClipVisibility::candidates(const Mat4& toWorld, bool vertical, const Rect& clip, size_t& first,
                                size_t& last) const {
  auto world = [&](const Entry& e) { return toWorld.transformPoint(e.position); };
  const float longest = m_longest;
  // The longest extent stands in for each item's own, so the range may hold too many items but
  // misses none. With a clip from 0 to 100, a longest extent of 20 and items at y -10, 30, 110 and
  // 130, the range is [1, 3): 110 - 20 is below 100, 130 - 20 is not.
  if (vertical) {
    const float minY = clip.getMinY(), maxY = clip.getMaxY();
    first = std::partition_point(m_order.begin(), m_order.end(), [&](const Entry& e) { return world(e).y < minY; }) -
            m_order.begin();
    last = std::partition_point(m_order.begin() + first, m_order.end(),
                                [&](const Entry& e) { return world(e).y - longest < maxY; }) -
           m_order.begin();
  } else {
    const float minX = clip.getMinX(), maxX = clip.getMaxX();
    first = std::partition_point(m_order.begin(), m_order.end(),
                                 [&](const Entry& e) { return world(e).x + longest < minX; }) -
            m_order.begin();
    last = std::partition_point(m_order.begin() + first, m_order.end(),
                                [&](const Entry& e) { return world(e).x < maxX; }) -
           m_order.begin();
  }
}

void ClipVisibility::testEach(const std::vector<Node*>& items, bool vertical, const Rect& clip, bool outside) {
  forEachItemInWorld(items, [&](size_t, Node* item, const Vec2& w) {
    item->setVisible(insideClip(w, item->getContentSize(), vertical, clip) || outside);
    return true;
  });
}

bool ClipVisibility::noted(const std::vector<Node*>& items, bool vertical) const {
  // m_parent is not retained, so it is compared with the live item's parent before it is
  // dereferenced.
  return m_parent && !items.empty() && items.front()->getParent() == m_parent &&
         m_parent->getChildrenVersion() == m_version && m_vertical == vertical;
}

void ClipVisibility::apply(const std::vector<Node*>& items, bool vertical, const Rect& clip, bool outside) {
  if (!m_tried || !noted(items, vertical)) {
    m_sorted = sortItems(items, vertical);
    m_tried = true;
    m_rangeKnown = false;
  }
  // Items beyond the remembered range hold the old outside value, so a new one has to reach them
  // all.
  if (!(m_clip == clip) || m_outside != outside) m_rangeKnown = false;
  m_clip = clip;
  m_outside = outside;
  const Mat4 toWorld = m_sorted ? m_parent->getNodeToWorldTransform() : Mat4();
  if (!m_sorted || !keepsOrder(toWorld, vertical)) {
    testEach(items, vertical, clip, outside);
    m_rangeKnown = false;
    // Read after setVisible, so that this pass's own changes do not cause a new sort in the next
    // call.
    if (m_parent) m_version = m_parent->getChildrenVersion();
    return;
  }
  size_t first = 0, last = 0;
  candidates(toWorld, vertical, clip, first, last);
  if (!m_rangeKnown) {
    testEach(items, vertical, clip, outside);
  } else {
    // Going from [2, 6) to [4, 8), entries 2 and 3 get the outside value here and 4 to 7 are
    // tested below.
    for (size_t i = m_first; i < m_last; ++i)
      if (i < first || i >= last) items[m_order[i].item]->setVisible(outside);
    for (size_t i = first; i < last; ++i) {
      Node* item = items[m_order[i].item];
      const Vec2 w = toWorld.transformPoint(item->getPosition());
      item->setVisible(insideClip(w, item->getContentSize(), vertical, clip) || outside);
    }
  }
  m_first = first;
  m_last = last;
  m_rangeKnown = true;
  // Its own changes leave the order as it was.
  m_version = m_parent->getChildrenVersion();
}

int ClipVisibility::firstInside(const std::vector<Node*>& items, bool vertical, const Rect& clip) const {
  const bool current = m_sorted && noted(items, vertical);
  const Mat4 toWorld = current ? m_parent->getNodeToWorldTransform() : Mat4();
  if (current && keepsOrder(toWorld, vertical)) {
    size_t first = 0, last = 0;
    candidates(toWorld, vertical, clip, first, last);
    // The range is in axis order, so the lowest list index has to be searched for; items.size()
    // means none yet.
    size_t best = items.size();
    for (size_t i = first; i < last; ++i) {
      const Entry& e = m_order[i];
      const Vec2 w = toWorld.transformPoint(e.position);
      if (e.item < best && insideClip(w, items[e.item]->getContentSize(), vertical, clip)) best = e.item;
    }
    return best < items.size() ? static_cast<int>(best) : -1;
  }
  int first = -1;
  forEachItemInWorld(items, [&](size_t i, Node* item, const Vec2& w) {
    if (insideClip(w, item->getContentSize(), vertical, clip)) first = static_cast<int>(i);
    return first < 0;
  });
  return first;
}

bool ClipVisibility::visitContent(Node* content) {
  // A null content stops at the comparison with m_parent, which is set whenever m_sorted is. The
  // exact type is required because a subclass may draw more than its children.
  if (!m_sorted || !m_rangeKnown || m_outside || !m_allChildren || content != m_parent ||
      content->getChildrenVersion() != m_version || typeid(*content) != typeid(Node))
    return false;
  m_places.clear();
  for (size_t i = m_first; i < m_last; ++i) m_places.push_back(m_order[i].place);
  // Back to child order, so that a partial visit keeps the drawing order: places 5, 2, 3 become 2,
  // 3, 5.
  std::sort(m_places.begin(), m_places.end());
  content->visitOnlyChildrenAt(m_places);
  return true;
}

}  // namespace list_view
