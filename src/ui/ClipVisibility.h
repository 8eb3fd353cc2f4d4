#pragma once
// Which items of a list lie inside its clip along the scrolling axis, found
// without testing every item each frame: while the items' parent reports no
// change among its children, they stay sorted by their position on the axis
// and the clip's edges are found by search. Only the items that may be shown
// now or were shown before are set; every other item already holds the
// outside value from an earlier pass.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/scene/Node.h"

namespace list_view {

// An item whose world position is w shows inside clip (the content lies
// right of and below the position).
inline bool insideClip(const engine::Vec2& w, const engine::Size& s, bool vertical, const engine::Rect& clip) {
  return vertical ? w.y >= clip.getMinY() && w.y - s.height < clip.getMaxY()
                  : w.x + s.width >= clip.getMinX() && w.x < clip.getMaxX();
}

// f(index, item, world position) for each item with a parent, in list order,
// until f says false; items of one content node share its transform, worked
// out once.
template <class F>
void forEachItemInWorld(const std::vector<engine::Node*>& items, F&& f) {
  const engine::Node* lastParent = nullptr;
  engine::Mat4 toWorld;
  for (size_t i = 0; i < items.size(); ++i) {
    const engine::Node* parent = items[i]->getParent();
    if (!parent) continue;
    if (parent != lastParent) {
      toWorld = parent->getNodeToWorldTransform();
      lastParent = parent;
    }
    if (!f(i, items[i], toWorld.transformPoint(items[i]->getPosition()))) return;
  }
}

class ClipVisibility {
 public:
  // Makes visible the items inside clip and gives the others `outside`;
  // items without a parent are left as they are.
  void apply(const std::vector<engine::Node*>& items, bool vertical, const engine::Rect& clip, bool outside);
  // The first item in list order (from 0) with a parent that is inside
  // clip; -1 for none. Changes nothing.
  int firstInside(const std::vector<engine::Node*>& items, bool vertical, const engine::Rect& clip) const;
  // Visits the content node drawing only the items that may be inside the
  // clip, when it is their parent, holds nothing else, is a plain node and
  // nothing changed since apply(); false (and no drawing) otherwise.
  bool visitContent(engine::Node* content);

 private:
  struct Entry {
    engine::Vec2 position;
    size_t item;   // in the list
    size_t place;  // among the parent's children
  };
  // Sorts the items when they share one parent and have finite positions and
  // sizes; false otherwise. Either way notes the first item's parent and its
  // version, so that a failure is not retried until they change.
  bool sortItems(const std::vector<engine::Node*>& items, bool vertical);
  // Nothing changed among the noted parent's children since it was noted.
  bool noted(const std::vector<engine::Node*>& items, bool vertical) const;
  // The entries that may be inside the clip, [first, last).
  void candidates(const engine::Mat4& toWorld, bool vertical, const engine::Rect& clip, size_t& first,
                  size_t& last) const;
  void testEach(const std::vector<engine::Node*>& items, bool vertical, const engine::Rect& clip, bool outside);

  engine::Node* m_parent = nullptr;  // of every sorted item; not retained, compared only
  uint64_t m_version = 0;
  bool m_sorted = false;
  bool m_tried = false;
  bool m_vertical = true;
  bool m_allChildren = false;  // the items are all the parent's children
  float m_longest = 0;         // the largest item extent along the axis
  std::vector<Entry> m_order;
  // Set when only entries [m_first, m_last) may hold other than m_outside
  // for m_clip.
  bool m_rangeKnown = false;
  size_t m_first = 0, m_last = 0;
  engine::Rect m_clip;
  bool m_outside = false;
  std::vector<size_t> m_places;
};

}  // namespace list_view
