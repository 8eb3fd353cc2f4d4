/*
 * Builds and combines 4x4 transforms for column vectors, stored column by column. The in-place
 * methods create a basic transform and multiply it on the right through operator*. inverse does
 * the full 4x4 computation, with getInversed as its form for callers that can accept a fallback.
 * transformPoint applies the result to a 2D point.
 */
#include "engine/base/Mat4.h"

#include <cmath>

namespace engine {

// The default matrix is the identity, so only the last column, elements 12 to 14, needs setting.
Mat4 Mat4::translation(float x, float y, float z) {
  Mat4 r;
  r.m[12] = x;
  r.m[13] = y;
  r.m[14] = z;
  return r;
}

Mat4 Mat4::scaling(float x, float y, float z) {
  Mat4 r;
  r.m[0] = x;
  r.m[5] = y;
  r.m[10] = z;
  return r;
}

// The first column is where the x axis goes and the second where the y axis goes. A quarter turn
// has c near 0 and s = 1, so (1, 0) lands at about (0, 1).
Mat4 Mat4::rotationZ(float radians) {
  Mat4 r;
  const float c = std::cos(radians), s = std::sin(radians);
  r.m[0] = c;
  r.m[1] = s;
  r.m[4] = -s;
  r.m[5] = c;
  return r;
}

// The right operand acts on a point first. translation(10, 0) * scaling(2, 2) takes (1, 1) to (2,
// 2) and then to (12, 2); the swapped product gives (22, 2).
Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.f;
      // Row of the left matrix times column of the right; k walks across the left one's columns
      // and down the right one's rows.
      for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * o.m[col * 4 + k];
      r.m[col * 4 + row] = sum;
    }
  }
  return r;
}

bool Mat4::operator==(const Mat4& o) const {
  for (int i = 0; i < 16; ++i)
    if (m[i] != o.m[i]) return false;
  return true;
}

// The product is built in a separate matrix before it is assigned, so no element is overwritten
// while still needed.
Mat4& Mat4::translate(float x, float y, float z) { return *this = *this * translation(x, y, z); }

Mat4& Mat4::scale(float x, float y, float z) { return *this = *this * scaling(x, y, z); }

Mat4& Mat4::rotateZ(float radians) { return *this = *this * rotationZ(radians); }

bool Mat4::inverse(Mat4* out) const {
  // Cofactor expansion; small and exact enough for scene transforms.
  const float* a = m;
  // Filled with the adjugate, not yet divided by the determinant. Being a local copy, it lets out
  // point at this matrix itself.
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
           a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
           a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
           a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
           a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
            a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
           a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
           a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
            a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
            a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
           a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
           a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
            a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
            a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

  // The first column of the matrix times the first row of the adjugate gives the determinant,
  // reusing cofactors already computed.
  const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // scaling(0, 1) has determinant 0 and is refused here. An overflowed or NaN determinant is
  // refused as well, before anything is written to out.
  if (det == 0.f || !std::isfinite(det)) return false;
  const float invDet = 1.f / det;
  for (int i = 0; i < 16; ++i) out->m[i] = inv[i] * invDet;
  return true;
}

Mat4 Mat4::getInversed() const {
  Mat4 r;
  // A caller that must tell a singular matrix from a real identity has to use inverse instead.
  if (!inverse(&r)) return Mat4();
  return r;
}

// Treats the point as (x, y, 0, 1), so the third column plays no part and the resulting z is not
// computed.
Vec2 Mat4::transformPoint(const Vec2& p) const {
  const float x = m[0] * p.x + m[4] * p.y + m[12];
  const float y = m[1] * p.x + m[5] * p.y + m[13];
  const float w = m[3] * p.x + m[7] * p.y + m[15];
  // Affine transforms give w = 1 and skip the division; w = 0 has no finite image, so x and y are
  // returned undivided.
  if (w != 0.f && w != 1.f) return {x / w, y / w};
  return {x, y};
}

}  // namespace engine
