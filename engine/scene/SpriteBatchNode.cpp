/*
 * Draws a subtree of sprites that share one texture with a single atlas draw. A visit applies this
 * node's transform, then the draw numbers the sprites depth first, sizes the atlas to that count
 * and has the children write their quads at their indices before GL state is set. Sprites point
 * back to the batch without owning it, so that pointer is set on joining and cleared on removal or
 * when the batch dies.
 */
#include "engine/scene/SpriteBatchNode.h"

#include "engine/base/Log.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/MatrixStack.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine {

SpriteBatchNode* SpriteBatchNode::create(const std::string& filename, size_t capacity) {
  Texture2D* texture = TextureCache::getInstance()->addImage(filename);
  if (!texture) {
    log("SpriteBatchNode: no picture \"%s\"", filename.c_str());
    return nullptr;
  }
  return createWithTexture(texture, capacity);
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, size_t capacity) {
  if (!texture) return nullptr;
  auto* batch = new SpriteBatchNode();
  batch->initWithTexture(texture, capacity);
  batch->autorelease();
  return batch;
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, size_t capacity) {
  m_atlas = TextureAtlas::createWithTexture(texture, capacity);
  m_atlas->retain();
  setShaderProgram(GLProgramCache::getInstance()->getProgram(GLProgramCache::kPositionTextureColor));
  return true;
}

// Children may be retained elsewhere and outlive the batch, so their back pointers are cleared
// first.
SpriteBatchNode::~SpriteBatchNode() {
  for (Node* child : getChildren())
    if (auto* s = dynamic_cast<Sprite*>(child)) s->setBatchNode(nullptr);
  if (m_atlas) m_atlas->release();
}

Texture2D* SpriteBatchNode::getTexture() const { return m_atlas->getTexture(); }

void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag) {
  auto* sprite = dynamic_cast<Sprite*>(child);
  // Textures are compared by pointer: the same picture held in a second Texture2D is refused.
  if (!sprite || sprite->getTexture() != getTexture()) {
    log("SpriteBatchNode::addChild: only sprites of the batch's texture; ignored");
    return;
  }
  if (sprite->getParent()) {
    log("SpriteBatchNode::addChild: child already has a parent; ignored");
    return;
  }
  Node::addChild(child, localZOrder, tag);
  sprite->setBatchNode(this);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
  auto* sprite = dynamic_cast<Sprite*>(child);
  // Cleared before the base call, which may drop the last reference to the child.
  if (sprite && sprite->getParent() == this) sprite->setBatchNode(nullptr);
  Node::removeChild(child, cleanup);
}

void SpriteBatchNode::assignIndices(Node* node, size_t* next) {
  for (Node* child : node->getChildren()) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) continue;
    // Children A and B, with C under A, get A 0, C 1, B 2, and the count ends at 3.
    sprite->setAtlasIndex((*next)++);
    assignIndices(sprite, next);
  }
}

void SpriteBatchNode::updateAtlas() {
  size_t count = 0;
  assignIndices(this, &count);
  // The atlas needs its new size before updateTransform writes to the indices given above.
  m_atlas->resizeQuads(count);
  for (Node* child : getChildren())
    if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->updateTransform();
}

void SpriteBatchNode::visit() {
  if (!isVisible()) return;
  // The children are drawn from the atlas, not visited.
  MatrixStack::push(MatrixMode::ModelView);
  MatrixStack::multiply(MatrixMode::ModelView, getNodeToParentTransform());
  draw();
  MatrixStack::pop(MatrixMode::ModelView);
}

void SpriteBatchNode::draw() {
  updateAtlas();
  GLProgram* program = getShaderProgram();
  if (!program || m_atlas->getTotalQuads() == 0) return;
  program->use();
  program->setUniformsForBuiltins();
  GLStateCache::blendFunc(m_blend.src, m_blend.dst);
  m_atlas->drawQuads();
}

}  // namespace engine
