/*
 * Implements the scene tree: ownership of children, their drawing order, transforms, entering and
 * leaving the running scene, and drawing. A parent retains its children and keeps them sorted by z
 * order, then arrival. Removing a child may leave a null place, so that a walk by index in
 * progress stays valid; compactChildren closes these places later. onEnter and onExit pass the
 * running state down the tree and resume or pause the node's timers and actions, which are added
 * paused while the node is not running.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/MatrixStack.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/scene/Action.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.f;
}  // namespace

Node::Node()
    : m_scheduler(Director::getInstance()->getScheduler()),
      m_actionManager(Director::getInstance()->getActionManager()) {}

Node::~Node() {
  for (Node* child : m_children) {
    if (!child) continue;
    // Cleared before the release because a child that someone else retains outlives its parent.
    child->m_parent = nullptr;
    child->release();
  }
  m_children.clear();
  // Nothing may call back into a dead node.
  m_scheduler->unscheduleAllForTarget(this);
  m_actionManager->removeAllActionsFromTarget(this);
}

void Node::setShaderProgram(GLProgram* program) { m_shaderProgram = program; }

Node* Node::create() {
  Node* node = new Node();
  if (!node->init()) {
    // Deleted directly, since the node has not been handed to autorelease yet.
    delete node;
    return nullptr;
  }
  node->autorelease();
  return node;
}

bool Node::init() { return true; }

namespace {
// Shared by all nodes, so a later arrival gets a higher number whichever parent it joins.
unsigned s_nextArrival = 1;
}

// Keeps m_children sorted by z order, then arrival. The child's own z order and arrival must be
// set first, because they decide its place.
void Node::insertChild(Node* child) {
  m_childrenVersion = ++s_childChanges;
  auto before = [](const Node* a, const Node* b) {
    return a->m_localZOrder != b->m_localZOrder ? a->m_localZOrder < b->m_localZOrder
                                                : a->m_orderOfArrival < b->m_orderOfArrival;
  };
  // Most children come last (the newest of their z order): no need to close
  // the empty places first.
  auto last = std::find_if(m_children.rbegin(), m_children.rend(), [](const Node* n) { return n != nullptr; });
  // With z orders 0, 0, 5, a new child of z 5 has the latest arrival and is simply appended; one
  // of z 3 goes on to the search below and lands at index 2.
  if (last == m_children.rend() || !before(child, *last)) {
    child->m_indexInParent = m_children.size();
    m_children.push_back(child);
    return;
  }
  // The search compares through the pointers, so no null place may remain.
  compactChildren();
  const auto at = std::upper_bound(m_children.begin(), m_children.end(), child, before);
  child->m_indexInParent = static_cast<size_t>(at - m_children.begin());
  // The children behind this place move up by one but keep their old m_indexInParent, so that
  // field is only a hint, which placeOf checks.
  m_children.insert(at, child);
}

// Called from const functions too. It shifts the children's places, so indices taken earlier no
// longer hold after it.
void Node::compactChildren() const {
  if (m_removedChildren == 0) return;
  m_children.erase(std::remove(m_children.begin(), m_children.end(), nullptr), m_children.end());
  m_removedChildren = 0;
  for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->m_indexInParent = i;
}

// Returns the live list, not a copy: code that may add or remove children while walking it must
// copy it first, as onEnter does.
const std::vector<Node*>& Node::getChildren() const {
  compactChildren();
  return m_children;
}

void Node::addChild(Node* child, int localZOrder, int tag) {
  if (!child || child == this) {
    log("Node::addChild: no child or the node itself; ignored");
    return;
  }
  if (child->m_parent) {
    log("Node::addChild: child %p already has a parent; ignored", static_cast<void*>(child));
    return;
  }
  // Adding an ancestor would close a loop in the tree, and walks up the parents would never end.
  for (const Node* n = this; n; n = n->m_parent) {
    if (n == child) {
      log("Node::addChild: child %p is an ancestor; ignored", static_cast<void*>(child));
      return;
    }
  }
  child->retain();
  child->m_localZOrder = localZOrder;
  child->m_tag = tag;
  child->m_orderOfArrival = s_nextArrival++;
  child->m_parent = this;
  insertChild(child);
  // Comes last, so the child is fully attached when its onEnter runs and may even remove itself
  // there.
  if (m_running) child->onEnter();
}

// onExit and cleanup run while the child is still attached, so they can reach its parent.
void Node::detachChild(size_t index, bool cleanup) {
  Node* child = m_children[index];
  if (m_running) child->onExit();
  if (cleanup) child->cleanup();
  // onExit may have reshaped the tree; find the child again.
  index = placeOf(child, index);
  // The child was already removed during onExit or cleanup, and that removal released it; going on
  // would release it twice.
  if (index == kNoPlace) return;
  if (index + 1 == m_children.size()) {
    m_children.pop_back();
  } else {
    // Leaves a gap instead of shifting the later children, which a visitChildren in progress
    // reaches by index. Removing b from a, b, c leaves a, null, c with m_removedChildren at 1.
    m_children[index] = nullptr;
    ++m_removedChildren;
  }
  child->m_parent = nullptr;
  m_childrenVersion = ++s_childChanges;
  child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child || child->m_parent != this) return;
  const size_t index = placeOf(child, child->m_indexInParent);
  if (index != kNoPlace) detachChild(index, cleanup);
}

size_t Node::placeOf(const Node* child, size_t hint) const {
  // Constant time while the hint holds; otherwise the whole list is searched.
  if (hint < m_children.size() && m_children[hint] == child) return hint;
  const auto it = std::find(m_children.begin(), m_children.end(), child);
  return it == m_children.end() ? kNoPlace : static_cast<size_t>(it - m_children.begin());
}

void Node::removeFromParent() {
  if (m_parent) m_parent->removeChild(this, true);
}

void Node::removeAllChildren(bool cleanup) {
  compactChildren();
  while (!m_children.empty()) {
    detachChild(m_children.size() - 1, cleanup);
    // Popping the last child can expose a null place at the end, which the next detachChild would
    // dereference.
    compactChildren();
  }
}

Node* Node::getChildByTag(int tag) const {
  // Direct children only, in drawing order; null places are skipped rather than compacted.
  for (Node* child : m_children)
    if (child && child->m_tag == tag) return child;
  return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
  for (Node* child : m_children)
    if (child && child->m_name == name) return child;
  return nullptr;
}

void Node::setLocalZOrder(int z) {
  m_localZOrder = z;
  // A new arrival number puts the node behind its equals, so setting the z order it already has
  // still moves it in front of siblings with that z order when drawn.
  m_orderOfArrival = s_nextArrival++;
  if (m_parent) m_parent->reinsertChild(this);
}

void Node::setOrderOfArrival(unsigned arrival) {
  m_orderOfArrival = arrival;
  if (m_parent) m_parent->reinsertChild(this);
}

void Node::reinsertChild(Node* child) {
  compactChildren();
  // The child's key has already changed, so the list may be out of order here and needs a linear
  // search. The child must be in it, as erasing end() is undefined.
  m_children.erase(std::find(m_children.begin(), m_children.end(), child));
  insertChild(child);
}

// Read the steps backwards for a point: it is shifted by the anchor, scaled, rotated, then moved
// to the origin. For a 100x50 node anchored at its middle, with position (200, 100) and no scale
// or rotation, the lower-left corner lands at (150, 75), or at (200, 100) when the anchor is
// ignored for position.
Mat4 Node::getNodeToParentTransform() const {
  const Vec2 anchor(m_anchorPoint.x * m_contentSize.width, m_anchorPoint.y * m_contentSize.height);
  const Vec2 origin = m_ignoreAnchorForPosition ? m_position + anchor : m_position;
  Mat4 t = Mat4::translation(origin.x, origin.y);
  if (m_rotation != 0.f) t.rotateZ(-m_rotation * kDegreesToRadians);
  if (m_scaleX != 1.f || m_scaleY != 1.f) t.scale(m_scaleX, m_scaleY);
  t.translate(-anchor.x, -anchor.y);
  return t;
}

Mat4 Node::getNodeToWorldTransform() const {
  Mat4 t = getNodeToParentTransform();
  // Each ancestor multiplies from the left, so its transform applies after those below it.
  for (const Node* p = m_parent; p; p = p->m_parent) t = p->getNodeToParentTransform() * t;
  return t;
}

Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
  return getWorldToNodeTransform().transformPoint(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
  return getNodeToWorldTransform().transformPoint(nodePoint);
}

namespace {
// The bounds of the content rectangle carried through `t`.
Rect contentBounds(const Mat4& t, const Size& size) {
  const float w = size.width, h = size.height;
  // Rotation can make any corner the outermost, so all four are compared: a 100x50 rectangle
  // turned by 90 degrees gives bounds of 50x100.
  const Vec2 corners[4] = {t.transformPoint({0, 0}), t.transformPoint({w, 0}),
                           t.transformPoint({0, h}), t.transformPoint({w, h})};
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Vec2& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}
}  // namespace

Rect Node::getBoundingBox() const { return contentBounds(getNodeToParentTransform(), m_contentSize); }

Rect Node::getWorldBoundingBox() const { return contentBounds(getNodeToWorldTransform(), m_contentSize); }

void Node::onEnter() {
  m_running = true;
  resume();
  // A child may leave the tree in its onEnter; walk a copy.
  const std::vector<Node*> children = getChildren();
  for (Node* child : children) {
    // m_running is already true, so a child added during this walk was entered by addChild; the
    // test keeps a child from entering twice.
    if (child->m_parent == this && !child->m_running) child->onEnter();
  }
}

// The reverse of onEnter: the children leave first and m_running drops last, so isRunning() still
// holds while they exit.
void Node::onExit() {
  const std::vector<Node*> children = getChildren();
  for (Node* child : children) {
    if (child->m_parent == this && child->m_running) child->onExit();
  }
  pause();
  m_running = false;
}

// Unlike pause(), this removes the timers and actions of the whole subtree for good; a later
// onEnter does not bring them back.
void Node::cleanup() {
  m_scheduler->unscheduleAllForTarget(this);
  m_actionManager->removeAllActionsFromTarget(this);
  for (Node* child : getChildren()) child->cleanup();
}

void Node::visitChild(Node* child) {
  // Hidden children draw nothing: long lists hide most of theirs.
  if (!child->isVisible()) return;
  // No flush here, so sprites of neighbouring children can stay in one batch.
  if (child->drawsThroughSpriteBatch()) {
    child->visit();
    return;
  }
  // Its visit() may change GL state (a scissor) before drawing anything.
  SpriteBatcher::flush();
  child->visit();
}

void Node::visit() { visitChildren(nullptr); }

// The places are indices into the list as getChildren() returns it, in ascending order;
// visitChildren skips one past the end.
void Node::visitOnlyChildrenAt(const std::vector<size_t>& places) { visitChildren(&places); }

void Node::visitChildren(const std::vector<size_t>* places) {
  if (!m_visible) return;
  const bool batched = drawsThroughSpriteBatch();
  MatrixStack::push(MatrixMode::ModelView);
  MatrixStack::multiply(MatrixMode::ModelView, getNodeToParentTransform());
  compactChildren();
  // A child that a visit removes leaves an empty place (or none at the end)
  // until the next walk.
  auto count = [&] { return places ? places->size() : m_children.size(); };
  auto childAt = [&](size_t k) -> Node* {
    const size_t place = places ? (*places)[k] : k;
    return place < m_children.size() ? m_children[place] : nullptr;
  };
  size_t i = 0;
  // Children with negative z order are drawn before the node itself, the rest after it, and i
  // carries over between the loops. For z orders -1, 0, 2 the order is -1, the node, 0, 2.
  for (; i < count(); ++i) {
    Node* child = childAt(i);
    if (child && child->m_localZOrder >= 0) break;
    if (child) visitChild(child);
  }
  // Sprites queued by the children behind must reach the screen before a draw() that does not use
  // the batch.
  if (!batched) SpriteBatcher::flush();
  draw();
  for (; i < count(); ++i)
    if (Node* child = childAt(i)) visitChild(child);
  // An overriding visit() may change GL state again once this returns.
  if (!batched) SpriteBatcher::flush();
  MatrixStack::pop(MatrixMode::ModelView);
}

void Node::draw() {}

bool Node::drawsThroughSpriteBatch() const { return typeid(*this) == typeid(Node); }

void Node::pause() {
  m_scheduler->pauseTarget(this);
  m_actionManager->pauseTarget(this);
}

void Node::resume() {
  m_scheduler->resumeTarget(this);
  m_actionManager->resumeTarget(this);
}

Action* Node::runAction(Action* action) {
  if (!action) return nullptr;
  // Outside the running scene the action is added paused, and the resume() in onEnter starts it.
  m_actionManager->addAction(action, this, !m_running);
  return action;
}

void Node::stopAllActions() { m_actionManager->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { m_actionManager->removeAction(action); }

void Node::stopActionByTag(int tag) { m_actionManager->removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) const { return m_actionManager->getActionByTag(tag, const_cast<Node*>(this)); }

size_t Node::getNumberOfRunningActions() const {
  return m_actionManager->numberOfRunningActionsInTarget(const_cast<Node*>(this));
}

void Node::scheduleUpdate() {
  // The callback holds a bare pointer to this node; the destructor's unscheduleAllForTarget ends
  // it before the node is gone.
  m_scheduler->scheduleUpdate(this, 0, !m_running, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { m_scheduler->unscheduleUpdate(this); }

void Node::update(float) {}

void Node::schedule(SchedulerFunc fn, const std::string& key, float interval, unsigned repeat,
                    float delay) {
  m_scheduler->schedule(std::move(fn), this, key, interval, repeat, delay, !m_running);
}

void Node::unschedule(const std::string& key) { m_scheduler->unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const {
  return m_scheduler->isScheduled(key, const_cast<Node*>(this));
}

}  // namespace engine
