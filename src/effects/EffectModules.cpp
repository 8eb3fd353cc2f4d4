/*
 * Supplies the GLSL text of each effect and the uniform values that drive it. The fragment texts
 * read and rewrite a shared OutColor, so their order matters: twist and the large-screen
 * background replace it with a fresh sample of u_texture and discard earlier changes.
 * InitShaderParam must run on the linked program before SetShaderParam, which uses the stored
 * locations. UpdateEffect only advances factors and clocks on the CPU; they reach the shader at
 * the next SetShaderParam.
 */
#include "src/effects/EffectModules.h"

#include <cfloat>
#include <cmath>

#include "engine/base/Mat4.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "src/effects/MultiEffectSprite.h"

using engine::GLProgram;

namespace {

// Gives a value from 0 up to 1, also for negatives: 2.75 becomes 0.75 and -0.25 becomes 0.75. Used
// as a scroll offset, its jump back to 0 is not visible because the noise texture repeats.
float fraction(float value) { return value - std::floor(value); }

void setColor3(GLProgram* program, int location, const engine::Color3B& c) {
  program->setUniformLocationWith3f(location, c.r / 255.f, c.g / 255.f, c.b / 255.f);
}

// Binds the noise texture on the owner's next unit; false when there is none.
bool bindNoise(MultiEffectSprite* owner, engine::Sprite* noise, int location) {
  // The false result lets the callers skip their remaining uniforms as well.
  if (!noise || !noise->getTexture()) return false;
  owner->BindTextureToShader(static_cast<unsigned>(location), noise->getTexture()->getName());
  return true;
}

// The distortion lines of the background module.
const char* const kBkgDistortion = R"(
vec2 bkgEffectTempCoord = v_texCoord;
bkgEffectTempCoord.x += u_bkgEffectFactor ;
bkgEffectTempCoord.y -= u_bkgEffectFactor ;
vec4 bkgEffectColor = texture2D(u_bkgEffectTex, bkgEffectTempCoord);
vec3 noiseVec = normalize(bkgEffectColor.xyz);
noiseVec = (noiseVec * 2.0 - 1.0) * 0.02;
OutColor = texture2D(u_texture, v_texCoord + noiseVec.xy);
)";

// The tint lines that follow the distortion.
const char* const kBkgTint = R"(
bkgEffectColor = texture2D(u_bkgEffectTex, v_texCoord + vec2(noiseVec.x , noiseVec.y - u_bkgEffectFactor));
OutColor.rgb = 1.0 - (1.0 - OutColor.rgb) * (1.0 - bkgEffectColor.b * SOUL_COLOR);
OutColor.rgb = OutColor.rgb * 0.9 + 0.5 * SOUL_COLOR*OutColor.r;
)";

// Tints the colour already in OutColor instead of sampling u_texture again, so the picture is not
// distorted, and reads the noise without a scroll offset.
const char* const kBkgSmallTint = R"(
vec4 bkgEffectColor = texture2D(u_bkgEffectTex, v_texCoord);
vec3 noiseVec = normalize(bkgEffectColor.xyz);
OutColor.rgb = 1.0 - (1.0 - OutColor.rgb) * (1.0 - bkgEffectColor.b * SOUL_COLOR);
OutColor.rgb = OutColor.rgb * 0.9 + 0.5 * SOUL_COLOR*OutColor.r;
)";

}  // namespace

// Fading rule.

void EffectFadingBase::StartFading(float duration) {
  // The rate covers only the distance that is left, so a fade begun midway still takes the full
  // duration: from 0.25 over 3 seconds it is 0.25 per second. A zero or negative duration jumps to
  // the end at once, which also avoids the division by zero.
  if (duration > FLT_EPSILON) {
    m_rate = (1.f - m_factor) / duration;
  } else {
    m_factor = 1.f;
    m_rate = 0.f;
  }
}

void EffectFadingBase::RecoveryFading(float duration) {
  // The rate is negative here: from 0.5 over 2 seconds it is -0.25 per second. It replaces a
  // running StartFading, as both share m_rate.
  if (duration > FLT_EPSILON) {
    m_rate = (0.f - m_factor) / duration;
  } else {
    m_factor = 0.f;
    m_rate = 0.f;
  }
}

