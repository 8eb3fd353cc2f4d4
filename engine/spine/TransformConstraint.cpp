// Transform constraints: bones take on a share of their target's rotation,
// position, scale and shear, in world or local space, absolute or relative
// to their own; a negative share mirrors the target's motion.
#include <cmath>

#include "engine/spine/Constraints.h"
#include "engine/spine/Skeleton.h"

namespace engine {
namespace spine {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegRad = kPi / 180.f;

float wrap(float r) {
  r = std::fmod(r, 2 * kPi);
  if (r > kPi) r -= 2 * kPi;
  else if (r <= -kPi) r += 2 * kPi;
  return r;
}

void turn(Bone& bone, float r) {
  const float cs = std::cos(r), sn = std::sin(r);
  const float a = bone.a, b = bone.b, c = bone.c, d = bone.d;
  bone.a = cs * a - sn * c;
  bone.b = cs * b - sn * d;
  bone.c = sn * a + cs * c;
  bone.d = sn * b + cs * d;
}
}  // namespace

void TransformConstraint::setToSetupPose() {
  mixRotate = data->mixRotate;
  mixX = data->mixX;
  mixY = data->mixY;
  mixScaleX = data->mixScaleX;
  mixScaleY = data->mixScaleY;
  mixShearY = data->mixShearY;
}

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
        bone.ascaleX *= (t.ascaleX - 1 + o.offsetScaleX) * mixScaleX + 1;
        bone.ascaleY *= (t.ascaleY - 1 + o.offsetScaleY) * mixScaleY + 1;
        bone.ashearY += (t.ashearY + o.offsetShearY) * mixShearY;
      } else {
        bone.arotation += (t.arotation - bone.arotation + o.offsetRotation) * mixRotate;
        bone.ax += (t.ax - bone.ax + o.offsetX) * mixX;
        bone.ay += (t.ay - bone.ay + o.offsetY) * mixY;
        if (bone.ascaleX != 0) bone.ascaleX += (t.ascaleX - bone.ascaleX + o.offsetScaleX) * mixScaleX;
        if (bone.ascaleY != 0) bone.ascaleY += (t.ascaleY - bone.ascaleY + o.offsetScaleY) * mixScaleY;
        bone.ashearY += (t.ashearY - bone.ashearY + o.offsetShearY) * mixShearY;
      }
      skeleton.updateBoneWorld(bone);
    }
    skeleton.updateDescendants(o.bones.data(), o.bones.size());
    return;
  }
  const float refl = t.a * t.d - t.b * t.c < 0 ? -1.f : 1.f;
  const float offsetRotation = o.offsetRotation * kDegRad * refl;
  const float offsetShearY = o.offsetShearY * kDegRad * refl;
  const float targetRotation = std::atan2(t.c, t.a);
  const float targetScaleX = std::sqrt(t.a * t.a + t.c * t.c), targetScaleY = std::sqrt(t.b * t.b + t.d * t.d);
  const float targetShear = wrap(std::atan2(t.d, t.b) - targetRotation);
  float px, py;
  t.localToWorld(o.offsetX, o.offsetY, &px, &py);
  for (int index : o.bones) {
    Bone& bone = bones[index];
    if (mixRotate != 0) {
      const float r = o.relative ? wrap(targetRotation + offsetRotation)
                                 : wrap(targetRotation - std::atan2(bone.c, bone.a) + offsetRotation);
      turn(bone, r * mixRotate);
    }
    if (o.relative) {
      bone.worldX += px * mixX;
      bone.worldY += py * mixY;
    } else {
      bone.worldX += (px - bone.worldX) * mixX;
      bone.worldY += (py - bone.worldY) * mixY;
    }
    if (mixScaleX != 0) {
      const float s = std::sqrt(bone.a * bone.a + bone.c * bone.c);
      const float k = o.relative ? (targetScaleX - 1 + o.offsetScaleX) * mixScaleX + 1
                      : s > 0    ? (s + (targetScaleX - s + o.offsetScaleX) * mixScaleX) / s
                                 : 1.f;
      bone.a *= k;
      bone.c *= k;
    }
    if (mixScaleY != 0) {
      const float s = std::sqrt(bone.b * bone.b + bone.d * bone.d);
      const float k = o.relative ? (targetScaleY - 1 + o.offsetScaleY) * mixScaleY + 1
                      : s > 0    ? (s + (targetScaleY - s + o.offsetScaleY) * mixScaleY) / s
                                 : 1.f;
      bone.b *= k;
      bone.d *= k;
    }
    if (mixShearY != 0) {
      const float by = std::atan2(bone.d, bone.b);
      float r;
      if (o.relative) {
        r = by + (targetShear - kPi / 2 + offsetShearY) * mixShearY;
      } else {
        const float diff = wrap(targetShear - (by - std::atan2(bone.c, bone.a)));
        r = by + (diff + offsetShearY) * mixShearY;
      }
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
