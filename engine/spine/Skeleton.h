#pragma once
// A skeleton instance: local and world transforms of its bones, the state of
// its slots (colour, attachment, deform offsets), draw order and skin, over
// shared skeleton data. Skeleton space is y up.
#include <string>
#include <vector>

#include "engine/spine/SkeletonData.h"

namespace engine {
namespace spine {

struct Bone {
  const BoneData* data = nullptr;
  int parent = -1;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  Inherit inherit = Inherit::Normal;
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

  // Parents first; inactive bones are skipped.
  void updateWorldTransform();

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
  const Skin* getSkin() const { return m_skin; }

  int findBone(const std::string& name) const { return m_data->findBone(name); }
  int findSlot(const std::string& name) const { return m_data->findSlot(name); }

  // Runtime placement of the root (not stored in the file): flips with -1.
  float x = 0, y = 0, scaleX = 1, scaleY = 1;
  Color color;

 private:
  void updateActiveBones();
  void updateSetupAttachments();

  const SkeletonData* m_data;
  std::vector<Bone> m_bones;
  std::vector<Slot> m_slots;
  std::vector<int> m_drawOrder;
  const Skin* m_skin = nullptr;
  std::vector<Attachment*> m_setupAttachments;  // per slot, through the current skin
};

}  // namespace spine
}  // namespace engine
