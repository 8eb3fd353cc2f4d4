#pragma once
// Angle helpers the constraints share.
#include <cmath>

#include "engine/spine/Skeleton.h"

namespace engine {
namespace spine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegRad = kPi / 180.f;
constexpr float kRadDeg = 180.f / kPi;

// An angle in radians into (-pi, pi].
inline float wrapRadians(float r) {
  r = std::fmod(r, 2 * kPi);
  if (r > kPi) r -= 2 * kPi;
  else if (r <= -kPi) r += 2 * kPi;
  return r;
}

// The turn from direction (x1, y1) to (x2, y2), in (-pi, pi].
inline float angleBetween(float x1, float y1, float x2, float y2) {
  return std::atan2(x1 * y2 - y1 * x2, x1 * x2 + y1 * y2);
}

// Turns a bone's world x axis, and its y axis too when `both`, by r radians.
inline void turnWorld(Bone& bone, float r, bool both = true) {
  const float cs = std::cos(r), sn = std::sin(r);
  const float a = bone.a, c = bone.c;
  bone.a = cs * a - sn * c;
  bone.c = sn * a + cs * c;
  if (!both) return;
  const float b = bone.b, d = bone.d;
  bone.b = cs * b - sn * d;
  bone.d = sn * b + cs * d;
}

}  // namespace spine
}  // namespace engine
