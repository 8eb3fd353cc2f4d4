#pragma once
// Named sprite frames (a texture and a rectangle in it); the reset purges them.
#include <string>
#include <unordered_map>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Texture2D;

class SpriteFrame : public Ref {
 public:
  // Retains the texture; nullptr for no texture. Autoreleased.
  static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
  ~SpriteFrame() override;
  Texture2D* getTexture() const { return m_texture; }
  // In points of the texture, origin top left.
  const Rect& getRect() const { return m_rect; }

 private:
  SpriteFrame() = default;
  Texture2D* m_texture = nullptr;
  Rect m_rect;
};

class SpriteFrameCache {
 public:
  static SpriteFrameCache* getInstance();
  // Purge: releases every frame.
  static void destroyInstance();

  // Retains; replaces a frame of the same name.
  void addSpriteFrame(SpriteFrame* frame, const std::string& name);
  SpriteFrame* getSpriteFrameByName(const std::string& name) const;
  void removeSpriteFrameByName(const std::string& name);
  void removeSpriteFrames();
  size_t size() const { return m_frames.size(); }

 private:
  SpriteFrameCache() = default;
  ~SpriteFrameCache();
  std::unordered_map<std::string, SpriteFrame*> m_frames;
};

}  // namespace engine
