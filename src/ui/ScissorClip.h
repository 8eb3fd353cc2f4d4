#pragma once
// Clips the drawing of a scope to a rectangle in GL points with the scissor
// test. Inside another clip only the overlap shows, and the enclosing clip
// comes back when the scope ends.
#include "engine/base/Geometry.h"

class ScissorClip {
 public:
  explicit ScissorClip(const engine::Rect& clip);
  ~ScissorClip();
  ScissorClip(const ScissorClip&) = delete;
  ScissorClip& operator=(const ScissorClip&) = delete;

 private:
  bool m_active = false;
  bool m_wasEnabled = false;
  engine::Rect m_previous;
};
