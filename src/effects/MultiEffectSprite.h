#pragma once
// A sprite whose shader program is composed, at initialisation, from a base
// text and the fragments of the effect modules that its creation mask names.
// Sprites of the same modules on the same screen variant share one program
// (the drivers recompile variants when hundreds of programs are drawn each
// frame); the modules advance every frame from initialisation on and set
// their per-sprite values as uniforms and textures at each draw.
#include <string>

#include "engine/scene/Sprite.h"
#include "src/effects/EffectBase.h"

class EffectFadingBase;

class MultiEffectSprite : public engine::Sprite {
 public:
  // Autoreleased; nullptr when the picture cannot be loaded.
  static MultiEffectSprite* create(const char* file, int flags);
  // From the texture and texture rectangle of an existing sprite (left as it
  // is). Autoreleased; nullptr for a null source or a failed initialisation.
  static MultiEffectSprite* create(engine::Sprite* sprite, int flags);
  // Puts a new effect sprite of the old one's texture in its place in its
  // parent (anchor point, position, scale and order of arrival copied; z
  // order and tag the defaults) and removes the old one with cleanup.
  // nullptr, changing nothing, when the old sprite has no parent or the new
  // one cannot be made.
  static MultiEffectSprite* replaceSprite(engine::Sprite* old, int flags);
  ~MultiEffectSprite() override;

  // Builds the module of every set bit 0x01..0x80 (replacing what the slot
  // held); clear bits leave their slots alone. The flags are kept as given.
  void createEffects(int flags);
  int GetEffectFlags() const { return m_effectFlags; }

  using engine::Sprite::initWithTexture;
  // With a texture: composes the program's texts and takes the program made
  // from them, compiling and linking it when no sprite made it before.
  // Always (re)schedules the per-frame update, unpaused.
  bool initWithTexture(engine::Texture2D* texture, const engine::Rect& rect) override;

  std::string combineVertShader() const;
  std::string combineFragShader() const;

  // Binds the texture on the next free unit, points the sampler at it and
  // returns the number of units now in use.
  int BindTextureToShader(unsigned location, unsigned textureName);
  // nullptr for an empty slot or a value outside 0..7.
  EffectBase* GetEffectPtr(EFFECT_TYPE type) const;
  // The module of the slot when it is a fading one, else nullptr.
  EffectFadingBase* GetFadingEffect(int type) const;
  // True when the effect flags and the mask have a bit in common.
  bool SupportsEffect(int mask) const { return (m_effectFlags & mask) != 0; }

  void draw() override;
  void update(float dt) override;
  // Through the sprite batcher when its program allows (no module reads the
  // sprite's own space); else with its own GL calls, after what is queued.
  bool drawsThroughSpriteBatch() const override;

 private:
  MultiEffectSprite() = default;

  int m_nextTextureUnit = 0;
  int m_textureLocation = -1;
  int m_effectFlags = 0;
  EffectBase* m_effects[kEffectSlotCount] = {};
};
