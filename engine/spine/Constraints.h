#pragma once
// The constraints of a skeleton instance: their current values (setup values
// from the data, then whatever the animations key) and, for physics, the
// simulation state. Each one reads the world transforms of its target and of
// its bones' parents and writes its bones, keeping their applied local
// values in step with their world matrices.
#include <vector>

#include "engine/spine/SkeletonData.h"

namespace engine {
namespace spine {

class Skeleton;
struct Bone;

struct IkConstraint {
  const IkConstraintData* data = nullptr;
  float mix = 1, softness = 0;
  int bendDirection = 1;
  bool compress = false, stretch = false;
  bool active = true;

  void setToSetupPose();
  void update(Skeleton& skeleton);
};

struct TransformConstraint {
  const TransformConstraintData* data = nullptr;
  float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
  bool active = true;

  void setToSetupPose();
  void update(Skeleton& skeleton);
};

struct PathConstraint {
  const PathConstraintData* data = nullptr;
  float position = 0, spacing = 0, mixRotate = 1, mixX = 1, mixY = 1;
  bool active = true;

  void setToSetupPose();
  void update(Skeleton& skeleton);

 private:
  // Scratch, kept between frames to spare allocations.
  std::vector<float> m_world, m_curves, m_pieces, m_gaps, m_points;
};

struct PhysicsConstraint {
  const PhysicsConstraintData* data = nullptr;
  float inertia = 1, strength = 100, damping = 1, mass = 1, wind = 0, gravity = 0, mix = 1;
  bool active = true;

  void setToSetupPose();
  // The next update starts from rest at the pose it finds.
  void reset() { m_reset = true; }
  // The whole skeleton moved by (dx, dy) in its own space (its node was
  // moved): the parts lag as if the bone had moved.
  void translate(float dx, float dy);
  // Takes in the bone's motion since the last update and steps the springs
  // by the time the clock advanced; then apply() moves the bone by them.
  // The skeleton steps a run of physics constraints before applying any, so
  // that each responds to its own bone's motion, not to the swing its
  // physics-driven parents add (which would pump a chain ever higher), and
  // then brings the descendants up to date.
  void step(Skeleton& skeleton);
  void apply(Skeleton& skeleton);

 private:
  // One fixed step of every simulated part; the bone's length, its world
  // direction and the skeleton's reference length scale wind and gravity.
  void stepSprings(float h, float reference, float length, float dirX, float dirY);

  bool m_reset = true;
  float m_lastTime = 0, m_remaining = 0;
  float m_ux = 0, m_uy = 0, m_cx = 0, m_cy = 0;  // origin and tip at the last update
  float m_poseA = 1, m_poseC = 0;  // the bone's x axis when stepped, before the physics of its parents
  float m_xOffset = 0, m_xVelocity = 0, m_yOffset = 0, m_yVelocity = 0;
  float m_rotateOffset = 0, m_rotateVelocity = 0, m_scaleOffset = 0, m_scaleVelocity = 0;
};

}  // namespace spine
}  // namespace engine
