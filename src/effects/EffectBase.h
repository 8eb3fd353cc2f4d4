#pragma once
// The interface of an effect module: shader text fragments joined into the
// owner sprite's program, uniform look-up after linking, uniforms and extra
// textures set before each draw, and a per-frame parameter update.
#include <string>

namespace engine {
class GLProgram;
}

class MultiEffectSprite;

// The module slots of an effect sprite; a value is also the bit number in a
// creation mask. A fixed underlying type keeps any script number a valid value.
enum EFFECT_TYPE : int {
  EFFECT_SOUL = 0,
  EFFECT_ADD_COLOR_FADING = 1,
  EFFECT_GRAY_FADING = 2,
  EFFECT_MUL_COLOR_FADING = 3,
  EFFECT_TWIST_FADING = 4,
  EFFECT_BKG_SOUL_COLOR = 5,
  EFFECT_BKG_NO_COLOR = 6,
  EFFECT_MASK = 7,
};
constexpr int kEffectSlotCount = 8;

class EffectBase {
 public:
  explicit EffectBase(MultiEffectSprite* owner) : m_owner(owner) {}
  virtual ~EffectBase() = default;
  EffectBase(const EffectBase&) = delete;
  EffectBase& operator=(const EffectBase&) = delete;

  virtual std::string EffectFragShaderDefine() { return std::string(); }
  virtual std::string EffectVertShaderDefine() { return std::string(); }
  virtual std::string EffectFragShaderImplement() { return std::string(); }
  virtual std::string EffectVertShaderImplement() { return std::string(); }
  virtual void InitShaderParam(engine::GLProgram* /*program*/) {}
  virtual void SetShaderParam(engine::GLProgram* /*program*/) {}
  virtual void UpdateEffect(float /*dt*/) {}

 protected:
  MultiEffectSprite* m_owner;  // not owned: the sprite owns the module
};
