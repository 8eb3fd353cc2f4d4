#pragma once
// A sprite clipped by the alpha of a mask picture through the frame buffer's
// alpha: the mask's alpha is written into the frame buffer first (fixed in
// the space of the sprite's grandparent, so the parent and the sprite move
// under it), then the sprite's picture is blended by destination alpha. With
// a picture of its own the sprite shows where the mask is transparent and is
// hidden where it is opaque; without one its colour shows where the mask is
// opaque. Needs a frame buffer with an alpha channel.
#include <string>

#include "engine/base/Geometry.h"
#include "engine/scene/Sprite.h"

namespace engine {
class Texture2D;
}

class ClipViewBySprite : public engine::Sprite {
 public:
  // A plain sprite (no picture, empty rectangle); the script gives it its
  // picture and rectangle. Autoreleased.
  static ClipViewBySprite* create();
  ~ClipViewBySprite() override;

  // Lets go of the current mask, then takes the file's picture through the
  // texture cache; false (no mask) when it cannot be loaded.
  bool InitMaskFromeFile(const std::string& file);
  engine::Texture2D* getMaskTexture() const { return m_pMaskTexture; }

  void visit() override;
  void draw() override;

 protected:
  ClipViewBySprite() = default;

 private:
  // The program, its built-in uniforms and the quad; false without a program.
  bool _PreDraw(bool textured);
  void _DrawMask();

  engine::Texture2D* m_pMaskTexture = nullptr;  // one reference held
  engine::Vec2 m_maskOffset;
};
