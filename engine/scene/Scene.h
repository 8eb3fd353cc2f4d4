#pragma once
// The root of a screen that the director runs: a node of the window's size,
// placed by its bottom left corner.
#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
 public:
  static Scene* create();
  bool init() override;
  bool drawsThroughSpriteBatch() const override;

 protected:
  Scene() = default;
};

}  // namespace engine