// Also false right after StartFading at factor 1 or RecoveryFading at factor 0, since the rate
// comes out as 0.
bool EffectFadingBase::IsFading() const { return std::fabs(m_rate) > FLT_EPSILON; }

void EffectFadingBase::UpdateEffect(float dt) {
  const float v = m_rate * dt + m_factor;
  // Overshoot is clamped and ends the fade: 0.9 at rate 0.5 with dt 0.3 gives 1.05, stored as 1.
  // Landing exactly on 1 or 0 keeps the rate, so IsFading stays true until a later update passes
  // the limit.
  if (v > 1.f) {
    m_factor = 1.f;
    m_rate = 0.f;
  } else if (v < 0.f) {
    m_factor = 0.f;
    m_rate = 0.f;
  } else {
    m_factor = v;
  }
}

// Add colour.

std::string EffectAddColorFading::EffectFragShaderDefine() {
  return R"(
uniform float u_addColorFactor;
uniform vec3 u_addedColor;
)";
}

std::string EffectAddColorFading::EffectFragShaderImplement() {
  // A screen blend: 0.5 with an added 0.5 gives 1 - 0.5 * 0.5 = 0.75, so the result only gets
  // brighter. Scaling by OutColor.a keeps fully transparent pixels free of the colour, and factor
  // 0 changes nothing.
  return R"(
vec3 tempScreenColor = u_addedColor * u_addColorFactor * OutColor.a;
OutColor.rgb = 1.0 - (1.0 - OutColor.rgb) * (1.0 - tempScreenColor);
)";
}

// Locations belong to one linked program, so they must be looked up again whenever the program is
// rebuilt.
void EffectAddColorFading::InitShaderParam(GLProgram* program) {
  m_factorLocation = program->getUniformLocation("u_addColorFactor");
  m_colorLocation = program->getUniformLocation("u_addedColor");
}

void EffectAddColorFading::SetShaderParam(GLProgram* program) {
  program->setUniformLocationWith1f(m_factorLocation, m_factor);
  setColor3(program, m_colorLocation, m_addColor);
}

// Grey.

std::string EffectGrayFading::EffectFragShaderDefine() {
  return R"(
uniform float u_grayFactor;
)";
}

std::string EffectGrayFading::EffectFragShaderImplement() {
  // The weights add up to 1, so white stays white; pure red becomes 0.299 in each channel at
  // factor 1. Alpha is left alone.
  return R"(
float gray = dot (OutColor.rgb,vec3(0.299,0.587,0.114));
OutColor.rgb = vec3(gray,gray,gray) * u_grayFactor + OutColor.rgb * (1.0 - u_grayFactor);
)";
}

void EffectGrayFading::InitShaderParam(GLProgram* program) {
  m_factorLocation = program->getUniformLocation("u_grayFactor");
}

void EffectGrayFading::SetShaderParam(GLProgram* program) {
  program->setUniformLocationWith1f(m_factorLocation, m_factor);
}

// Multiply colour.

std::string EffectMulColorFading::EffectFragShaderDefine() {
  return R"(
uniform float u_mulColorFactor;
uniform vec3 u_muledColor;
)";
}

std::string EffectMulColorFading::EffectFragShaderImplement() {
  // The factor mixes between the plain and the multiplied colour. With the default white the two
  // are equal, so a fade shows nothing until SetMulColor gives another colour.
  return R"(
OutColor.rgb = mix(OutColor.rgb, OutColor.rgb * u_muledColor, u_mulColorFactor);
)";
}

void EffectMulColorFading::InitShaderParam(GLProgram* program) {
  m_factorLocation = program->getUniformLocation("u_mulColorFactor");
  m_colorLocation = program->getUniformLocation("u_muledColor");
}

void EffectMulColorFading::SetShaderParam(GLProgram* program) {
  program->setUniformLocationWith1f(m_factorLocation, m_factor);
  setColor3(program, m_colorLocation, m_mulColor);
}

// Noise picture.

engine::Sprite* CreateNoiseSprite() {
  engine::Sprite* sprite = engine::Sprite::create("soul.png");
  if (!sprite) return nullptr;
  // The caller owns this reference; the destructors of the noise modules release it.
  sprite->retain();
  engine::TexParams params;
  params.minFilter = GL_LINEAR;
  params.magFilter = GL_LINEAR;
  // Scrolled coordinates leave 0..1, so clamping would smear the edge pixels. OpenGL ES 2.0
  // guarantees repeat wrap only for textures with power-of-two sides. The parameters are set on
  // the texture itself, so they affect everything that shares it.
  params.wrapS = GL_REPEAT;
  params.wrapT = GL_REPEAT;
  sprite->getTexture()->setTexParameters(params);
  return sprite;
}

