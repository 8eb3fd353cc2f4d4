#pragma once
// A node that draws a list of translucent green rectangles in its own space,
// for showing hit areas and similar boxes while developing.
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

class DebugRectNode : public engine::Node {
 public:
  // Autoreleased, or null.
  static DebugRectNode* create();

  void AddRect(const engine::Rect& rect);
  void Clear();
  void draw() override;

 protected:
  DebugRectNode() = default;

 private:
  std::vector<engine::Rect> m_rects;
};
