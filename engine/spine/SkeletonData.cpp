/*
 * Finds bones, slots, skins, events and animations by exact name in a linear scan; a miss gives -1
 * or null, and of equal names the first wins.
 */
#include "engine/spine/SkeletonData.h"

namespace engine {
namespace spine {

int SkeletonData::findBone(const std::string& n) const {
  for (const BoneData& b : bones)
    if (b.name == n) return b.index;
  return -1;
}

int SkeletonData::findSlot(const std::string& n) const {
  for (const SlotData& s : slots)
    if (s.name == n) return s.index;
  return -1;
}

Skin* SkeletonData::findSkin(const std::string& n) const {
  for (const auto& s : skins)
    if (s->getName() == n) return s.get();
  return nullptr;
}

// Points into the events vector, so it stays valid only while that vector does not grow.
const EventData* SkeletonData::findEvent(const std::string& n) const {
  for (const EventData& e : events)
    if (e.name == n) return &e;
  return nullptr;
}

Animation* SkeletonData::findAnimation(const std::string& n) const {
  for (const auto& a : animations)
    if (a->name == n) return a.get();
  return nullptr;
}

}  // namespace spine
}  // namespace engine
