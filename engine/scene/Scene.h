#pragma once
// The root of a screen: a node of the window's size, placed by its bottom left
// corner, that the director runs.
#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
 public:
  static Scene* create();
  bool init() override;

 protected:
  Scene() = default;
};

}  // namespace engine
