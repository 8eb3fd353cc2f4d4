#pragma once
// What the list widgets share: the scrolling axis and the glide step with
// which a view settles on a target position.

// Scripts pass any integer, so every int is a valid value.
enum ScrollViewType : int {
  SCROLL_VIEW_NONE = -1,  // not yet set; behaves as vertical
  SCROLL_VIEW_VERTICAL = 1,
  SCROLL_VIEW_HORIZONTAL = 2,
};

// Not set counts as vertical; every other value scrolls along x.
inline bool IsVerticalScroll(int type) { return type == SCROLL_VIEW_NONE || type == SCROLL_VIEW_VERTICAL; }

// One frame's move towards target: (target - position) × dt × speed, raised
// to at least 5 and cut to at most 10000 points either way. A position
// already at its target gives 0.
inline float GetCalcMovePos(float target, float position, float dt, float speed) {
  const float v = (target - position) * dt * speed;
  if (v > 10000.f) return 10000.f;
  if (v < -10000.f) return -10000.f;
  if (v > 0.f && v < 5.f) return 5.f;
  if (v < 0.f && v > -5.f) return -5.f;
  return v;
}
