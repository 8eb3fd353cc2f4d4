/*
 * Keeps one textured quad up to date and gets it drawn in one of two ways. Setters rewrite just
 * the parts they affect: positions from the rectangle and flips, texture coordinates from these
 * and the texture, colours from colour and opacity. Without a batch node, draw() queues the quad
 * in the sprite batcher or issues its own GL call. With one, draw() does nothing, and
 * updateTransform() writes a transformed copy into the batch's atlas, each parent before its
 * children because they read its transform and hidden state.
 */
#include "engine/render/RenderStats.h"
#include "engine/scene/Sprite.h"

#include <typeinfo>
#include <utility>

#include "engine/base/Log.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/MatrixStack.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrameCache.h"

namespace engine {

namespace {
// A plain sprite samples this, so its quad shows its colour.
Texture2D* whiteTexture() {
  static const char* const kKey = "/engine/white-pixel";
  TextureCache* cache = TextureCache::getInstance();
  // Plain sprites share this one cached texture instead of uploading a pixel each.
  if (Texture2D* t = cache->getTextureForKey(kKey)) return t;
  const unsigned char white[4] = {255, 255, 255, 255};
  Texture2D* t = Texture2D::create();
  if (!t->initWithRGBA(white, 1, 1)) return nullptr;
  cache->addTexture(t, kKey);
  return t;
}

// Second half of each creation: a sprite whose init failed was never autoreleased, so it is
// deleted directly and the caller gets nullptr.
Sprite* finish(Sprite* sprite, bool ok) {
  if (!ok) {
    delete sprite;
    return nullptr;
  }
  sprite->autorelease();
  return sprite;
}
}  // namespace

Sprite* Sprite::create() {
  auto* s = new Sprite();
  return finish(s, s->init());
}

Sprite* Sprite::create(const std::string& filename) {
  auto* s = new Sprite();
  return finish(s, s->initWithFile(filename));
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
  auto* s = new Sprite();
  return finish(s, s->initWithTexture(texture));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
  auto* s = new Sprite();
  return finish(s, s->initWithTexture(texture, rect));
}

Sprite::~Sprite() {
  // Gives back the reference that setTexture() took on this raw pointer.
  if (m_texture) m_texture->release();
}

bool Sprite::init() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setShaderProgram(GLProgramCache::getInstance()->getProgram(GLProgramCache::kPositionTextureColor));
  setTexture(whiteTexture());
  setTextureRect(Rect());
  return true;
}

bool Sprite::initWithFile(const std::string& filename) {
  Texture2D* texture = TextureCache::getInstance()->addImage(filename);
  if (!texture) {
    log("Sprite: no picture \"%s\"", filename.c_str());
    return false;
  }
  return initWithTexture(texture);
}

bool Sprite::initWithTexture(Texture2D* texture) {
  if (!texture) return false;
  const Size size = texture->getContentSize();
  return initWithTexture(texture, Rect(0, 0, size.width, size.height));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
  // Sets the anchor and the program; the white texture and empty rectangle it also leaves are
  // replaced by the next two calls, even when texture is nullptr.
  init();
  setTexture(texture);
  setTextureRect(rect);
  return true;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
  if (!frame) return nullptr;
  Sprite* sprite = create();
  if (sprite) sprite->setSpriteFrame(frame);
  return sprite;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
  if (!frame) return;
  setTexture(frame->getTexture());
  setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize(), frame->getOffset());
}

void Sprite::setTexture(Texture2D* texture) {
  if (texture == m_texture) return;
  // The new texture is retained before the old one is released, in case the old one holds the last
  // reference to it.
  if (texture) texture->retain();
  if (m_texture) m_texture->release();
  m_texture = texture;
  // The rectangle is in points, so its coordinates depend on the size of the texture and must be
  // worked out again.
  updateTexCoords();
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size, Vec2()); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& contentSize, const Vec2& offset) {
  // These four are stored before the updates below, which read them and take no arguments.
  m_rect = rect;
  m_rectRotated = rotated;
  m_rectOffset = offset;
  m_rectContent = contentSize;
  setContentSize(contentSize);
  updateVertices();
  updateTexCoords();
  updateColor();
}

void Sprite::setFlipX(bool flip) {
  m_flipX = flip;
  updateVertices();
  updateTexCoords();
}

