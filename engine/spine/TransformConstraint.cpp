// Transform constraints: bones take on a share of their target's rotation,
// position, scale and shear, in world or local space, absolute or relative
// to their own; a negative share mirrors the target's motion.
#include <cmath>

#include "engine/spine/ConstraintMath.h"
#include "engine/spine/Constraints.h"
#include "engine/spine/Skeleton.h"

namespace engine {
namespace spine {

// update reads the shares from these members, not from data, so a share changed since the setup
// pose keeps acting until this call copies the setup values back.
void TransformConstraint::setToSetupPose() {
  mixRotate = data->mixRotate;
  mixX = data->mixX;
  mixY = data->mixY;
  mixScaleX = data->mixScaleX;
  mixScaleY = data->mixScaleY;
  mixShearY = data->mixShearY;
}

// Works in one of two directions. The local branch edits the applied values (arotation, ax and so
// on) and then derives the world transform; the other edits the world transform and then has the
// applied values brought up to date. Both finish with updateDescendants, because bones below the
// changed ones were placed from the old transforms. With every share at 0 nothing is touched.
void TransformConstraint::update(Skeleton& skeleton) {
  if (mixRotate == 0 && mixX == 0 && mixY == 0 && mixScaleX == 0 && mixScaleY == 0 && mixShearY == 0) return;
  auto& bones = skeleton.bones();
  const Bone& t = bones[data->target];
  const TransformConstraintData& o = *data;
  if (o.local) {
    for (int index : o.bones) {
      Bone& bone = bones[index];
      if (o.relative) {
        bone.arotation += (t.arotation + o.offsetRotation) * mixRotate;
        bone.ax += (t.ax + o.offsetX) * mixX;
        bone.ay += (t.ay + o.offsetY) * mixY;
        // Scale is relative to 1, not 0: a target scale of 1.5 with no offset and a share of 0.5
        // gives (1.5 - 1) * 0.5 + 1, a factor of 1.25.
        bone.ascaleX *= (t.ascaleX - 1 + o.offsetScaleX) * mixScaleX + 1;
        bone.ascaleY *= (t.ascaleY - 1 + o.offsetScaleY) * mixScaleY + 1;
        bone.ashearY += (t.ashearY + o.offsetShearY) * mixShearY;
      } else {
        bone.arotation += (t.arotation - bone.arotation + o.offsetRotation) * mixRotate;
        bone.ax += (t.ax - bone.ax + o.offsetX) * mixX;
        bone.ay += (t.ay - bone.ay + o.offsetY) * mixY;
        // A bone scaled to exactly 0 stays at 0 rather than growing toward the target.
        if (bone.ascaleX != 0) bone.ascaleX += (t.ascaleX - bone.ascaleX + o.offsetScaleX) * mixScaleX;
        if (bone.ascaleY != 0) bone.ascaleY += (t.ascaleY - bone.ascaleY + o.offsetScaleY) * mixScaleY;
        bone.ashearY += (t.ashearY - bone.ashearY + o.offsetShearY) * mixShearY;
      }
      skeleton.updateBoneWorld(bone);
    }
    skeleton.updateDescendants(o.bones.data(), o.bones.size());
    return;
  }
  // A negative determinant means the target is mirrored, so the angle offsets have to turn the
  // other way.
  const float refl = t.a * t.d - t.b * t.c < 0 ? -1.f : 1.f;
  const float offsetRotation = o.offsetRotation * kDegRad * refl;
  const float offsetShearY = o.offsetShearY * kDegRad * refl;
  const float targetRotation = std::atan2(t.c, t.a);
  const float targetScaleX = std::sqrt(t.a * t.a + t.c * t.c), targetScaleY = std::sqrt(t.b * t.b + t.d * t.d);
  const float targetShear = wrapRadians(std::atan2(t.d, t.b) - targetRotation);
  float px, py;
  t.localToWorld(o.offsetX, o.offsetY, &px, &py);
  for (int index : o.bones) {
    Bone& bone = bones[index];
    if (mixRotate != 0) {
      // Wrapped before the share is applied: 340 and -20 degrees are the same turn, but half of
      // each is not.
      const float r = o.relative ? wrapRadians(targetRotation + offsetRotation)
                                 : wrapRadians(targetRotation - std::atan2(bone.c, bone.a) + offsetRotation);
      turnWorld(bone, r * mixRotate);
    }
    if (o.relative) {
      bone.worldX += px * mixX;
      bone.worldY += py * mixY;
    } else {
      bone.worldX += (px - bone.worldX) * mixX;
      bone.worldY += (py - bone.worldY) * mixY;
    }
    // The factor of one axis of length s toward the target's length t.
    auto scaling = [&o](float s, float t, float offset, float mix) {
      // Absolute mode returns a factor, not a length: s = 2, t = 4, no offset and a share of 0.5
      // give (2 + 1) / 2 = 1.5, so the axis becomes 3 long. A zero length keeps factor 1, which
      // avoids dividing by it.
      return o.relative ? (t - 1 + offset) * mix + 1 : s > 0 ? (s + (t - s + offset) * mix) / s : 1.f;
    };
    if (mixScaleX != 0) {
      const float k = scaling(std::sqrt(bone.a * bone.a + bone.c * bone.c), targetScaleX, o.offsetScaleX, mixScaleX);
      bone.a *= k;
      bone.c *= k;
    }
    if (mixScaleY != 0) {
      const float k = scaling(std::sqrt(bone.b * bone.b + bone.d * bone.d), targetScaleY, o.offsetScaleY, mixScaleY);
      bone.b *= k;
      bone.d *= k;
    }
    if (mixShearY != 0) {
      const float by = std::atan2(bone.d, bone.b);
      float r;
      if (o.relative) {
        // An unsheared target has its axes a quarter turn apart, so that quarter turn is taken off
        // to leave only the shear itself.
        r = by + (targetShear - kPi / 2 + offsetShearY) * mixShearY;
      } else {
        const float diff = wrapRadians(targetShear - (by - std::atan2(bone.c, bone.a)));
        r = by + (diff + offsetShearY) * mixShearY;
      }
      // Measured after the scale step, so turning the Y axis keeps the length that step gave it.
      const float s = std::sqrt(bone.b * bone.b + bone.d * bone.d);
      bone.b = std::cos(r) * s;
      bone.d = std::sin(r) * s;
    }
    skeleton.updateAppliedTransform(bone);
  }
  skeleton.updateDescendants(o.bones.data(), o.bones.size());
}

}  // namespace spine
}  // namespace engine
