#pragma once
// Runs the actions of every target each frame (from the scheduler, before
// other updates); actions of a paused target wait; finished actions go.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Action;
class Node;

class ActionManager : public Ref {
 public:
  ActionManager() = default;
  ~ActionManager() override;

  // Retains the action; starts it on the target at once.
  void addAction(Action* action, Node* target, bool paused);
  void removeAction(Action* action);
  void removeActionByTag(int tag, Node* target);
  void removeAllActionsFromTarget(Node* target);
  Action* getActionByTag(int tag, Node* target) const;
  size_t numberOfRunningActionsInTarget(Node* target) const;
  void pauseTarget(Node* target);
  void resumeTarget(Node* target);

  void update(float dt);

 private:
  struct Element {
    std::vector<Action*> actions;
    bool paused = false;
  };
  std::unordered_map<Node*, Element> m_targets;
  std::vector<Node*> m_order;
};

}  // namespace engine
