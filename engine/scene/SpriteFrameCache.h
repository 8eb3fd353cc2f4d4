#pragma once
// Named sprite frames (a texture and a rectangle in it); the reset purges them.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Texture2D;

class SpriteFrame : public Ref {
 public:
  // Retains the texture; nullptr for no texture. Autoreleased. rect in
  // points of the texture, origin top left, its size the upright picture's;
  // rotated: the picture lies turned a quarter clockwise in the texture, so
  // from rect's origin it is rect.size.height wide and rect.size.width high.
  static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
  ~SpriteFrame() override;
  Texture2D* getTexture() const { return m_texture; }
  const Rect& getRect() const { return m_rect; }
  bool isRotated() const { return m_rotated; }
  // A trimmed frame: the size of the picture before trimming, and where the
  // kept rectangle's bottom left corner lies in it (points, y up). Untrimmed:
  // the rectangle's size and (0, 0).
  void setUntrimmed(const Size& originalSize, const Vec2& offset);
  const Size& getOriginalSize() const { return m_originalSize; }
  const Vec2& getOffset() const { return m_offset; }

 private:
  SpriteFrame() = default;
  Texture2D* m_texture = nullptr;
  Rect m_rect;
  bool m_rotated = false;
  Size m_originalSize;
  Vec2 m_offset;
};

class SpriteFrameCache {
 public:
  static SpriteFrameCache* getInstance();
  // Purge: releases every frame.
  static void destroyInstance();

  // Retains; replaces a frame of the same name.
  void addSpriteFrame(SpriteFrame* frame, const std::string& name);
  // Adds the frames of a JSON sprite sheet as texture packers write it:
  // "frames" an object of name -> {"frame": {x, y, w, h}} (hash) or an array
  // of {"filename", "frame"} (array); the picture is texturePath, else
  // "meta"."image" beside the sheet. Returns the frames added; -1 (with the
  // reason in *error) when the sheet or its picture cannot be used. Frames
  // that lie outside the picture are skipped and logged; "rotated" frames
  // lie turned a quarter clockwise, "frame" giving the upright size (h wide
  // and w high in the picture); trimmed frames ("spriteSourceSize" within
  // "sourceSize") keep their place in the untrimmed picture.
  int addSpriteFramesWithFile(const std::string& sheetPath, const std::string& texturePath = "",
                              std::string* error = nullptr);
  SpriteFrame* getSpriteFrameByName(const std::string& name) const;
  // The same for a caller that needs the frame (`user` names it): a missing
  // name is logged, once per name until the purge.
  SpriteFrame* needSpriteFrame(const std::string& name, const char* user);
  void removeSpriteFrameByName(const std::string& name);
  void removeSpriteFrames();
  size_t size() const { return m_frames.size(); }

 private:
  SpriteFrameCache() = default;
  ~SpriteFrameCache();
  std::unordered_map<std::string, SpriteFrame*> m_frames;
  std::unordered_set<std::string> m_reportedMissing;
};

}  // namespace engine
