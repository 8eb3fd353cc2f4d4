#include "src/effects/MultiEffectSprite.h"

#include <set>

#include "engine/base/Scheduler.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/MatrixStack.h"
#include "engine/render/RenderStats.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "src/effects/EffectModules.h"

using engine::GLProgram;
using engine::GLStateCache::activeTexture;

namespace {

// Each text starts with a blank line and ends with a line break, so that
// joined texts never run together.
const char* const kVertHeader = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
)";

const char* const kVertMainHead = R"(
void main()
{
gl_Position = CC_MVPMatrix * a_position;
v_fragmentColor = a_color;
v_texCoord = a_texCoord;
)";

const char* const kVertTail = R"(
}
)";

const char* const kFragHeader = R"(
#ifdef GL_ES
precision lowp float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
const vec3 SOUL_COLOR = vec3( 0.5, 1.0, 1.0 );
)";

// OutColor is the running result that kFragTail reads, so a module's colour change has to end up
// there; texColor holds the sample as it was read.
const char* const kFragMainHead = R"(
void main()
{
vec4 texColor = texture2D(u_texture, v_texCoord);
vec4 OutColor = texColor;
)";

const char* const kFragTail = R"(
gl_FragColor = v_fragmentColor * OutColor;
}
)";

// Takes a bit number, not a mask, and hands ownership to the caller. An unknown slot gives
// nullptr, which the loops over m_effects skip.
EffectBase* makeModule(MultiEffectSprite* owner, int slot) {
  switch (slot) {
    case EFFECT_SOUL: return new EffectSoul(owner);
    case EFFECT_ADD_COLOR_FADING: return new EffectAddColorFading(owner);
    case EFFECT_GRAY_FADING: return new EffectGrayFading(owner);
    case EFFECT_MUL_COLOR_FADING: return new EffectMulColorFading(owner);
    case EFFECT_TWIST_FADING: return new EffectTwistFading(owner);
    case EFFECT_BKG_SOUL_COLOR: return new EffectBkgEffect(owner, EffectBkgEffect::COLOR_SOUL);
    case EFFECT_BKG_NO_COLOR: return new EffectBkgEffect(owner, EffectBkgEffect::COLOR_NONE);
    case EFFECT_MASK: return new EffectMask(owner);
    default: return nullptr;
  }
}

// The shared program of these texts, made on first use and kept in the
// engine's program cache (which a lost context purges); nullptr, logged by the
// engine, when they do not compile or link. Without modules' vertex
// statements its sprites may be drawn in batches.
GLProgram* sharedProgram(const std::string& vertex, const std::string& fragment, bool batchable) {
  const std::string key = "MultiEffectSprite\n" + vertex + '\0' + fragment;
  engine::GLProgramCache* cache = engine::GLProgramCache::getInstance();
  if (GLProgram* program = cache->getProgram(key)) return program;
  GLProgram* program = GLProgram::createWithByteArrays(vertex.c_str(), fragment.c_str());
  if (!program) return nullptr;
  program->setBatchable(batchable);
  cache->addProgram(program, key);
  return program;
}

}  // namespace

MultiEffectSprite* MultiEffectSprite::create(const char* file, int flags) {
  auto* sprite = new MultiEffectSprite();
  // Has to come before the initialisation: the program is composed there from the modules present,
  // and one added later would have no code in it.
  sprite->createEffects(flags);
  if (!file || !sprite->initWithFile(file)) {
    sprite->release();
    return nullptr;
  }
  sprite->autorelease();
  return sprite;
}

MultiEffectSprite* MultiEffectSprite::create(engine::Sprite* source, int flags) {
  if (!source) return nullptr;
  auto* sprite = new MultiEffectSprite();
  sprite->createEffects(flags);
  if (!sprite->initWithTexture(source->getTexture(), source->getTextureRect())) {
    sprite->release();
    return nullptr;
  }
  // A rectangle of a sheet frame stored turned reads the sheet turned too.
  if (source->isTextureRectRotated())
    sprite->setTextureRect(source->getTextureRect(), true, source->getTextureRect().size, engine::Vec2());
  sprite->autorelease();
  return sprite;
}

MultiEffectSprite* MultiEffectSprite::replaceSprite(engine::Sprite* old, int flags) {
  engine::Node* parent = old ? old->getParent() : nullptr;
  if (!parent) return nullptr;
  MultiEffectSprite* sprite = create(old, flags);
  if (!sprite) return nullptr;
  parent->addChild(sprite);
  if (sprite->getParent() != parent) return nullptr;
  sprite->setAnchorPoint(old->getAnchorPoint());
  sprite->setPosition(old->getPosition());
  sprite->setScaleX(old->getScaleX());
  sprite->setScaleY(old->getScaleY());
  sprite->setOrderOfArrival(old->getOrderOfArrival());
  // Done last, because the old sprite's properties are read up to here and removal may drop the
  // final reference to it.
  parent->removeChild(old, true);
  return sprite;
}

MultiEffectSprite::~MultiEffectSprite() {
  for (EffectBase*& module : m_effects) {
    delete module;
    module = nullptr;
  }
}

// Bit n stands for slot n: flags 0x05 builds slots 0 and 2. The program is not touched, so modules
// changed after initialisation reach the shader text only with another initWithTexture.
void MultiEffectSprite::createEffects(int flags) {
  m_effectFlags = flags;
  for (int slot = 0; slot < kEffectSlotCount; ++slot) {
    if (!(flags & (1 << slot))) continue;
    delete m_effects[slot];
    m_effects[slot] = makeModule(this, slot);
  }
}

EffectBase* MultiEffectSprite::GetEffectPtr(EFFECT_TYPE type) const {
  return type >= 0 && type < kEffectSlotCount ? m_effects[type] : nullptr;
}