bool IsSmallScreen() {
  engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
  // Without a view the width counts as 0, which selects the small-screen variant. The answer is
  // used while shader text is being built, so a later frame change has no effect on a program
  // already made.
  const float width = view ? view->getFrameSize().width : 0.f;
  return width <= kSmallScreenMaxWidth;
}

// Soul.

EffectSoul::EffectSoul(MultiEffectSprite* owner) : EffectFadingBase(owner), m_noiseSprite(CreateNoiseSprite()) {}

EffectSoul::~EffectSoul() {
  if (m_noiseSprite) m_noiseSprite->release();
}

std::string EffectSoul::EffectFragShaderDefine() {
  return R"(
uniform sampler2D u_soulTex;
uniform float u_soulFactor;
uniform float u_soulBaseFactor;
)";
}

std::string EffectSoul::EffectFragShaderImplement() {
  // The small-screen text samples the noise in place and tints OutColor, without the displaced
  // second read of u_texture. The surrounding shader has to supply SOUL_COLOR, as for the other
  // tinting texts.
  if (IsSmallScreen())
    return R"(
vec4 soulColor = texture2D(u_soulTex, v_texCoord);
vec3 noiseVec = normalize(soulColor.xyz);
vec4 tempOutColor = OutColor;
tempOutColor.rgb = 1.0 - (1.0 - tempOutColor.rgb) * (1.0 - soulColor.b * SOUL_COLOR);
tempOutColor.rgb = tempOutColor.rgb * 0.9 + 0.5 * SOUL_COLOR*tempOutColor.r;
OutColor = tempOutColor * u_soulBaseFactor + OutColor * (1.0 - u_soulBaseFactor);
OutColor.a = tempOutColor.a *(0.1 + 0.9 * tempOutColor.r)* u_soulBaseFactor + OutColor.a * (1.0 - u_soulBaseFactor);
)";
  // The noise is remapped from 0..1 to -1..1 and scaled by 0.02, so a component of 0.75 shifts the
  // lookup by 0.01 of the picture. u_soulBaseFactor mixes the result with the incoming colour; at
  // 0 OutColor stays as it was. At 1 alpha also follows the red channel, from a tenth of its value
  // at red 0 to all of it at red 1.
  return R"(
vec2 soulTempCoord = v_texCoord;
soulTempCoord.x += u_soulFactor ;
soulTempCoord.y -= u_soulFactor ;
vec4 soulColor = texture2D(u_soulTex, soulTempCoord);
vec3 noiseVec = normalize(soulColor.xyz);
noiseVec = (noiseVec * 2.0 - 1.0) * 0.02;
vec4 tempOutColor = texture2D(u_texture, v_texCoord + noiseVec.xy);
soulColor = texture2D(u_soulTex, v_texCoord + vec2(noiseVec.x , noiseVec.y));
tempOutColor.rgb = 1.0 - (1.0 - tempOutColor.rgb) * (1.0 - soulColor.b * SOUL_COLOR);
tempOutColor.rgb = tempOutColor.rgb * 0.9 + 0.5 * SOUL_COLOR*OutColor.r;
OutColor = tempOutColor * u_soulBaseFactor + OutColor * (1.0 - u_soulBaseFactor);
OutColor.a = tempOutColor.a *(0.1 + 0.9 * tempOutColor.r)* u_soulBaseFactor + OutColor.a * (1.0 - u_soulBaseFactor);
)";
}

void EffectSoul::InitShaderParam(GLProgram* program) {
  m_soulTexLocation = program->getUniformLocation("u_soulTex");
  m_soulFactorLocation = program->getUniformLocation("u_soulFactor");
  m_soulBaseFactorLocation = program->getUniformLocation("u_soulBaseFactor");
}

void EffectSoul::SetShaderParam(GLProgram* program) {
  if (!bindNoise(m_owner, m_noiseSprite, m_soulTexLocation)) return;
  // Two separate values: the scroll position comes from the noise time, the strength from the fade
  // factor.
  program->setUniformLocationWith1f(m_soulFactorLocation, fraction(m_noiseTime));
  program->setUniformLocationWith1f(m_soulBaseFactorLocation, m_factor);
}

