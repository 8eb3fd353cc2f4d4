#pragma once
// Scene-graph node: children by z order then arrival, transforms, enter/exit
// with the running scene (entering resumes its scheduled callbacks, leaving pauses).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Scheduler.h"


namespace engine {

class Action;
class ActionManager;
class GLProgram;

class Node : public Ref {
 public:
  static Node* create();
  virtual bool init();
  ~Node() override;

  // Ignored (logged) for nullptr, the node itself, or a child that has a parent.
  virtual void addChild(Node* child, int localZOrder = 0, int tag = -1);
  // cleanup also unschedules the child's subtree.
  virtual void removeChild(Node* child, bool cleanup = true);
  void removeFromParent();
  void removeAllChildren(bool cleanup = true);
  // Without the places of children removed since the last call.
  const std::vector<Node*>& getChildren() const;
  Node* getChildByTag(int tag) const;
  // The first child of that name (direct children only).
  Node* getChildByName(const std::string& name) const;
  size_t getChildrenCount() const { return m_children.size() - m_removedChildren; }
  // Changes whenever a child comes, goes, is reordered, or changes its
  // position, content size or visibility: a list that keeps facts about its
  // children knows by it when they are stale. Values are never reused, not
  // even by another node.
  uint64_t getChildrenVersion() const { return m_childrenVersion; }
  Node* getParent() const { return m_parent; }

  void setTag(int tag) { m_tag = tag; }
  int getTag() const { return m_tag; }
  void setName(const std::string& name) { m_name = name; }
  const std::string& getName() const { return m_name; }
  // Within its parent the node then comes last among the children of that z order.
  void setLocalZOrder(int z);
  int getLocalZOrder() const { return m_localZOrder; }
  // Among children of one z order, those that arrived earlier come first.
  // Adding a child or changing its z order gives it the next arrival number;
  // setting one places the node among its siblings by it (a node that
  // replaces another takes over its place).
  void setOrderOfArrival(unsigned arrival);
  unsigned getOrderOfArrival() const { return m_orderOfArrival; }

  void setPosition(const Vec2& p) {
    m_position = p;
    childChanged();
  }
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  const Vec2& getPosition() const { return m_position; }
  virtual void setContentSize(const Size& size) {
    m_contentSize = size;
    childChanged();
  }
  const Size& getContentSize() const { return m_contentSize; }
  // Normalised (0..1) point of the content that sits at the position.
  void setAnchorPoint(const Vec2& anchor) { m_anchorPoint = anchor; }
  const Vec2& getAnchorPoint() const { return m_anchorPoint; }
  // With this set the position places the content's bottom left corner, while
  // scale and rotation still turn about the anchor point (scenes, layers).
  void setIgnoreAnchorPointForPosition(bool ignore) { m_ignoreAnchorForPosition = ignore; }
  void setScale(float s) { m_scaleX = m_scaleY = s; }
  void setScaleX(float s) { m_scaleX = s; }
  void setScaleY(float s) { m_scaleY = s; }
  float getScaleX() const { return m_scaleX; }
  float getScaleY() const { return m_scaleY; }
  // Degrees, clockwise on screen.
  void setRotation(float degrees) { m_rotation = degrees; }
  float getRotation() const { return m_rotation; }
  void setVisible(bool visible) {
    m_visible = visible;
    childChanged();
  }
  bool isVisible() const { return m_visible; }
  // Kept by every node (fade actions use it); drawn nodes show them.
  virtual void setOpacity(uint8_t opacity) { m_opacity = opacity; }
  uint8_t getOpacity() const { return m_opacity; }
  virtual void setColor(const Color3B& color) { m_color = color; }
  const Color3B& getColor() const { return m_color; }

  Mat4 getNodeToParentTransform() const;
  Mat4 getNodeToWorldTransform() const;
  Mat4 getWorldToNodeTransform() const;
  Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
  Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
  // The content rectangle in the parent's space.
  Rect getBoundingBox() const;
  // The content rectangle's bounds in world (design) space.
  Rect getWorldBoundingBox() const;

