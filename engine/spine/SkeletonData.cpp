/*
 * Fills the skeleton's lists together with their name-to-index maps and answers lookups through
 * those maps. An element's index is the size of its list before it is appended, so list and map
 * agree only while elements are added through these functions and not reordered or renamed.
 * Lookups that find nothing return null.
 */
#include "engine/spine/SkeletonData.h"

#include <algorithm>

namespace engine {
namespace spine {

// Attachments are shared, not copied: only their pointers move across. Bones 1 2 joined with 2 3
// become 1 2 3, with the existing order kept.
void Skin::addSkin(const Skin& other) {
  for (const auto& entry : other.m_attachments) m_attachments[entry.first] = entry.second;
  for (int bone : other.bones)
    if (std::find(bones.begin(), bones.end(), bone) == bones.end()) bones.push_back(bone);
  for (const ConstraintData* c : other.constraints)
    if (std::find(constraints.begin(), constraints.end(), c) == constraints.end()) constraints.push_back(c);
}

// The first of equal names is the one found, as a reader that refuses
// duplicates would keep it.
int SkeletonData::addBone(BoneData bone) {
  const int index = static_cast<int>(bones.size());
  bone.index = index;
  m_boneIndex.emplace(bone.name, index);
  bones.push_back(std::move(bone));
  return index;
}

int SkeletonData::addSlot(SlotData slot) {
  const int index = static_cast<int>(slots.size());
  slot.index = index;
  m_slotIndex.emplace(slot.name, index);
  slots.push_back(std::move(slot));
  return index;
}

int SkeletonData::addEvent(EventData event) {
  const int index = static_cast<int>(events.size());
  m_eventIndex.emplace(event.name, index);
  events.push_back(std::move(event));
  return index;
}

Skin* SkeletonData::addSkin(std::unique_ptr<Skin> skin) {
  // The name has to be read before the move empties the pointer. A second skin of the same name is
  // stored but not found by name.
  m_skinIndex.emplace(skin->getName(), static_cast<int>(skins.size()));
  skins.push_back(std::move(skin));
  return skins.back().get();
}

Animation* SkeletonData::addAnimation(std::unique_ptr<Animation> animation) {
  m_animationIndex.emplace(animation->name, static_cast<int>(animations.size()));
  animations.push_back(std::move(animation));
  return animations.back().get();
}

Skin* SkeletonData::findSkin(const std::string& n) const {
  const int i = find(m_skinIndex, n);
  return i < 0 ? nullptr : skins[i].get();
}

const EventData* SkeletonData::findEvent(const std::string& n) const {
  const int i = find(m_eventIndex, n);
  // Points into the events vector, so adding another event can invalidate it; skins and animations
  // are held by pointer and stay put.
  return i < 0 ? nullptr : &events[i];
}

Animation* SkeletonData::findAnimation(const std::string& n) const {
  const int i = find(m_animationIndex, n);
  return i < 0 ? nullptr : animations[i].get();
}

const ConstraintData* SkeletonData::constraint(ConstraintType type, int index) const {
  // Takes the -1 of a failed findConstraint() and turns it into null. The index counts within one
  // kind's list, not across all constraints.
  if (index < 0) return nullptr;
  switch (type) {
    case ConstraintType::Ik: return index < static_cast<int>(ikConstraints.size()) ? &ikConstraints[index] : nullptr;
    case ConstraintType::Transform:
      return index < static_cast<int>(transformConstraints.size()) ? &transformConstraints[index] : nullptr;
    case ConstraintType::Path:
      return index < static_cast<int>(pathConstraints.size()) ? &pathConstraints[index] : nullptr;
    case ConstraintType::Physics:
      return index < static_cast<int>(physicsConstraints.size()) ? &physicsConstraints[index] : nullptr;
  }
  return nullptr;
}

}  // namespace spine
}  // namespace engine
