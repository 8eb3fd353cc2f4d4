/*
 * Builds animations that hold a reference to each of their frames, and keeps them by name in one
 * cache made on first use. The map owns one reference per entry: adding takes it, while replacing,
 * removing or destroying the cache gives it back. Lookups hand out the bare pointer, so a caller
 * that keeps it past a removal has to retain it.
 */
#include "engine/scene/AnimationCache.h"

#include "engine/scene/SpriteFrameCache.h"

namespace engine {

namespace {
AnimationCache* g_animations = nullptr;
}

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerUnit) {
  auto* animation = new Animation();
  for (SpriteFrame* f : frames) {
    if (!f) continue;
    f->retain();
    animation->m_frames.push_back(f);
  }
  // Negative and NaN delays both become 0.
  animation->m_delay = delayPerUnit > 0.f ? delayPerUnit : 0.f;
  animation->autorelease();
  return animation;
}

Animation::~Animation() {
  for (SpriteFrame* f : m_frames) f->release();
}

AnimationCache* AnimationCache::getInstance() {
  if (!g_animations) g_animations = new AnimationCache();
  return g_animations;
}

void AnimationCache::destroyInstance() {
  delete g_animations;
  g_animations = nullptr;
}

AnimationCache::~AnimationCache() {
  for (auto& entry : m_animations) entry.second->release();
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
  if (!animation) return;
  // Taken before the old entry is released: adding the same animation again under its name must
  // not free it.
  animation->retain();
  auto it = m_animations.find(name);
  if (it != m_animations.end()) {
    it->second->release();
    it->second = animation;
  } else {
    m_animations.emplace(name, animation);
  }
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
  auto it = m_animations.find(name);
  return it == m_animations.end() ? nullptr : it->second;
}

void AnimationCache::removeAnimation(const std::string& name) {
  auto it = m_animations.find(name);
  if (it == m_animations.end()) return;
  it->second->release();
  m_animations.erase(it);
}

}  // namespace engine
