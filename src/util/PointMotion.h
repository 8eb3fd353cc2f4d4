#pragma once
// Constant-speed movement of a point along the line from a start towards a
// target, one frame at a time.
#include "engine/base/Geometry.h"

struct PointMotionStep {
  bool arrived;
  engine::Vec2 position;
};

// The direction is fixed by from -> target ((1, 0) when they coincide); the
// step that would pass the target ends on it.
inline PointMotionStep LerpBySpeed(const engine::Vec2& current, const engine::Vec2& target,
                                   const engine::Vec2& from, float speed, float dt) {
  engine::Vec2 direction = target - from;
  const float length = direction.length();
  direction = length == 0.f ? engine::Vec2(1, 0) : direction * (1.f / length);
  const engine::Vec2 next = current + direction * (speed * dt);
  const engine::Vec2 left = target - next;
  if (left.x * direction.x + left.y * direction.y < 0.f) return {true, target};
  return {false, next};
}
