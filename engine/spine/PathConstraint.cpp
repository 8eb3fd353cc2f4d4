// Path constraints: bones placed one after another along the cubic spline of
// a path attachment, turned along it (its tangent, or toward the next bone's
// point) and, for chain scale, stretched to reach that point. Curve lengths
// come from the live vertices every frame.
#include <cmath>

#include "engine/spine/ConstraintMath.h"
#include "engine/spine/Constraints.h"
#include "engine/spine/Skeleton.h"

namespace engine {
namespace spine {

namespace {

// The cubic from p[0] via p[2], p[4] to p[6] (x) and p[1]... (y) at t.
void bezier(const float* p, float t, float* x, float* y, float* dx, float* dy) {
  const float u = 1 - t;
  const float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
  *x = b0 * p[0] + b1 * p[2] + b2 * p[4] + b3 * p[6];
  *y = b0 * p[1] + b1 * p[3] + b2 * p[5] + b3 * p[7];
  const float d0 = 3 * u * u, d1 = 6 * u * t, d2 = 3 * t * t;
  *dx = d0 * (p[2] - p[0]) + d1 * (p[4] - p[2]) + d2 * (p[6] - p[4]);
  *dy = d0 * (p[3] - p[1]) + d1 * (p[5] - p[3]) + d2 * (p[7] - p[5]);
}

float polylineLength(const float* p, int segments) {
  float length = 0, lx = p[0], ly = p[1];
  for (int i = 1; i <= segments; ++i) {
    float x, y, dx, dy;
    bezier(p, static_cast<float>(i) / segments, &x, &y, &dx, &dy);
    length += std::hypot(x - lx, y - ly);
    lx = x, ly = y;
  }
  return length;
}

// The direction of a curve where it starts (at its end when `end`), from
// the nearest handle that does not coincide with the point.
void endDirection(const float* p, bool end, float* dx, float* dy) {
  for (int k = 1; k <= 3; ++k) {
    const float* from = end ? p + 2 * (3 - k) : p;
    const float* to = end ? p + 6 : p + 2 * k;
    *dx = to[0] - from[0];
    *dy = to[1] - from[1];
    if (*dx != 0 || *dy != 0) return;
  }
  *dx = 1, *dy = 0;
}
}  // namespace

void PathConstraint::setToSetupPose() {
  position = data->position;
  spacing = data->spacing;
  mixRotate = data->mixRotate;
  mixX = data->mixX;
  mixY = data->mixY;
}

void PathConstraint::update(Skeleton& skeleton) {
  if (mixRotate == 0 && mixX == 0 && mixY == 0) return;
  const Slot& slot = skeleton.slots()[data->targetSlot];
  if (!slot.attachment || slot.attachment->type != AttachmentType::Path) return;
  const auto& path = static_cast<const PathAttachment&>(*slot.attachment);
  const int vertexCount = path.vertexCount;
  const int pointCount = vertexCount / 3;
  const bool closed = path.closed;
  const int curveCount = closed ? pointCount : pointCount - 1;
  if (curveCount < 1) return;
  computeWorldVertices(skeleton, slot, path, &m_world);

  // Control points of curve i: point i, its out-handle, the next point's in-handle, the next point.
  auto controls = [&](int curve, float* p) {
    for (int k = 0; k < 4; ++k) {
      const int v = (3 * curve + 1 + k) % vertexCount;
      p[2 * k] = m_world[2 * v];
      p[2 * k + 1] = m_world[2 * v + 1];
    }
  };
  // Lengths up to the start of each curve, and with constant speed each
  // curve's equal-t pieces.
  constexpr int kPieces = 10;
  m_curves.assign(static_cast<size_t>(curveCount) + 1, 0.f);
  if (path.constantSpeed) m_pieces.resize(static_cast<size_t>(curveCount) * kPieces);
  for (int i = 0; i < curveCount; ++i) {
    float p[8];
    controls(i, p);
    m_curves[i + 1] = m_curves[i] + polylineLength(p, 4);
    if (!path.constantSpeed) continue;
    float lx = p[0], ly = p[1], x, y, dx, dy;
    for (int k = 0; k < kPieces; ++k) {
      bezier(p, static_cast<float>(k + 1) / kPieces, &x, &y, &dx, &dy);
      m_pieces[static_cast<size_t>(i) * kPieces + k] = std::hypot(x - lx, y - ly);
      lx = x, ly = y;
    }
  }
  const float total = m_curves[curveCount];

  auto& bones = skeleton.bones();
  const size_t boneCount = data->bones.size();
  using Spacing = PathConstraintData::SpacingMode;
  m_gaps.resize(boneCount);
  float lengthSum = 0;
  for (size_t i = 0; i < boneCount; ++i) {
    const Bone& bone = bones[data->bones[i]];
    const float length = bone.data->length * std::sqrt(bone.a * bone.a + bone.c * bone.c);
    switch (data->spacingMode) {
      case Spacing::Length: m_gaps[i] = length + spacing; break;
      case Spacing::Fixed: m_gaps[i] = spacing; break;
      case Spacing::Percent: m_gaps[i] = spacing * total; break;
      case Spacing::Proportional: m_gaps[i] = length; lengthSum += length; break;
    }
  }
  if (data->spacingMode == Spacing::Proportional)
    for (float& gap : m_gaps)
      gap = lengthSum > 0 ? gap / lengthSum * spacing * total : spacing * total / static_cast<float>(boneCount);

  // x, y and tangent angle of each bone's point and of the last bone's aim point.
  m_points.resize((boneCount + 1) * 3);
  float distance = data->positionMode == PathConstraintData::PositionMode::Percent ? position * total : position;
  for (size_t i = 0; i <= boneCount; ++i) {
    float* out = &m_points[i * 3];
    float d = distance;
    if (i < boneCount) distance += m_gaps[i];
    float p[8], x, y, dx, dy;
    if (closed) {
      d = total > 0 ? std::fmod(d, total) : 0.f;
      if (d < 0) d += total;
    } else if (d < 0 || d > total) {
      // Open paths go on straight along their end tangents.
      const bool after = d > 0;
      controls(after ? curveCount - 1 : 0, p);
      endDirection(p, after, &dx, &dy);
      const float length = std::hypot(dx, dy);
      const float beyond = after ? d - total : d;
      const float* from = after ? p + 6 : p;
      out[0] = from[0] + dx / length * beyond;
      out[1] = from[1] + dy / length * beyond;
      out[2] = std::atan2(dy, dx);
      continue;
    }
    int curve = 0;
    while (curve + 1 < curveCount && d >= m_curves[curve + 1]) ++curve;
    controls(curve, p);
    const float local = d - m_curves[curve], curveLength = m_curves[curve + 1] - m_curves[curve];
    float t = 0;
    if (path.constantSpeed && curveLength > 0) {
      // Linear in t within the piece that holds the distance (as the same
      // share of the finer measure).
      const float* pieces = &m_pieces[static_cast<size_t>(curve) * kPieces];
      float measured = 0;
      for (int k = 0; k < kPieces; ++k) measured += pieces[k];
      const float goal = local / curveLength * measured;
      float walked = 0;
      t = 1;
      for (int k = 0; k < kPieces; ++k) {
        if (walked + pieces[k] >= goal && pieces[k] > 0) {
          t = (static_cast<float>(k) + (goal - walked) / pieces[k]) / kPieces;
          break;
        }
        walked += pieces[k];
      }
    } else if (curveLength > 0) {
      t = local / curveLength;
    }
    bezier(p, std::fmin(std::fmax(t, 0.f), 1.f), &x, &y, &dx, &dy);
    out[0] = x;
    out[1] = y;
    if (data->rotateMode != PathConstraintData::RotateMode::Tangent) continue;
    if (dx == 0 && dy == 0) endDirection(p, t >= 0.5f, &dx, &dy);
    out[2] = std::atan2(dy, dx);
  }

  using Rotate = PathConstraintData::RotateMode;
  const Bone& slotBone = bones[slot.data->bone];
  float offset = data->offsetRotation * kDegRad;
  if (slotBone.a * slotBone.d - slotBone.b * slotBone.c < 0) offset = -offset;
  const bool tip = data->rotateMode == Rotate::Chain && offset == 0;
  float startX = m_points[0], startY = m_points[1];
  for (size_t i = 0; i < boneCount; ++i) {
    Bone& bone = bones[data->bones[i]];
    bone.worldX += (startX - bone.worldX) * mixX;
    bone.worldY += (startY - bone.worldY) * mixY;
    const float nextX = m_points[(i + 1) * 3], nextY = m_points[(i + 1) * 3 + 1];
    const float dx = nextX - startX, dy = nextY - startY;
    if (data->rotateMode == Rotate::ChainScale) {
      const float length = bone.data->length * std::sqrt(bone.a * bone.a + bone.c * bone.c);
      if (length > 0.0001f) {
        const float k = (std::hypot(dx, dy) / length - 1) * mixRotate + 1;
        bone.a *= k;
        bone.c *= k;
      }
    }
    const float tangent = m_points[i * 3 + 2];
    startX = nextX;
    startY = nextY;
    if (mixRotate != 0) {
      const float a = bone.a, c = bone.c;
      float r = data->rotateMode == Rotate::Tangent ? wrapRadians(tangent - std::atan2(c, a))
                                                    : angleBetween(a, c, dx, dy);
      if (tip) {
        // The next bone starts where this one's turned tip ends.
        const float cs = std::cos(r), sn = std::sin(r), length = bone.data->length;
        startX += (length * (cs * a - sn * c) - dx) * mixRotate;
        startY += (length * (sn * a + cs * c) - dy) * mixRotate;
      } else {
        r = wrapRadians(r + offset);
      }
      turnWorld(bone, r * mixRotate);
    }
    skeleton.updateAppliedTransform(bone);
  }
  skeleton.updateDescendants(data->bones.data(), data->bones.size());
}

}  // namespace spine
}  // namespace engine