  virtual void onEnter();
  virtual void onExit();
  bool isRunning() const { return m_running; }
  // Unschedules everything of this node and its subtree.
  virtual void cleanup();

  // Skips invisible nodes; pushes the model-view matrix times the node's
  // transform, then draws children with z < 0, the node, the rest; pops.
  // Drawing must not change the tree.
  virtual void visit();
  // visit() over the children at these places of getChildren() (ascending)
  // alone: for a parent that knows every other child is hidden.
  void visitOnlyChildrenAt(const std::vector<size_t>& places);
  virtual void draw();
  // True when draw() draws nothing or only queues quads into the sprite
  // batcher, so a batch runs on across this node; true only for the plain
  // engine classes (Node, Layer, Scene, Sprite, LabelTTF), false for any
  // class derived from them unless it overrides this. For a node that says
  // false, the queued quads are drawn before the parent visits it, before its
  // draw() and after its children, so whatever GL it issues in visit() or
  // draw() keeps its place in the drawing order.
  virtual bool drawsThroughSpriteBatch() const;

  // The program that draw() uses (retained); drawn nodes pick a built-in one.
  void setShaderProgram(GLProgram* program);
  GLProgram* getShaderProgram() const { return m_shaderProgram.get(); }

  // The action starts at once and steps each frame while the node runs.
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  Action* getActionByTag(int tag) const;
  size_t getNumberOfRunningActions() const;
  ActionManager* getActionManager() const { return m_actionManager.get(); }

  // Pause or resume this node's scheduled entries and actions.
  void pause();
  void resume();

  // Per-frame update() at priority 0, and keyed interval callbacks, both
  // paused while the node is not running.
  void scheduleUpdate();
  void unscheduleUpdate();
  virtual void update(float dt);
  void schedule(SchedulerFunc fn, const std::string& key, float interval = 0.f,
                unsigned repeat = Scheduler::kRepeatForever, float delay = 0.f);
  void unschedule(const std::string& key);
  bool isScheduled(const std::string& key) const;
  Scheduler* getScheduler() const { return m_scheduler.get(); }

 protected:
  Node();

 private:
  void childChanged() {
    if (m_parent) m_parent->m_childrenVersion = ++s_childChanges;
  }
  static inline uint64_t s_childChanges = 0;
  void insertChild(Node* child);
  // After a change of the child's z order or arrival.
  void reinsertChild(Node* child);
  static void visitChild(Node* child);
  // Null visits every child.
  void visitChildren(const std::vector<size_t>* places);
  void detachChild(size_t index, bool cleanup);
  // Closes the places that removed children left empty (null).
  void compactChildren() const;
  // The child's place in m_children, the hint tried first; kNoPlace when it
  // is not there.
  static constexpr size_t kNoPlace = static_cast<size_t>(-1);
  size_t placeOf(const Node* child, size_t hint) const;

  Node* m_parent = nullptr;
  // Sorted by z order, then arrival. A removed child leaves a null place
  // that the next walk closes, so removing many of many children does not
  // move the rest once for each.
  mutable std::vector<Node*> m_children;
  mutable size_t m_removedChildren = 0;
  uint64_t m_childrenVersion = 0;
  size_t m_indexInParent = 0;  // a hint, checked before it is used
  int m_tag = -1;
  std::string m_name;
  int m_localZOrder = 0;
  unsigned m_orderOfArrival = 0;
  Vec2 m_position;
  Size m_contentSize;
  Vec2 m_anchorPoint;
  bool m_ignoreAnchorForPosition = false;
  float m_scaleX = 1.f;
  float m_scaleY = 1.f;
  float m_rotation = 0.f;
  bool m_visible = true;
  bool m_running = false;
  uint8_t m_opacity = 255;
  Color3B m_color{255, 255, 255};
  RefPtr<Scheduler> m_scheduler;  // the director's at construction
  RefPtr<ActionManager> m_actionManager;  // likewise
  RefPtr<GLProgram> m_shaderProgram;
};

}  // namespace engine