void Sprite::setFlipY(bool flip) {
  m_flipY = flip;
  updateVertices();
  updateTexCoords();
}

// Places the drawn rectangle inside the content. For content 100 wide and a rectangle 60 wide at
// offset 10, x runs from 10 to 70, and flipped from 100 - 10 - 60 = 30 to 90.
void Sprite::updateVertices() {
  const float w = m_rect.size.width, h = m_rect.size.height;
  // A flipped sprite mirrors where a trimmed rectangle sits, too.
  const float x0 = m_flipX ? m_rectContent.width - m_rectOffset.x - w : m_rectOffset.x;
  const float y0 = m_flipY ? m_rectContent.height - m_rectOffset.y - h : m_rectOffset.y;
  m_quad.bl.x = x0, m_quad.bl.y = y0;
  m_quad.br.x = x0 + w, m_quad.br.y = y0;
  m_quad.tl.x = x0, m_quad.tl.y = y0 + h;
  m_quad.tr.x = x0 + w, m_quad.tr.y = y0 + h;
}

void Sprite::updateTexCoords() {
  // The old coordinates stay; setTexture() works them out once there is a texture.
  if (!m_texture) return;
  const float wide = float(m_texture->getPixelsWide()), high = float(m_texture->getPixelsHigh());
  // Pixels per point, taken from the width and used for both axes. A texture 128 pixels and 64
  // points wide gives 2, so a rectangle starting at x 16 has left = 16 * 2 / 128 = 0.25.
  const float scale = m_texture->getContentSize().width > 0.f ? wide / m_texture->getContentSize().width : 1.f;
  // A rotated picture of 30 by 20 takes up a region 20 wide and 30 high in the texture.
  const float wideInTexture = m_rectRotated ? m_rect.size.height : m_rect.size.width;
  const float highInTexture = m_rectRotated ? m_rect.size.width : m_rect.size.height;
  // Pictures are uploaded top row first, so v grows downwards like the rect.
  const float left = m_rect.origin.x * scale / wide;
  const float right = (m_rect.origin.x + wideInTexture) * scale / wide;
  const float top = m_rect.origin.y * scale / high;
  const float bottom = (m_rect.origin.y + highInTexture) * scale / high;
  struct TexPoint {
    float u, v;
  };
  // Where the upright picture's corners lie in the texture. Turned a quarter
  // clockwise, its top edge runs down the region's right side.
  TexPoint tl{left, top}, tr{right, top}, bl{left, bottom}, br{right, bottom};
  if (m_rectRotated) tl = {right, top}, tr = {right, bottom}, bl = {left, top}, br = {left, bottom};
  // Flips come after the rotation is resolved, so they swap the upright picture's own sides
  // whichever way it lies in the texture.
  if (m_flipX) std::swap(tl, tr), std::swap(bl, br);
  if (m_flipY) std::swap(tl, bl), std::swap(tr, br);
  m_quad.bl.u = bl.u, m_quad.bl.v = bl.v;
  m_quad.br.u = br.u, m_quad.br.v = br.v;
  m_quad.tl.u = tl.u, m_quad.tl.v = tl.v;
  m_quad.tr.u = tr.u, m_quad.tr.v = tr.v;
}

// Spreads one colour over all four vertices. At opacity 128 a channel of 200 becomes 200 * 128 /
// 255 = 100, rounded down, while alpha stays 128.
void Sprite::updateColor() {
  const Color3B c = getColor();
  const unsigned a = getOpacity();
  // Premultiplied, like the textures.
  const auto r = uint8_t(c.r * a / 255), g = uint8_t(c.g * a / 255), b = uint8_t(c.b * a / 255);
  for (V3F_C4B_T2F* v : {&m_quad.bl, &m_quad.br, &m_quad.tl, &m_quad.tr}) {
    v->r = r, v->g = g, v->b = b, v->a = uint8_t(a);
  }
}

void Sprite::setOpacity(uint8_t opacity) {
  // The base stores the value first, because updateColor() reads it back through the getter.
  Node::setOpacity(opacity);
  updateColor();
}

void Sprite::setColor(const Color3B& color) {
  Node::setColor(color);
  updateColor();
}