// A fade started with a duration runs like the other fading modules', so
// that a soul can fade in and out and stops fading at 1 or 0.
void EffectSoul::UpdateEffect(float dt) {
  // One full scroll of the noise takes 30 seconds, and it goes on whether or not a fade is
  // running.
  m_noiseTime += dt / 30.f;
  EffectFadingBase::UpdateEffect(dt);
}

// Twist.

EffectTwistFading::EffectTwistFading(MultiEffectSprite* owner)
    : EffectBase(owner), m_noiseSprite(CreateNoiseSprite()) {}

EffectTwistFading::~EffectTwistFading() {
  if (m_noiseSprite) m_noiseSprite->release();
}

std::string EffectTwistFading::EffectFragShaderDefine() {
  return R"(
uniform sampler2D u_twistFadingTex;
uniform float u_twistFadingFactor;
uniform float u_twistFadingParam;
)";
}

std::string EffectTwistFading::EffectFragShaderImplement() {
  // An empty text leaves OutColor untouched, so the twist does not show on small screens.
  if (IsSmallScreen()) return std::string();
  // This text declares noiseVec, as the soul and background texts do, so texts joined in one
  // shader each need a scope of their own.
  return R"(
vec2 twistFadingTempCoord = v_texCoord;
twistFadingTempCoord.x += u_twistFadingParam ;
twistFadingTempCoord.y -= u_twistFadingParam ;
vec4 twistFadingColor = texture2D(u_twistFadingTex, twistFadingTempCoord);
vec3 noiseVec = normalize(twistFadingColor.xyz);
noiseVec = (noiseVec * 2.0 - 1.0) * u_twistFadingFactor;
OutColor = texture2D(u_texture, v_texCoord + noiseVec.xy);
)";
}

void EffectTwistFading::InitShaderParam(GLProgram* program) {
  m_texLocation = program->getUniformLocation("u_twistFadingTex");
  m_factorLocation = program->getUniformLocation("u_twistFadingFactor");
  m_paramLocation = program->getUniformLocation("u_twistFadingParam");
}

void EffectTwistFading::SetShaderParam(GLProgram* program) {
  if (!bindNoise(m_owner, m_noiseSprite, m_texLocation)) return;
  // The scroll wraps every 30 seconds: 45 seconds elapsed gives 0.5.
  program->setUniformLocationWith1f(m_paramLocation, fraction(m_elapsed / 30.f));
  // The strength grows by 0.02 per second and stops at 0.05 after 2.5 seconds, counted from the
  // module's first update. Nothing here brings it back down.
  program->setUniformLocationWith1f(m_factorLocation, std::fmin(m_elapsed / 50.f, 0.05f));
}

// Background.

EffectBkgEffect::EffectBkgEffect(MultiEffectSprite* owner, COLOR_TYPE colorType)
    : EffectBase(owner), m_noiseSprite(CreateNoiseSprite()), m_colorType(colorType) {}

EffectBkgEffect::~EffectBkgEffect() {
  if (m_noiseSprite) m_noiseSprite->release();
}

std::string EffectBkgEffect::EffectFragShaderDefine() {
  return R"(
uniform sampler2D u_bkgEffectTex;
uniform float u_bkgEffectFactor;
)";
}

std::string EffectBkgEffect::EffectFragShaderImplement() {
  // Without the tint there is nothing left to do on a small screen, so that case adds no code.
  if (IsSmallScreen()) return m_colorType == COLOR_SOUL ? kBkgSmallTint : "";
  // The tint assigns bkgEffectColor and reads noiseVec, both declared by the distortion text, so
  // it can only come after it.
  std::string text = kBkgDistortion;
  // Both texts start with a blank line, so the tint continues the distortion.
  if (m_colorType == COLOR_SOUL) text.append(kBkgTint + 1);
  return text;
}

void EffectBkgEffect::InitShaderParam(GLProgram* program) {
  m_texLocation = program->getUniformLocation("u_bkgEffectTex");
  m_factorLocation = program->getUniformLocation("u_bkgEffectFactor");
}

