/*
 * Keeps a list of retained actions and a pause flag for each node, and steps the lists in the
 * order in which the nodes were added. addAction starts an action; it leaves by finishing in
 * update or by removal, and both stop it before releasing it. m_order and the keys of m_targets
 * hold the same nodes, and an emptied entry stays until the end of the next update.
 */
#include "engine/scene/ActionManager.h"

#include <algorithm>

#include "engine/scene/Action.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::~ActionManager() {
  for (auto& entry : m_targets)
    for (Action* a : entry.second.actions) a->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) return;
  auto it = m_targets.find(target);
  // The paused argument counts only for a new entry; a node that already has one keeps its current
  // flag.
  if (it == m_targets.end()) {
    it = m_targets.emplace(target, Element()).first;
    it->second.paused = paused;
    m_order.push_back(target);
  }
  action->retain();
  it->second.actions.push_back(action);
  action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
  if (!action) return;
  for (auto& entry : m_targets) {
    auto& list = entry.second.actions;
    auto it = std::find(list.begin(), list.end(), action);
    if (it == list.end()) continue;
    list.erase(it);
    action->stop();
    action->release();
    return;
  }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
  if (Action* a = getActionByTag(tag, target)) removeAction(a);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
  auto it = m_targets.find(target);
  if (it == m_targets.end()) return;
  std::vector<Action*> actions;
  // Empties the entry before any action is stopped or released, so code reached from a destructor
  // finds no half-removed list.
  actions.swap(it->second.actions);
  for (Action* a : actions) {
    a->stop();
    a->release();
  }
}

Action* ActionManager::getActionByTag(int tag, Node* target) const {
  auto it = m_targets.find(target);
  if (it == m_targets.end()) return nullptr;
  for (Action* a : it->second.actions)
    if (a->getTag() == tag) return a;
  return nullptr;
}

size_t ActionManager::numberOfRunningActionsInTarget(Node* target) const {
  auto it = m_targets.find(target);
  return it == m_targets.end() ? 0 : it->second.actions.size();
}

void ActionManager::pauseTarget(Node* target) {
  auto it = m_targets.find(target);
  if (it != m_targets.end()) it->second.paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  auto it = m_targets.find(target);
  if (it != m_targets.end()) it->second.paused = false;
}

void ActionManager::update(float dt) {
  // Steps may add or remove actions and targets: walk a snapshot, and look
  // every action up again before stepping it.
  const std::vector<Node*> order = m_order;
  for (Node* target : order) {
    auto it = m_targets.find(target);
    if (it == m_targets.end() || it->second.paused) continue;
    const std::vector<Action*> actions = it->second.actions;
    // Keeps the whole snapshot alive, so an action that removes itself or a later one during its
    // step is not destroyed while still in use here.
    for (Action* a : actions) a->retain();
    for (Action* a : actions) {
      it = m_targets.find(target);
      if (it == m_targets.end()) break;
      auto& list = it->second.actions;
      if (std::find(list.begin(), list.end(), a) == list.end()) continue;
      a->step(dt);
      it = m_targets.find(target);
      if (it == m_targets.end()) break;
      auto& after = it->second.actions;
      auto pos = std::find(after.begin(), after.end(), a);
      // An action removed by its own step is gone from the list and already released, so it must
      // not be released again. isDone is asked only after a step, which gives an action without a
      // duration its one update.
      if (pos != after.end() && a->isDone()) {
        after.erase(pos);
        a->stop();
        a->release();
      }
    }
    for (Action* a : actions) a->release();
  }
  // Forget targets without actions.
  for (auto it = m_order.begin(); it != m_order.end();) {
    auto found = m_targets.find(*it);
    if (found != m_targets.end() && found->second.actions.empty()) {
      m_targets.erase(found);
      it = m_order.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
