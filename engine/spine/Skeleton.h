#pragma once
// A skeleton instance: local and world transforms of its bones, the state of
// its slots (colour, attachment, deform offsets), draw order and skin, over
// shared skeleton data. Skeleton space is y up.
#include <string>
#include <vector>

#include "engine/spine/Constraints.h"
#include "engine/spine/SkeletonData.h"

namespace engine {
namespace spine {

struct Bone {
  const BoneData* data = nullptr;
  int parent = -1;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  Inherit inherit = Inherit::Normal;
  // Applied values: those the world matrix was computed from. They start as
  // the local values and differ where a constraint moved the bone.
  float ax = 0, ay = 0, arotation = 0, ascaleX = 1, ascaleY = 1, ashearX = 0, ashearY = 0;
  // World matrix: columns are the bone's x axis (a, c) and y axis (b, d).
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
  bool active = true;

  void setToSetupPose();
  // Bone space to skeleton (world) space.
  void localToWorld(float lx, float ly, float* wx, float* wy) const {
    *wx = a * lx + b * ly + worldX;
    *wy = c * lx + d * ly + worldY;
  }
  float worldRotationX() const;
  float worldScaleX() const;
  float worldScaleY() const;
};

struct Slot {
  const SlotData* data = nullptr;
  Color color;
  Color dark;
  Attachment* attachment = nullptr;
  int sequenceIndex = -1;  // the frame of a sequence attachment; -1: its setup frame
  std::vector<float> deform;  // empty: the setup shape

  // Deform offsets and the frame belong to one attachment: a change clears them.
  void setAttachment(Attachment* a) {
    if (a == attachment) return;
    attachment = a;
    sequenceIndex = -1;
    deform.clear();
  }
};

class Skeleton;

// World positions (x, y pairs) of a vertex attachment's vertices on a slot:
// its deform offsets added, through the slot's bone or the weighting bones.
void computeWorldVertices(const Skeleton& skeleton, const Slot& slot, const VertexAttachment& attachment,
                          std::vector<float>* out);

class Skeleton {
 public:
  explicit Skeleton(const SkeletonData* data);

  const SkeletonData* getData() const { return m_data; }
  std::vector<Bone>& bones() { return m_bones; }
  const std::vector<Bone>& bones() const { return m_bones; }
  std::vector<Slot>& slots() { return m_slots; }
  const std::vector<Slot>& slots() const { return m_slots; }
  std::vector<int>& drawOrder() { return m_drawOrder; }
  const std::vector<int>& drawOrder() const { return m_drawOrder; }

  void setToSetupPose();
  void setBonesToSetupPose();
  // Colours, attachments (through the skins), deform and draw order.
  void setSlotsToSetupPose();

  // Parents first from the local values, then the active constraints in
  // their order; inactive bones are skipped. Physics steps by the time the
  // clock advanced since the last call (none: the current offsets, unstepped).
  void updateWorldTransform();
  // Advances the clock physics runs by.
  void update(float delta) { m_time += delta; }
  float getTime() const { return m_time; }
  // Holds a bone's origin at (x, y) of the skeleton's space (a target
  // placed by the game, such as a crosshair under a touch) from the next
  // world transform on, its children following; false for an unknown bone.
  bool holdBonePosition(int bone, float x, float y);
  // False when the bone was not held.
  bool releaseBonePosition(int bone);
  // Every physics constraint starts again from rest at the next update.
  void resetPhysics();
  // The skeleton as a whole moved by (dx, dy) of its own space in `delta`
  // seconds: within a physics constraint's limit its parts lag behind;
  // farther is a jump, and the constraint starts again from rest.
  void physicsTranslate(float dx, float dy, float delta);

  // One bone's world matrix from its applied values and its parent's world.
  void updateBoneWorld(Bone& bone) const;
  // Applied values of a bone again from its world matrix (after a constraint wrote it).
  void updateAppliedTransform(Bone& bone) const;
  // World matrices of the descendants of the given bones, from their applied values.
  void updateDescendants(const int* bones, size_t count);
  // The 2x2 matrix a bone's local matrix is multiplied by: its parent's
  // world matrix as its inheritance mode sees it (the skeleton's for the root).
  void inheritedMatrix(const Bone& bone, float* pa, float* pb, float* pc, float* pd) const;

  std::vector<IkConstraint>& ikConstraints() { return m_ik; }
  std::vector<TransformConstraint>& transformConstraints() { return m_transform; }
  std::vector<PathConstraint>& pathConstraints() { return m_path; }
  std::vector<PhysicsConstraint>& physicsConstraints() { return m_physics; }
  // The constraints' numbers in one list (booleans as 0 or 1), for mixing poses.
  void getConstraintValues(std::vector<float>* out) const;
  void setConstraintValues(const std::vector<float>& values);
  // Numbers become from + (current - from) * m; switches keep the current value.
  void mixConstraintValuesFrom(const std::vector<float>& from, float m);
  void setConstraintsToSetupPose();

  // The attachment's vertices in skeleton space (x, y pairs into out), its
  // slot's deform offsets added when they fit the attachment.
  void computeWorldVertices(const Slot& slot, const VertexAttachment& attachment, std::vector<float>* out) const;

  // Current skin first, then the default skin; null when neither has it.
  Attachment* getAttachment(int slot, const std::string& name) const;
  // False when the slot is unknown or the skins lack the attachment (an empty name clears).
  bool setAttachment(const std::string& slotName, const std::string& attachmentName);

  // Unknown name: false and nothing changes. Slots showing an attachment of
  // the old skin show the new skin's under the same placeholder; without an
  // old skin the setup attachments are looked up in the new one.
  bool setSkin(const std::string& name);
  void setSkin(const Skin* skin);

  int findBone(const std::string& name) const { return m_data->findBone(name); }
  int findSlot(const std::string& name) const { return m_data->findSlot(name); }

  // Runtime placement of the root (not stored in the file): flips with -1.
  float x = 0, y = 0, scaleX = 1, scaleY = 1;
  Color color;

 private:
  void updateActiveBones();
  void updateActiveConstraints();
  // The physics constraints m_order[first, end) in two passes (see PhysicsConstraint::step).
  void updatePhysicsRun(size_t first, size_t end);
  void updateSetupAttachments();

  const SkeletonData* m_data;
  std::vector<Bone> m_bones;
  std::vector<Slot> m_slots;
  std::vector<int> m_drawOrder;
  const Skin* m_skin = nullptr;
  std::vector<Attachment*> m_setupAttachments;  // per slot, through the current skin
  std::vector<IkConstraint> m_ik;
  std::vector<TransformConstraint> m_transform;
  std::vector<PathConstraint> m_path;
  std::vector<PhysicsConstraint> m_physics;
  std::vector<std::pair<ConstraintType, int>> m_order;  // every constraint, in evaluation order
  struct HeldPosition {
    int bone;
    float x, y;
  };
  std::vector<HeldPosition> m_held;
  std::vector<unsigned char> m_marks;  // scratch of updateDescendants and updatePhysicsRun
  std::vector<PhysicsConstraint*> m_run;  // scratch of updatePhysicsRun
  std::vector<float> m_values;  // scratch of mixConstraintValuesFrom
  float m_time = 0;
};

}  // namespace spine
}  // namespace engine
