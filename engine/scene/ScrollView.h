#pragma once
// The engine's scroll view: a container node moved by dragging inside a
// view rectangle that clips it; the system sets its container, reads its
// view size and sets the content offset (the container's position).
#include "engine/scene/Layer.h"

namespace engine {

enum class ScrollViewDirection { Horizontal, Vertical, Both };

class ScrollView : public Layer {
 public:
  // container nullptr: an empty node of the view size.
  static ScrollView* create(const Size& viewSize, Node* container = nullptr);

  // Replaces (and removes) the current container; nullptr, the view itself
  // and the view's ancestors are ignored. The view keeps its container alive
  // even when a script takes it out of the view.
  void setContainer(Node* container);
  Node* getContainer() const { return m_container.get(); }
  const Size& getViewSize() const { return m_viewSize; }
  // The container's content size.
  Size getContentSizeOfContainer() const;
  void setDirection(ScrollViewDirection direction) { m_direction = direction; }

  // animated: over kAnimationDuration seconds by an action.
  static constexpr float kAnimationDuration = 0.15f;
  void setContentOffset(const Vec2& offset, bool animated = false);
  Vec2 getContentOffset() const;
  // Offsets that keep the content covering the view.
  Vec2 minContainerOffset() const;
  Vec2 maxContainerOffset() const;

  void registerWithTouchDispatcher() override;
  bool ccTouchBegan(Touch* touch) override;
  void ccTouchMoved(Touch* touch) override;
  void ccTouchEnded(Touch* touch) override;
  void ccTouchCancelled(Touch* touch) override;

  // Clips the children to the view rectangle (scissor in points).
  void visit() override;

 private:
  ScrollView() = default;
  Rect viewRectInWorld() const;
  Vec2 clamp(const Vec2& offset) const;

  RefPtr<Node> m_container;  // a child until someone removes it
  Size m_viewSize;
  ScrollViewDirection m_direction = ScrollViewDirection::Both;
  bool m_dragging = false;
  int m_touchId = -1;
};

}  // namespace engine
