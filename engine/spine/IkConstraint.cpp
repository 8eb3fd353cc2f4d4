// IK: one bone aimed at a target, or a parent and child bent so that the
// child's tip reaches it (law of cosines; an ellipse when the parent's scale
// is not uniform), with softness, stretch, compress and uniform scale.
#include <cmath>

#include "engine/spine/ConstraintMath.h"
#include "engine/spine/Constraints.h"
#include "engine/spine/Skeleton.h"

namespace engine {
namespace spine {

namespace {
// Into (-180, 180], so that a blend by mix takes the short way round: 270 becomes -90.
float wrapDegrees(float d) {
  d = std::fmod(d, 360.f);
  if (d > 180) d -= 360;
  else if (d <= -180) d += 360;
  return d;
}

// A point of the world in the parent space of `bone`, relative to the bone's
// own position; false when the parent cannot be inverted.
bool toParentSpace(const Skeleton& skeleton, const Bone& bone, float wx, float wy, float* tx, float* ty) {
  float pa = skeleton.scaleX, pb = 0, pc = 0, pd = skeleton.scaleY, px = skeleton.x, py = skeleton.y;
  if (bone.parent >= 0) {
    const Bone& p = skeleton.bones()[bone.parent];
    pa = p.a, pb = p.b, pc = p.c, pd = p.d, px = p.worldX, py = p.worldY;
  }
  const float det = pa * pd - pb * pc;
  if (std::fabs(det) <= 0.0001f) {
    *tx = *ty = 0;
    // The zero outputs matter, since the callers ignore the result: applyTwo then measures a
    // parent length of 0 and falls back to one bone.
    return false;
  }
  const float x = wx - px, y = wy - py;
  *tx = (x * pd - y * pb) / det - bone.ax;
  *ty = (y * pa - x * pc) / det - bone.ay;
  return true;
}

void applyOne(Skeleton& skeleton, Bone& bone, float targetX, float targetY, bool compress, bool stretch,
              bool uniform, float mix) {
  float tx, ty;
  // Such a bone does not take its parent's rotation or scale, so the aim is worked out in world
  // axes, mirrored where the skeleton's scale is negative.
  if (bone.inherit == Inherit::OnlyTranslation) {
    tx = (targetX - bone.worldX) * (skeleton.scaleX < 0 ? -1.f : 1.f);
    ty = (targetY - bone.worldY) * (skeleton.scaleY < 0 ? -1.f : 1.f);
  } else {
    toParentSpace(skeleton, bone, targetX, targetY, &tx, &ty);
  }
  float delta = std::atan2(ty, tx) * kRadDeg - bone.ashearX - bone.arotation;
  if (bone.ascaleX < 0) delta += 180;
  delta = wrapDegrees(delta);
  float sx = bone.ascaleX, sy = bone.ascaleY;
  if (compress || stretch) {
    const float b = bone.data->length * sx;
    const float dist = std::sqrt(tx * tx + ty * ty);
    if (b > 0.0001f && ((compress && dist < b) || (stretch && dist > b))) {
      // Scaling is blended like the rotation: length 100, distance 150 and mix 0.5 give k = 1.25.
      const float k = (dist / b - 1) * mix + 1;
      sx *= k;
      if (uniform) sy *= k;
    }
  }
  bone.arotation += delta * mix;
  bone.ascaleX = sx;
  bone.ascaleY = sy;
  skeleton.updateBoneWorld(bone);
}

void applyTwo(Skeleton& skeleton, Bone& parent, Bone& child, float targetX, float targetY, int bend, bool stretch,
              bool uniform, float softness, float mix) {
  float psx = parent.ascaleX, psy = parent.ascaleY, csx = child.ascaleX;
  float sx = psx, sy = psy;
  float o1 = 0, s2 = 1, o2 = 0;
  // The solver works with positive scales. o1 and o2 put back the half turn of a negative x scale,
  // and s2 is -1 only when the parent is mirrored on exactly one axis, where turning runs the
  // other way.
  if (psx < 0) psx = -psx, o1 = 180, s2 = -1;
  if (psy < 0) psy = -psy, s2 = -s2;
  if (csx < 0) csx = -csx, o2 = 180;
  const bool uniformScale = std::fabs(psx - psy) <= 0.0001f;
  float cx = child.ax, cy = child.ay;
  // These solutions need the child's joint on the parent's x axis, so its y offset is dropped, and
  // 0 is later written to the child.
  if (!uniformScale || stretch) cy = 0;
  // The child's position in the parent's parent space, relative to the parent.
  float cwx, cwy;
  parent.localToWorld(cx, cy, &cwx, &cwy);
  float dx, dy;
  toParentSpace(skeleton, parent, cwx, cwy, &dx, &dy);
  const float l1 = std::sqrt(dx * dx + dy * dy);
  float l2 = child.data->length * csx;
  // With the child's joint on top of the parent's there is no triangle to solve: the parent aims
  // alone and the child's rotation becomes 0.
  if (l1 < 0.0001f) {
    applyOne(skeleton, parent, targetX, targetY, false, stretch, false, mix);
    child.ax = cx, child.ay = cy, child.arotation = 0;
    skeleton.updateBoneWorld(child);
    return;
  }
  float tx, ty;
  toParentSpace(skeleton, parent, targetX, targetY, &tx, &ty);
  float dd = tx * tx + ty * ty;
  // Softness eases targets within reach; with stretch a target beyond it is
  // reached by stretching instead.
  const bool beyondReach = std::sqrt(dd) > l1 + l2 * psx;
  if (softness > 0 && !(stretch && uniformScale && beyondReach)) {
    const float s = softness * psx * (csx + 1) / 2;
    // sd is how far the target has entered the soft zone. With a reach of 150 and s = 20, a target
    // at 140 gives sd = 10 and is pulled in to 138.75; from 170 on the aim is held at 150.
    const float td = std::sqrt(dd), sd = td - l1 - l2 * psx + s;
    if (sd > 0) {
      float p = std::fmin(1.f, sd / (2 * s)) - 1;
      p = (sd - s * (1 - p * p)) / td;
      tx -= p * tx;
      ty -= p * ty;
      dd = tx * tx + ty * ty;
    }
  }
  float a1, a2;
  if (uniformScale) {
    l2 *= psx;
    // Lengths of 100 and 100 with the target at (100, 100) give cosine 0, a right-angle bend, and
    // a1 = 0 for bend 1: the parent lies along x and the child stands on it.
    float cosine = (dd - l1 * l1 - l2 * l2) / (2 * l1 * l2);
    // The negated test also catches NaN, which a zero child length can produce, before it reaches
    // acos.
    if (!(cosine >= -1)) {
      cosine = -1;
      a2 = kPi * bend;
    } else if (cosine > 1) {
      cosine = 1;
      a2 = 0;
      if (stretch) {
        const float k = (std::sqrt(dd) / (l1 + l2) - 1) * mix + 1;
        sx *= k;
        if (uniform) sy *= k;
      }
    } else {
      a2 = std::acos(cosine) * bend;
    }
    const float u = l1 + l2 * cosine, v = l2 * std::sin(a2);
    a1 = std::atan2(ty * u - tx * v, tx * u + ty * v);
  } else {
    // The child's reach is an ellipse about the child's joint.
    const float ea = psx * l2, eb = psy * l2;
    const float ta = std::atan2(ty, tx);
    const float aa = ea * ea, bb = eb * eb, ll = l1 * l1;
    // Putting the circle of radius sqrt(dd) into the ellipse leaves a quadratic in r, the target's
    // coordinate along the parent's axis.
    const float c0 = bb * ll + aa * dd - aa * bb, c1 = -2 * bb * l1, c2 = bb - aa;
    const float disc = c1 * c1 - 4 * c2 * c0;
    bool solved = false;
    if (disc >= 0) {
      float q = std::sqrt(disc);
      if (c1 < 0) q = -q;
      q = -(c1 + q) / 2;
      const float r0 = q / c2, r1 = c0 / q;
      const float r = std::fabs(r0) < std::fabs(r1) ? r0 : r1;
      if (dd - r * r >= 0) {
        const float yy = std::sqrt(dd - r * r) * bend;
        a1 = ta - std::atan2(yy, r);
        a2 = std::atan2(yy / psy, (r - l1) / psx);
        solved = true;
      }
    }
    if (!solved) {
      // Out of reach: the nearest or the farthest point of the ellipse.
      float minAngle = kPi, minX = l1 - ea, minDist = minX * minX, minY = 0;
      float maxAngle = 0, maxX = l1 + ea, maxDist = maxX * maxX, maxY = 0;
      // Besides the two ends of its x axis, the ellipse can be nearest or farthest where cos(phi)
      // equals k, if k lies within -1 to 1.
      const float k = -ea * l1 / (aa - bb);
      if (k >= -1 && k <= 1) {
        const float phi = std::acos(k);
        const float x = ea * std::cos(phi) + l1, y = eb * std::sin(phi);
        const float d = x * x + y * y;
        if (d < minDist) minAngle = phi, minDist = d, minX = x, minY = y;
        if (d > maxDist) maxAngle = phi, maxDist = d, maxX = x, maxY = y;
      }
      if (dd <= (minDist + maxDist) / 2) {
        a1 = ta - std::atan2(minY * bend, minX);
        a2 = minAngle * bend;
      } else {
        a1 = ta - std::atan2(maxY * bend, maxX);
        a2 = maxAngle * bend;
      }
    }
  }
  // Angle of the child's joint off the parent's x axis, taken from the parent's turn and given
  // back to the child's.
  const float os = std::atan2(cy, cx) * s2;
  const float rotationA = parent.arotation;
  const float deltaA = wrapDegrees((a1 - os) * kRadDeg + o1 - rotationA);
  parent.arotation = rotationA + deltaA * mix;
  parent.ascaleX = sx;
  parent.ascaleY = sy;
  // The angles were solved for an unsheared parent. It is updated before the child, whose world
  // transform builds on it.
  parent.ashearX = parent.ashearY = 0;
  skeleton.updateBoneWorld(parent);
  const float rotationC = child.arotation;
  const float deltaC = wrapDegrees(((a2 + os) * kRadDeg - child.ashearX) * s2 + o2 - rotationC);
  child.ax = cx;
  child.ay = cy;
  child.arotation = rotationC + deltaC * mix;
  skeleton.updateBoneWorld(child);
}
}  // namespace

void IkConstraint::setToSetupPose() {
  mix = data->mix;
  softness = data->softness;
  bendDirection = data->bendDirection;
  compress = data->compress;
  stretch = data->stretch;
}

void IkConstraint::update(Skeleton& skeleton) {
  // At mix 0 the bones stay as posed, including the shear and child offset that applyTwo would
  // overwrite even at a tiny mix.
  if (mix == 0) return;
  auto& bones = skeleton.bones();
  const Bone& target = bones[data->target];
  if (data->bones.size() == 1) {
    applyOne(skeleton, bones[data->bones[0]], target.worldX, target.worldY, compress, stretch, data->uniform, mix);
  } else {
    applyTwo(skeleton, bones[data->bones[0]], bones[data->bones[1]], target.worldX, target.worldY, bendDirection,
             stretch, data->uniform, softness, mix);
  }
  skeleton.updateDescendants(data->bones.data(), data->bones.size());
}

}  // namespace spine
}  // namespace engine