void EffectBkgEffect::SetShaderParam(GLProgram* program) {
  if (!bindNoise(m_owner, m_noiseSprite, m_texLocation)) return;
  // m_noiseTime is already divided by 30 in UpdateEffect, so only its fraction is sent.
  program->setUniformLocationWith1f(m_factorLocation, fraction(m_noiseTime));
}

// Mask.

EffectMask::~EffectMask() {
  if (m_maskSprite) m_maskSprite->release();
}

std::string EffectMask::EffectVertShaderDefine() {
  return R"(
#ifdef GL_ES
varying mediump vec2 v_maskCoord;
#else
varying vec2 v_maskCoord;
#endif
uniform mat4 mask_matrix;
)";
}

std::string EffectMask::EffectVertShaderImplement() {
  // The vertex is moved by the mask matrix, projected, and divided by w to reach -1..1, then
  // scaled to 0..1 with y flipped. The screen centre gives (0.5, 0.5) and the top left corner (0,
  // 0), so the mask lies on the viewport and not on the sprite.
  return R"(
vec4 maskPos = CC_MVPMatrix * (mask_matrix * a_position);
v_maskCoord = vec2(maskPos.x/maskPos.w, -maskPos.y/maskPos.w);
v_maskCoord = v_maskCoord * 0.5 + 0.5;
)";
}

std::string EffectMask::EffectFragShaderDefine() {
  return R"(
varying vec2 v_maskCoord;
uniform sampler2D u_maskTex;
uniform float u_maskFactor;
)";
}

std::string EffectMask::EffectFragShaderImplement() {
  // At factor 1 the mask multiplies all four channels, alpha included; at factor 0 OutColor passes
  // through unchanged.
  return R"(
vec4 maskColor = texture2D(u_maskTex, v_maskCoord);
OutColor = maskColor * OutColor * u_maskFactor + (1.0 - u_maskFactor) * OutColor;
)";
}

void EffectMask::InitShaderParam(GLProgram* program) {
  m_maskTexLocation = program->getUniformLocation("u_maskTex");
  m_maskFactorLocation = program->getUniformLocation("u_maskFactor");
  // This uniform is declared in the vertex text, the two above in the fragment text; one lookup on
  // the linked program serves both.
  m_maskMatrixLocation = program->getUniformLocation("mask_matrix");
}

void EffectMask::BindMask(engine::Sprite* sprite) {
  // Binding the sprite already held returns early, so its reference count does not change.
  if (!sprite || sprite == m_maskSprite) return;
  sprite->retain();
  if (m_maskSprite) m_maskSprite->release();
  m_maskSprite = sprite;
}

void EffectMask::SetMaskMoveRelate(engine::Node* node) {
  // Held weakly, so the mask neither keeps the node alive nor needs telling when it dies;
  // GetMaskOffset then returns zero.
  m_followNode.reset(node);
}

engine::Node* EffectMask::GetFollowNode() const {
  return m_followNode.get();
}

// The node's position is in its parent's space: that space, not the node's
// own, takes it to the world.
engine::Vec2 EffectMask::GetMaskOffset() const {
  engine::Node* node = GetFollowNode();
  if (!node) return engine::Vec2();
  const engine::Vec2& position = node->getPosition();
  // A node without a parent has its position taken as the world position.
  return node->getParent() ? node->getParent()->convertToWorldSpace(position) : position;
}

// A mask sprite without a picture counts as none: its sampler would
// otherwise read unit 0, the sprite's own picture.
void EffectMask::SetShaderParam(GLProgram* program) {
  if (!m_maskSprite || !m_maskSprite->getTexture()) return;
  m_owner->BindTextureToShader(static_cast<unsigned>(m_maskTexLocation), m_maskSprite->getTexture()->getName());
  // A disabled mask stays bound and sends factor 0, so m_enabled can be switched at any time
  // without rebuilding the program.
  program->setUniformLocationWith1f(m_maskFactorLocation, m_enabled ? 1.f : 0.f);
  const engine::Vec2 offset = GetMaskOffset();
  // The offset is negated: a follow node at (100, 50) shifts the lookup vertices by (-100, -50).
  // With no follow node the matrix is the identity. It is sent on each draw, so the node's
  // movement shows without further calls.
  const engine::Mat4 matrix = engine::Mat4::translation(-offset.x, -offset.y, 0.f);
  program->setUniformLocationWithMatrix4fv(m_maskMatrixLocation, matrix.m);
}
