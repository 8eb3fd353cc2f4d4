#include "engine/spine/Skeleton.h"

#include <cmath>

namespace engine {
namespace spine {

namespace {
constexpr float kDegRad = 3.14159265358979323846f / 180.f;
constexpr float kRadDeg = 180.f / 3.14159265358979323846f;
}  // namespace

void Bone::setToSetupPose() {
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  scaleX = data->scaleX;
  scaleY = data->scaleY;
  shearX = data->shearX;
  shearY = data->shearY;
  inherit = data->inherit;
}

float Bone::worldRotationX() const { return std::atan2(c, a) * kRadDeg; }
float Bone::worldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::worldScaleY() const { return std::sqrt(b * b + d * d); }

Skeleton::Skeleton(const SkeletonData* data) : m_data(data) {
  m_bones.resize(data->bones.size());
  for (size_t i = 0; i < m_bones.size(); ++i) {
    m_bones[i].data = &data->bones[i];
    m_bones[i].parent = data->bones[i].parent;
  }
  m_slots.resize(data->slots.size());
  for (size_t i = 0; i < m_slots.size(); ++i) m_slots[i].data = &data->slots[i];
  updateActiveBones();
  updateSetupAttachments();
  setToSetupPose();
  updateWorldTransform();
}

void Skeleton::setToSetupPose() {
  setBonesToSetupPose();
  setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
  for (Bone& bone : m_bones) bone.setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
  m_drawOrder.resize(m_slots.size());
  for (size_t i = 0; i < m_slots.size(); ++i) {
    Slot& slot = m_slots[i];
    m_drawOrder[i] = static_cast<int>(i);
    slot.color = slot.data->color;
    slot.dark = slot.data->dark;
    slot.setAttachment(m_setupAttachments[i]);
    slot.sequenceIndex = -1;
    slot.deform.clear();
  }
}

void Skeleton::updateWorldTransform() {
  for (Bone& bone : m_bones) {
    if (!bone.active) continue;
    const float r = bone.rotation * kDegRad;
    const float la = std::cos(r + bone.shearX * kDegRad) * bone.scaleX;
    const float lc = std::sin(r + bone.shearX * kDegRad) * bone.scaleX;
    // The y axis at 90 degrees plus its shear: cos(t + 90) = -sin t, sin(t + 90) = cos t.
    const float lb = -std::sin(r + bone.shearY * kDegRad) * bone.scaleY;
    const float ld = std::cos(r + bone.shearY * kDegRad) * bone.scaleY;
    if (bone.parent < 0) {
      // The skeleton itself is the root's parent: diag(scaleX, scaleY) at (x, y).
      bone.a = scaleX * la;
      bone.b = scaleX * lb;
      bone.c = scaleY * lc;
      bone.d = scaleY * ld;
      bone.worldX = scaleX * bone.x + x;
      bone.worldY = scaleY * bone.y + y;
      continue;
    }
    const Bone& p = m_bones[bone.parent];
    bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
    bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
    float pa = p.a, pb = p.b, pc = p.c, pd = p.d;
    switch (bone.inherit) {
      case Inherit::Normal:
        break;
      case Inherit::OnlyTranslation:
        pa = scaleX;
        pb = 0;
        pc = 0;
        pd = scaleY;
        break;
      case Inherit::NoRotationOrReflection: {
        // Keeps the parent's scale along its axes, drops its turn and flip.
        const float s1 = std::sqrt(p.a * p.a + p.c * p.c);
        const float s2 = s1 > 0 ? std::fabs(p.a * p.d - p.b * p.c) / s1 : 0.f;
        pa = s1;
        pb = 0;
        pc = 0;
        pd = s2;
        break;
      }
      case Inherit::NoScale:
      case Inherit::NoScaleOrReflection: {
        // Keeps the parent's turn at unit scale; a reflected parent still
        // flips the child unless reflection is off too.
        const float theta = std::atan2(p.c, p.a);
        const float cs = std::cos(theta), sn = std::sin(theta);
        const float flip = bone.inherit == Inherit::NoScale && p.a * p.d - p.b * p.c < 0 ? -1.f : 1.f;
        pa = cs;
        pb = -sn * flip;
        pc = sn;
        pd = cs * flip;
        break;
      }
    }
    bone.a = pa * la + pb * lc;
    bone.b = pa * lb + pb * ld;
    bone.c = pc * la + pd * lc;
    bone.d = pc * lb + pd * ld;
  }
}

void Skeleton::computeWorldVertices(const Slot& slot, const VertexAttachment& a, std::vector<float>* out) const {
  const size_t count = static_cast<size_t>(a.vertexCount);
  out->resize(count * 2);
  const std::vector<float>& deform = slot.deform;
  const bool deformed = deform.size() == a.deformLength();
  if (!a.weighted()) {
    const Bone& bone = m_bones[slot.data->bone];
    for (size_t v = 0; v < count && 2 * v + 1 < a.vertices.size(); ++v) {
      float x = a.vertices[2 * v], y = a.vertices[2 * v + 1];
      if (deformed) x += deform[2 * v], y += deform[2 * v + 1];
      bone.localToWorld(x, y, &(*out)[2 * v], &(*out)[2 * v + 1]);
    }
    return;
  }
  size_t b = 0, influence = 0;
  for (size_t v = 0; v < count; ++v) {
    const int n = a.bones[b++];
    float wx = 0, wy = 0;
    for (int k = 0; k < n; ++k, ++b, ++influence) {
      const Bone& inf = m_bones[a.bones[b]];
      float bx = a.vertices[3 * influence], by = a.vertices[3 * influence + 1];
      const float w = a.vertices[3 * influence + 2];
      if (deformed) bx += deform[2 * influence], by += deform[2 * influence + 1];
      wx += w * (inf.a * bx + inf.b * by + inf.worldX);
      wy += w * (inf.c * bx + inf.d * by + inf.worldY);
    }
    (*out)[2 * v] = wx;
    (*out)[2 * v + 1] = wy;
  }
}

Attachment* Skeleton::getAttachment(int slot, const std::string& name) const {
  if (m_skin)
    if (Attachment* a = m_skin->getAttachment(slot, name)) return a;
  return m_data->defaultSkin ? m_data->defaultSkin->getAttachment(slot, name) : nullptr;
}

bool Skeleton::setAttachment(const std::string& slotName, const std::string& attachmentName) {
  const int slot = findSlot(slotName);
  if (slot < 0) return false;
  if (attachmentName.empty()) {
    m_slots[slot].setAttachment(nullptr);
    return true;
  }
  Attachment* a = getAttachment(slot, attachmentName);
  if (!a) return false;
  m_slots[slot].setAttachment(a);
  return true;
}

bool Skeleton::setSkin(const std::string& name) {
  const Skin* skin = m_data->findSkin(name);
  if (!skin) return false;
  setSkin(skin);
  return true;
}

void Skeleton::setSkin(const Skin* skin) {
  if (skin == m_skin) return;
  for (size_t i = 0; i < m_slots.size(); ++i) {
    Slot& slot = m_slots[i];
    const int index = static_cast<int>(i);
    if (m_skin) {
      if (!slot.attachment) continue;
      const std::string* placeholder = m_skin->findName(index, slot.attachment);
      if (!placeholder) continue;
      Attachment* replacement = skin ? skin->getAttachment(index, *placeholder) : nullptr;
      if (!replacement && m_data->defaultSkin) replacement = m_data->defaultSkin->getAttachment(index, *placeholder);
      slot.setAttachment(replacement);
    } else if (skin && !slot.data->attachmentName.empty()) {
      if (Attachment* a = skin->getAttachment(index, slot.data->attachmentName)) slot.setAttachment(a);
    }
  }
  m_skin = skin;
  updateActiveBones();
  updateSetupAttachments();
}

void Skeleton::updateSetupAttachments() {
  m_setupAttachments.assign(m_slots.size(), nullptr);
  for (size_t i = 0; i < m_slots.size(); ++i) {
    const std::string& name = m_slots[i].data->attachmentName;
    if (!name.empty()) m_setupAttachments[i] = getAttachment(static_cast<int>(i), name);
  }
}

void Skeleton::updateActiveBones() {
  for (Bone& bone : m_bones) bone.active = !bone.data->skinRequired;
  if (m_skin)
    for (int b : m_skin->bones)
      if (b >= 0 && b < static_cast<int>(m_bones.size())) m_bones[b].active = true;
  // A bone under an inactive parent is inactive too (parents come first).
  for (Bone& bone : m_bones)
    if (bone.parent >= 0 && !m_bones[bone.parent].active) bone.active = false;
}

}  // namespace spine
}  // namespace engine