EffectFadingBase* MultiEffectSprite::GetFadingEffect(int type) const {
  return dynamic_cast<EffectFadingBase*>(GetEffectPtr(static_cast<EFFECT_TYPE>(type)));
}

// Module definitions go outside main and statements inside it. Unlike in the fragment text, these
// share one scope and repeats are kept, so two active modules must not declare the same name here.
std::string MultiEffectSprite::combineVertShader() const {
  std::string text = kVertHeader;
  for (EffectBase* module : m_effects)
    if (module) text += module->EffectVertShaderDefine();
  text += kVertMainHead;
  for (EffectBase* module : m_effects)
    if (module) text += module->EffectVertShaderImplement();
  text += kVertTail;
  return text;
}

// Modules name their locals alike ("noiseVec") and the two background slots
// declare the same uniforms, so each module's statements go into a block of
// their own and a declaration text already given is not repeated; with one
// module the program is the same as the plain join.
std::string MultiEffectSprite::combineFragShader() const {
  std::string text = kFragHeader;
  std::set<std::string> defines;
  for (EffectBase* module : m_effects) {
    if (!module) continue;
    std::string define = module->EffectFragShaderDefine();
    // insert reports false for a text seen before, so two slots with identical declarations add
    // them once. Whole texts are compared: different ones that share a single uniform would both
    // go in.
    if (defines.insert(define).second) text += define;
  }
  text += kFragMainHead;
  for (EffectBase* module : m_effects) {
    if (!module) continue;
    const std::string statements = module->EffectFragShaderImplement();
    if (statements.empty()) continue;
    // Braces confine the locals while assignments to OutColor pass through, so a later slot sees
    // what an earlier one left there.
    text += "{";
    text += statements;
    text += "}\n";
  }
  text += kFragTail;
  return text;
}

bool MultiEffectSprite::initWithTexture(engine::Texture2D* texture, const engine::Rect& rect) {
  if (!Sprite::initWithTexture(texture, rect)) return false;
  if (texture) {
    // A program that fails to compile or link is logged by the engine; the
    // sprite then has none and draws nothing.
    bool vertexStatements = false;
    for (EffectBase* module : m_effects)
      if (module && !(module->EffectVertShaderDefine().empty() && module->EffectVertShaderImplement().empty()))
        vertexStatements = true;
    GLProgram* program = sharedProgram(combineVertShader(), combineFragShader(), !vertexStatements);
    setShaderProgram(program);
    m_textureLocation = -1;
    if (program) {
      m_textureLocation = program->getUniformLocation("u_texture");
      for (EffectBase* module : m_effects)
        if (module) module->InitShaderParam(program);
    }
  } else {
    setShaderProgram(nullptr);
  }
  engine::Scheduler* scheduler = getScheduler();
  scheduler->unscheduleUpdate(this);
  scheduler->scheduleUpdate(this, 0, false, [this](float dt) { update(dt); });
  return true;
}

int MultiEffectSprite::BindTextureToShader(unsigned location, unsigned textureName) {
  const unsigned unit = static_cast<unsigned>(m_nextTextureUnit);
  // Queued triangles keep their textures above unit 0 until they are drawn.
  GLProgram* program = getShaderProgram();
  if (unit > 0 && engine::GLStateCache::boundTexture(unit) != textureName && engine::SpriteBatcher::queuedProgram()) {
    engine::SpriteBatcher::flush();
    // The modules' uniform calls that follow act on the current program.
    if (program) program->use();
  }
  engine::GLStateCache::bindTexture2DN(unit, textureName);
  if (program) program->setUniformLocationWith1i(static_cast<GLint>(location), static_cast<GLint>(unit));
  return ++m_nextTextureUnit;
}

bool MultiEffectSprite::drawsThroughSpriteBatch() const {
  const GLProgram* program = getShaderProgram();
  return program && program->isBatchable();
}

void MultiEffectSprite::draw() {
  GLProgram* program = getShaderProgram();
  // A batched sprite is drawn by its batch node, as plain sprites are.
  if (!program || !m_texture || m_batchNode) return;
  const engine::Mat4& modelView = engine::MatrixStack::top(engine::MatrixMode::ModelView);
  // Sprites of one kind with the same values and textures in a row are drawn
  // in one batch. Their quads move into world space; so do those of a sprite
  // drawn on its own, so that the shared program's matrices stay set from
  // draw to draw. The mask reads the sprite's own space: masked sprites send
  // their matrices.
  const bool batched = engine::SpriteBatcher::accepts(program, modelView);
  if (!batched) engine::SpriteBatcher::flush();
  program->use();
  m_nextTextureUnit = 0;
  BindTextureToShader(static_cast<unsigned>(m_textureLocation), m_texture->getName());
  for (EffectBase* module : m_effects)
    if (module) module->SetShaderParam(program);
  if (batched) {
    engine::SpriteBatcher::add(program, m_texture->getName(), GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, m_quad,
                               modelView);
    activeTexture(0);
    return;
  }
  engine::V3F_C4B_T2F_Quad world;
  const bool inWorld = program->isBatchable() && engine::SpriteBatcher::toWorldSpace(m_quad, modelView, &world);
  if (inWorld)
    program->setUniformsForBuiltins(engine::Mat4::identity());
  else
    program->setUniformsForBuiltins();
  engine::GLStateCache::enableVertexAttribs(engine::GLStateCache::kVertexAttribFlagPosColorTex);
  engine::GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  engine::setQuadVertexPointers(inWorld ? &world.bl : &m_quad.bl);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  activeTexture(0);
  engine::RenderStats::addDrawCalls(1);
}

void MultiEffectSprite::update(float dt) {
  for (EffectBase* module : m_effects)
    if (module) module->UpdateEffect(dt);
  Sprite::update(dt);
}