// Reaches down the subtree through sprites only: a child of another kind is passed over together
// with everything below it.
void Sprite::setBatchNode(SpriteBatchNode* batch) {
  m_batchNode = batch;
  for (Node* child : getChildren())
    if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setBatchNode(batch);
}

TextureAtlas* Sprite::getTextureAtlas() const { return m_batchNode ? m_batchNode->getTextureAtlas() : nullptr; }

void Sprite::addChild(Node* child, int localZOrder, int tag) {
  if (m_batchNode) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    // The whole batch is drawn from one atlas, so a sprite with another texture could not show its
    // picture. A null child fails the cast and is ignored here too.
    if (!sprite || sprite->getTexture() != m_texture) {
      log("Sprite::addChild: a batched sprite takes only sprites of its texture; ignored");
      return;
    }
    // Tested before the base call, which returns nothing to tell that it ignored the child;
    // setBatchNode() would then change a sprite that stays under another parent.
    if (sprite->getParent()) {
      log("Sprite::addChild: child already has a parent; ignored");
      return;
    }
    Node::addChild(child, localZOrder, tag);
    sprite->setBatchNode(m_batchNode);
    return;
  }
  Node::addChild(child, localZOrder, tag);
}

V3F_C4B_T2F_Quad Sprite::quadTransformedBy(const Mat4& t) const {
  // Works on a copy: m_quad stays in the sprite's own space, so transforms do not pile up from one
  // draw to the next.
  V3F_C4B_T2F_Quad q = m_quad;
  for (V3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
    const Vec2 p = t.transformPoint(Vec2(v->x, v->y));
    v->x = p.x, v->y = p.y;
  }
  return q;
}

void Sprite::writeToAtlas(const V3F_C4B_T2F_Quad& quad) {
  if (TextureAtlas* atlas = getTextureAtlas()) atlas->updateQuad(quad, m_atlasIndex);
}

void Sprite::updateChildrenTransform() {
  for (Node* child : getChildren())
    if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->updateTransform();
}

void Sprite::updateTransform() {
  auto* parentSprite = dynamic_cast<Sprite*>(getParent());
  // A hidden parent counts only when it belongs to the same batch.
  const bool parentHidden = parentSprite && parentSprite->getBatchNode() == m_batchNode && parentSprite->m_shouldBeHidden;
  m_shouldBeHidden = !isVisible() || parentHidden;
  if (m_shouldBeHidden) {
    // The sprite keeps its place in the atlas, so the quad left there by an earlier draw has to be
    // overwritten.
    writeToAtlas(V3F_C4B_T2F_Quad{});
  } else {
    m_transformToBatch = getNodeToParentTransform();
    // A child of another sprite adds the parent's finished transform: a parent moved by 100 and a
    // child by 10 end at 110. Directly under the batch node, its own transform is enough.
    if (parentSprite && getParent() != reinterpret_cast<Node*>(m_batchNode))
      m_transformToBatch = parentSprite->m_transformToBatch * m_transformToBatch;
    writeToAtlas(quadTransformedBy(m_transformToBatch));
  }
  // Runs for a hidden sprite as well, so that its child sprites see the flag and empty their own
  // quads.
  updateChildrenTransform();
}

bool Sprite::drawsThroughSpriteBatch() const { return typeid(*this) == typeid(Sprite); }

void Sprite::draw() {
  if (m_batchNode || !m_texture) return;
  GLProgram* program = getShaderProgram();
  if (!program) return;
  // Derived classes skip the queue unless they override the test. When the batcher does not take
  // the quad, it is drawn directly below.
  if (drawsThroughSpriteBatch() &&
      SpriteBatcher::add(program, m_texture->getName(), m_blend.src, m_blend.dst, m_quad,
                         MatrixStack::top(MatrixMode::ModelView)))
    return;
  // Quads queued earlier belong beneath this one, so they are drawn first.
  SpriteBatcher::flush();
  program->use();
  program->setUniformsForBuiltins();
  GLStateCache::blendFunc(m_blend.src, m_blend.dst);
  GLStateCache::bindTexture2D(m_texture->getName());
  GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosColorTex);
  setQuadVertexPointers(&m_quad.bl);
  // The strip turns the quad's four vertices, in the order they lie in memory, into two triangles.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  RenderStats::addDrawCalls();
}

}  // namespace engine
