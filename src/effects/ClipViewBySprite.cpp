#include "src/effects/ClipViewBySprite.h"

#include <GLES2/gl2.h>

#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/MatrixStack.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace engine;

ClipViewBySprite* ClipViewBySprite::create() {
  auto* sprite = new ClipViewBySprite();
  if (!sprite->init()) {
    delete sprite;
    return nullptr;
  }
  sprite->autorelease();
  return sprite;
}

ClipViewBySprite::~ClipViewBySprite() {
  if (m_pMaskTexture) m_pMaskTexture->release();
}

bool ClipViewBySprite::InitMaskFromeFile(const std::string& file) {
  if (m_pMaskTexture) {
    m_pMaskTexture->release();
    m_pMaskTexture = nullptr;
  }
  m_pMaskTexture = TextureCache::getInstance()->addImage(file);
  if (!m_pMaskTexture) {
    log("ClipViewBySprite: no mask picture \"%s\"", file.c_str());
    return false;
  }
  m_pMaskTexture->retain();
  return true;
}

void ClipViewBySprite::visit() {
  if (!isVisible()) return;
  MatrixStack::push(MatrixMode::ModelView);
  // The visit starts from the parent's world matrix; undoing the parent's own
  // transform leaves the grandparent's, where the mask stays put.
  bool placed = true;
  if (Node* parent = getParent()) {
    Mat4 undo;
    placed = parent->getNodeToParentTransform().inverse(&undo);
    if (placed) MatrixStack::multiply(MatrixMode::ModelView, undo);
  }
  MatrixStack::multiply(MatrixMode::ModelView, Mat4::translation(m_maskOffset.x, m_maskOffset.y));
  // A parent scaled to nothing shows nothing of the sprite either.
  if (placed) _DrawMask();
  MatrixStack::pop(MatrixMode::ModelView);
  Sprite::visit();
}

bool ClipViewBySprite::_PreDraw(bool textured) {
  GLProgram* program = textured ? getShaderProgram()
                                : GLProgramCache::getInstance()->getProgram(GLProgramCache::kPositionColor);
  if (!program) return false;
  program->use();
  program->setUniformsForBuiltins();
  setQuadVertexPointers(&getQuad().bl);
  return true;
}

void ClipViewBySprite::_DrawMask() {
  GLProgram* program = getShaderProgram();
  if (!m_pMaskTexture || !program) return;
  // A sprite without a picture has no texture coordinates of its own: the
  // mask's whole picture spans its quad then.
  V3F_C4B_T2F_Quad quad = getQuad();
  if (!getTexture()) {
    quad.bl.u = 0, quad.bl.v = 1;
    quad.br.u = 1, quad.br.v = 1;
    quad.tl.u = 0, quad.tl.v = 0;
    quad.tr.u = 1, quad.tr.v = 0;
  }
  program->use();
  program->setUniformsForBuiltins();
  // Only the frame buffer's alpha is written: it becomes the mask's.
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_ZERO, GL_ONE, GL_ONE, GL_ZERO);
  GLStateCache::bindTexture2D(m_pMaskTexture->getName());
  GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosColorTex);
  setQuadVertexPointers(&quad.bl);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  RenderStats::addDrawCalls();
  // The children drawn next go through the cache's blend function.
  GLStateCache::blendResetToCache();
}

void ClipViewBySprite::draw() {
  if (getBatchNode() || !getShaderProgram()) return;
  const bool textured = getTexture() != nullptr;
  if (!_PreDraw(textured)) return;
  glEnable(GL_BLEND);
  // Colour unchanged; alpha becomes the sprite's alpha where the mask is clear.
  glBlendFuncSeparate(GL_ZERO, GL_ONE, GL_ONE_MINUS_DST_ALPHA, GL_ZERO);
  if (textured) {
    GLStateCache::bindTexture2D(getTexture()->getName());
    GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosColorTex);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    RenderStats::addDrawCalls();
  } else {
    GLStateCache::bindTexture2D(0);
    GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosition | GLStateCache::kVertexAttribFlagColor);
  }
  glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  RenderStats::addDrawCalls();
  GLStateCache::blendResetToCache();
}
