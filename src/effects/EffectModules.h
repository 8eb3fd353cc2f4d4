#pragma once
// The effect modules of the multi-effect sprite: colour, grey and multiply
// fades, the soul and twist distortions, the background effect and the
// screen-laid mask. Each holds what it samples (a noise or mask sprite).
#include <cstdint>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/WeakRef.h"
#include "src/effects/EffectBase.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine

// A factor in 0..1 that moves towards 1 (StartFading) or 0 (RecoveryFading)
// over the given seconds and stops there by itself.
class EffectFadingBase : public EffectBase {
 public:
  using EffectBase::EffectBase;
  void StartFading(float duration);
  void RecoveryFading(float duration);
  bool IsFading() const;
  void UpdateEffect(float dt) override;
  float GetFactor() const { return m_factor; }
  float GetRate() const { return m_rate; }

 protected:
  float m_factor = 0.f;
  float m_rate = 0.f;  // factor units per second; 0 when not fading
};

// Screen-blends a colour, scaled by the factor.
class EffectAddColorFading : public EffectFadingBase {
 public:
  using EffectFadingBase::EffectFadingBase;
  std::string EffectFragShaderDefine() override;
  std::string EffectFragShaderImplement() override;
  void InitShaderParam(engine::GLProgram* program) override;
  void SetShaderParam(engine::GLProgram* program) override;
  void SetAddColor(const engine::Color3B& color) { m_addColor = color; }
  const engine::Color3B& GetAddColor() const { return m_addColor; }

 private:
  int m_factorLocation = -1;
  int m_colorLocation = -1;
  // Never seen before a fade starts; the script sets it when it starts one.
  engine::Color3B m_addColor{0, 0, 0};
};

class EffectGrayFading : public EffectFadingBase {
 public:
  using EffectFadingBase::EffectFadingBase;
  std::string EffectFragShaderDefine() override;
  std::string EffectFragShaderImplement() override;
  void InitShaderParam(engine::GLProgram* program) override;
  void SetShaderParam(engine::GLProgram* program) override;

 private:
  int m_factorLocation = -1;
};

class EffectMulColorFading : public EffectFadingBase {
 public:
  using EffectFadingBase::EffectFadingBase;
  std::string EffectFragShaderDefine() override;
  std::string EffectFragShaderImplement() override;
  void InitShaderParam(engine::GLProgram* program) override;
  void SetShaderParam(engine::GLProgram* program) override;
  void SetMulColor(const engine::Color3B& color) { m_mulColor = color; }
  const engine::Color3B& GetMulColor() const { return m_mulColor; }

 private:
  int m_factorLocation = -1;
  int m_colorLocation = -1;
  engine::Color3B m_mulColor{255, 255, 255};
};

// The noise picture shared by the distorting modules: one sprite per module
// (the texture cache shares the texture), linear filters, repeat wrap.
// nullptr when the picture cannot be loaded.
engine::Sprite* CreateNoiseSprite();
// Frames at most this wide take the small-screen shader variants.
constexpr float kSmallScreenMaxWidth = 480.f;
bool IsSmallScreen();

// Scrolling-noise distortion with a cyan tint, mixed in by the factor. Its
// update advances the noise time and also runs a started fade.
class EffectSoul : public EffectFadingBase {
 public:
  explicit EffectSoul(MultiEffectSprite* owner);
  ~EffectSoul() override;
  std::string EffectFragShaderDefine() override;
  std::string EffectFragShaderImplement() override;
  void InitShaderParam(engine::GLProgram* program) override;
  void SetShaderParam(engine::GLProgram* program) override;
  void UpdateEffect(float dt) override;
  engine::Sprite* GetNoiseSprite() const { return m_noiseSprite; }

 private:
  int m_soulFactorLocation = -1;
  int m_soulBaseFactorLocation = -1;
  int m_soulTexLocation = -1;
  engine::Sprite* m_noiseSprite;
  float m_noiseTime = 0.f;
};

// Scrolling-noise distortion whose strength grows over the first seconds.
class EffectTwistFading : public EffectBase {
 public:
  explicit EffectTwistFading(MultiEffectSprite* owner);
  ~EffectTwistFading() override;
  std::string EffectFragShaderDefine() override;
  std::string EffectFragShaderImplement() override;
  void InitShaderParam(engine::GLProgram* program) override;
  void SetShaderParam(engine::GLProgram* program) override;
  void UpdateEffect(float dt) override { m_elapsed += dt; }

 private:
  int m_paramLocation = -1;
  int m_factorLocation = -1;
  int m_texLocation = -1;
  engine::Sprite* m_noiseSprite;
  float m_elapsed = 0.f;
};

// Scrolling-noise distortion, with the cyan tint or without.
class EffectBkgEffect : public EffectBase {
 public:
  enum COLOR_TYPE { COLOR_SOUL = 0, COLOR_NONE = 1 };
  EffectBkgEffect(MultiEffectSprite* owner, COLOR_TYPE colorType);
  ~EffectBkgEffect() override;
  std::string EffectFragShaderDefine() override;
  std::string EffectFragShaderImplement() override;
  void InitShaderParam(engine::GLProgram* program) override;
  void SetShaderParam(engine::GLProgram* program) override;
  void UpdateEffect(float dt) override { m_noiseTime += dt / 30.f; }
  COLOR_TYPE GetColorType() const { return m_colorType; }

 private:
  int m_factorLocation = -1;
  int m_texLocation = -1;
  engine::Sprite* m_noiseSprite;
  float m_noiseTime = 0.f;
  COLOR_TYPE m_colorType;
};

// Multiplies by a mask picture stretched over the viewport, optionally moved
// against a follow node's world position.
class EffectMask : public EffectBase {
 public:
  using EffectBase::EffectBase;
  ~EffectMask() override;
  std::string EffectFragShaderDefine() override;
  std::string EffectVertShaderDefine() override;
  std::string EffectFragShaderImplement() override;
  std::string EffectVertShaderImplement() override;
  void InitShaderParam(engine::GLProgram* program) override;
  void SetShaderParam(engine::GLProgram* program) override;

  // nullptr is ignored; otherwise the new mask is retained, the old released.
  void BindMask(engine::Sprite* sprite);
  engine::Sprite* GetMaskSprite() const { return m_maskSprite; }
  // Not retained; nullptr clears. A node that has died since is taken as none.
  void SetMaskMoveRelate(engine::Node* node);
  engine::Node* GetFollowNode() const;
  // The translation that the mask matrix applies for the follow node.
  engine::Vec2 GetMaskOffset() const;

  bool m_enabled = true;

 private:
  engine::Sprite* m_maskSprite = nullptr;
  int m_maskTexLocation = -1;
  int m_maskFactorLocation = -1;
  int m_maskMatrixLocation = -1;
  engine::WeakRef<engine::Node> m_followNode;
};
