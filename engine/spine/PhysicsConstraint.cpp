// Physics constraints: springs that let a bone's position, rotation and
// scale lag behind its motion (inertia), pull them back (strength), slow them
// (damping) and push them with wind and gravity, stepped at a fixed rate from
// the skeleton's clock. Judged by how it looks: motion that lags, overshoots
// and settles, and that stays calm under long frames.
#include <algorithm>
#include <cmath>

#include "engine/spine/ConstraintMath.h"
#include "engine/spine/Constraints.h"
#include "engine/spine/Skeleton.h"

namespace engine {
namespace spine {

namespace {
// A frame longer than this many steps (a hitch, a paused game) is not caught up.
constexpr int kMaxSteps = 8;

// Shortens (x, y) to at most `limit` long.
void clampLength(float* x, float* y, float limit) {
  const float length = std::hypot(*x, *y);
  if (length > limit) {
    const float k = length > 0 ? limit / length : 0.f;
    *x *= k;
    *y *= k;
  }
}
}  // namespace

void PhysicsConstraint::setToSetupPose() {
  inertia = data->inertia;
  strength = data->strength;
  damping = data->damping;
  mass = data->mass;
  wind = data->wind;
  gravity = data->gravity;
  mix = data->mix;
}

void PhysicsConstraint::translate(float dx, float dy) {
  m_ux -= dx;
  m_uy -= dy;
  m_cx -= dx;
  m_cy -= dy;
}

void PhysicsConstraint::stepSprings(float h, float ref, float length, float dirX, float dirY) {
  const float inverseMass = mass > 0.0001f ? 1 / mass : 10000.f;
  // An explicit spring step is stable while stiffness * h^2 stays below 1: a
  // stiffer one is slowed to that, its resting place unchanged.
  const float stiffness = std::max(strength, 0.f) * inverseMass * h * h;
  const float ease = stiffness > 1 ? 1 / stiffness : 1.f;
  const float k = std::max(strength, 0.f);
  const float keep = std::pow(std::clamp(damping, 0.f, 1.f), 60 * h);
  auto spring = [&](float force, float* offset, float* velocity) {
    *velocity += (force - *offset * k) * h * inverseMass * ease;
    *offset += *velocity * h;
    *velocity *= keep;
  };
  if (data->x != 0) spring(wind * ref, &m_xOffset, &m_xVelocity);
  if (data->y != 0) spring(-gravity * ref, &m_yOffset, &m_yVelocity);
  const float lever = ref > 0 ? length / ref : 0.f;
  if (data->rotate != 0 || data->shearX != 0) {
    // The part's direction as simulated: wind and gravity turn it about the origin.
    const float cs = std::cos(m_rotateOffset), sn = std::sin(m_rotateOffset);
    const float x = cs * dirX - sn * dirY, y = sn * dirX + cs * dirY;
    spring((x * -gravity - y * wind) * lever, &m_rotateOffset, &m_rotateVelocity);
  }
  if (data->scaleX != 0) spring((dirX * wind - dirY * gravity) * lever, &m_scaleOffset, &m_scaleVelocity);
}

void PhysicsConstraint::step(Skeleton& skeleton) {
  const Bone& bone = skeleton.bones()[data->bone];
  const float now = skeleton.getTime();
  const float delta = std::max(0.f, now - m_lastTime);
  m_lastTime = now;
  const float length = bone.data->length;
  const float tipX = bone.worldX + bone.a * length, tipY = bone.worldY + bone.c * length;
  const float worldLength = length * std::sqrt(bone.a * bone.a + bone.c * bone.c);
  if (m_reset || !std::isfinite(m_xOffset + m_yOffset + m_rotateOffset + m_scaleOffset + m_xVelocity +
                                 m_yVelocity + m_rotateVelocity + m_scaleVelocity)) {
    m_reset = false;
    m_remaining = 0;
    m_xOffset = m_xVelocity = m_yOffset = m_yVelocity = 0;
    m_rotateOffset = m_rotateVelocity = m_scaleOffset = m_scaleVelocity = 0;
  } else {
    const float limit = data->limit * delta;
    // What the bone moved since the last update: the parts stay behind.
    if (data->x != 0 || data->y != 0) {
      float mx = (bone.worldX - m_ux) * inertia, my = (bone.worldY - m_uy) * inertia;
      clampLength(&mx, &my, limit);
      m_xOffset -= mx;
      m_yOffset -= my;
    }
    if ((data->rotate != 0 || data->shearX != 0 || data->scaleX != 0) && worldLength > 0.0001f) {
      // The old tip seen from the new origin: its angle turns into rotation,
      // its distance along the bone into scale.
      float mx = tipX - m_cx, my = tipY - m_cy;
      clampLength(&mx, &my, limit);
      const float oldX = tipX - mx - bone.worldX, oldY = tipY - my - bone.worldY;
      const float newX = tipX - bone.worldX, newY = tipY - bone.worldY;
      m_rotateOffset += angleBetween(newX, newY, oldX, oldY) * inertia;
      m_scaleOffset += (std::hypot(oldX, oldY) / worldLength - 1) * inertia;
    }
    const float h = std::max(data->step, 1e-6f);
    m_remaining = std::min(m_remaining + delta, h * kMaxSteps);
    const float dirX = worldLength > 0.0001f ? bone.a * length / worldLength : 1.f;
    const float dirY = worldLength > 0.0001f ? bone.c * length / worldLength : 0.f;
    while (m_remaining >= h) {
      stepSprings(h, skeleton.getData()->referenceScale, worldLength, dirX, dirY);
      m_remaining -= h;
    }
  }
  m_ux = bone.worldX;
  m_uy = bone.worldY;
  m_cx = tipX;
  m_cy = tipY;
  m_poseA = bone.a;
  m_poseC = bone.c;
}

void PhysicsConstraint::apply(Skeleton& skeleton) {
  if (mix == 0) return;
  Bone& bone = skeleton.bones()[data->bone];
  bone.worldX += m_xOffset * mix * data->x;
  bone.worldY += m_yOffset * mix * data->y;
  if (data->rotate != 0 || data->shearX != 0) {
    // The part's turn is its own lag from its pose: what physics-driven
    // parents turned it by since the step is taken back, so that the lags of
    // a chain do not add up into a curl.
    const float turn = m_rotateOffset - angleBetween(m_poseA, m_poseC, bone.a, bone.c);
    if (data->rotate != 0) turnWorld(bone, turn * mix * data->rotate);
    if (data->shearX != 0) turnWorld(bone, turn * mix * data->shearX, false);
  }
  if (data->scaleX != 0) {
    const float s = 1 + m_scaleOffset * mix * data->scaleX;
    bone.a *= s;
    bone.c *= s;
  }
  skeleton.updateAppliedTransform(bone);
}

}  // namespace spine
}  // namespace engine
