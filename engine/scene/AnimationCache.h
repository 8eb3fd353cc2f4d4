#pragma once
// Named frame animations (sprite frames with a delay each); the reset purges them.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class SpriteFrame;

class Animation : public Ref {
 public:
  // Retains the frames (nullptr entries are skipped). Autoreleased.
  static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerUnit);
  ~Animation() override;
  const std::vector<SpriteFrame*>& getFrames() const { return m_frames; }
  float getDuration() const { return m_delay * float(m_frames.size()); }

 private:
  Animation() = default;
  std::vector<SpriteFrame*> m_frames;
  float m_delay = 0.f;
};

class AnimationCache {
 public:
  static AnimationCache* getInstance();
  // Purge: releases every animation.
  static void destroyInstance();

  // Retains; replaces an animation of the same name.
  void addAnimation(Animation* animation, const std::string& name);
  Animation* getAnimation(const std::string& name) const;
  void removeAnimation(const std::string& name);
  size_t size() const { return m_animations.size(); }

 private:
  AnimationCache() = default;
  ~AnimationCache();
  std::unordered_map<std::string, Animation*> m_animations;
};

}  // namespace engine
