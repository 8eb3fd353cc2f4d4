#pragma once
// 4x4 transform of the scene graph (column-major, as GL takes it); nodes rely
// on multiply, the basic transforms, inverse and point transformation.
#include "engine/base/Geometry.h"

namespace engine {

struct Mat4 {
  // m[column * 4 + row]
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 identity() { return Mat4(); }
  static Mat4 translation(float x, float y, float z = 0.f);
  static Mat4 scaling(float x, float y, float z = 1.f);
  // Counter-clockwise in a y-up frame.
  static Mat4 rotationZ(float radians);

  Mat4 operator*(const Mat4& o) const;
  bool operator==(const Mat4& o) const;
  bool operator!=(const Mat4& o) const { return !(*this == o); }

  // Each post-multiplies: the new transform applies to points first.
  Mat4& translate(float x, float y, float z = 0.f);
  Mat4& scale(float x, float y, float z = 1.f);
  Mat4& rotateZ(float radians);

  // False (and *out untouched) when the matrix is singular, e.g. a node scaled to 0.
  bool inverse(Mat4* out) const;
  // The inverse, or the identity when singular.
  Mat4 getInversed() const;

  Vec2 transformPoint(const Vec2& p) const;
};

}  // namespace engine
