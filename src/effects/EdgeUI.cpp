/*
 * Covers the letterbox bars with two textured quads laid out in frame pixels. setVertices compares
 * the frame with the viewport, picks side bars or top and bottom bars, and records the sizes it
 * used. draw compares those sizes with the view's current ones, rebuilds the quads when they
 * differ, then draws under its own projection and viewport and puts the director's back. The two
 * sprites serve only as texture sources here and are never drawn as nodes.
 */
#include "src/effects/EdgeUI.h"

#include <GLES2/gl2.h>

#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/GLView.h"
#include "engine/render/MatrixStack.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace {

// A quad from (x0, y0) to (x1, y1), white, z 0, with texture points per corner.
V3F_C4B_T2F_Quad barQuad(float x0, float y0, float x1, float y1, const Vec2 (&uv)[4]) {
  V3F_C4B_T2F_Quad q;
  V3F_C4B_T2F* corners[4] = {&q.bl, &q.br, &q.tl, &q.tr};
  const Vec2 at[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  for (int i = 0; i < 4; ++i) {
    corners[i]->x = at[i].x, corners[i]->y = at[i].y, corners[i]->z = 0.f;
    corners[i]->r = corners[i]->g = corners[i]->b = corners[i]->a = 255;
    corners[i]->u = uv[i].x, corners[i]->v = uv[i].y;
  }
  return q;
}

// Texture points in corner order bottom left, bottom right, top left, top right.
constexpr Vec2 kUpright[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// With u swapped, u = 1 lies on the viewport side of both side bars: the left bar ends with it and
// the right bar starts with it. The top and bottom pair does the same with v.
constexpr Vec2 kMirroredLeftRight[4] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
constexpr Vec2 kMirroredTopBottom[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};

}  // namespace

CEdgeUI* CEdgeUI::create() {
  auto* edge = new CEdgeUI();
  edge->init();
  edge->setVertices();
  edge->setShaderProgram(GLProgramCache::getInstance()->getProgram(GLProgramCache::kPositionTextureColor));
  edge->autorelease();
  return edge;
}

CEdgeUI::~CEdgeUI() {
  if (m_pSpriteA) m_pSpriteA->release();
  if (m_pSpriteB) m_pSpriteB->release();
}

// The new sprites are retained before the old ones are released, so passing a sprite that is
// already held cannot drop its last reference in between.
void CEdgeUI::SetSprites(Sprite* a, Sprite* b) {
  if (a) a->retain();
  if (b) b->retain();
  if (m_pSpriteA) m_pSpriteA->release();
  if (m_pSpriteB) m_pSpriteB->release();
  m_pSpriteA = a;
  m_pSpriteB = b;
}

void CEdgeUI::setVertices() {
  m_source = Source::None;
  // Cleared first, so that without a view, or with a viewport that fills the frame, no old bars
  // remain and Source::None makes draw return early.
  m_quads[0] = m_quads[1] = V3F_C4B_T2F_Quad{};
  GLView* view = Director::getInstance()->getOpenGLView();
  if (!view) return;
  const Size f = view->getFrameSize();
  // The viewport in the whole pixels that GL draws it in: the bars end
  // exactly where it starts.
  const Rect v = view->getViewPortRectInPixels();
  m_frameMadeFor = f;
  m_viewportMadeFor = v;
  // A 1000x600 frame with an 800x600 viewport starting at x = 100 gives bars 0..100 and 900..1000.
  // Width is tested first, so only one pair is made.
  if (f.width > v.size.width) {
    m_quads[0] = barQuad(0, 0, v.getMinX(), f.height, kUpright);
    m_quads[1] = barQuad(v.getMaxX(), 0, f.width, f.height, kMirroredLeftRight);
    m_source = Source::SpriteA;
  } else if (f.height > v.size.height) {
    m_quads[0] = barQuad(0, 0, f.width, v.getMinY(), kUpright);
    m_quads[1] = barQuad(0, v.getMaxY(), f.width, f.height, kMirroredTopBottom);
    m_source = Source::SpriteB;
  }
}

void CEdgeUI::draw() {
  Director* director = Director::getInstance();
  GLView* view = director->getOpenGLView();
  if (!view || !view->isContextValid()) return;
  // A frame or design resolution changed since: the bars follow.
  if (view->getFrameSize() != m_frameMadeFor || view->getViewPortRectInPixels() != m_viewportMadeFor)
    setVertices();
  Sprite* source = m_source == Source::SpriteA ? m_pSpriteA : m_source == Source::SpriteB ? m_pSpriteB : nullptr;
  GLProgram* program = getShaderProgram();
  // Every early return comes before the first state change, so none of them has anything to
  // restore.
  if (!source || !source->getTexture() || !program) return;

  const Size f = m_frameMadeFor;
  director->setAlphaBlending(false);
  MatrixStack::push(MatrixMode::Projection);
  MatrixStack::load(MatrixMode::Projection, MatrixStack::ortho(0, f.width, 0, f.height));
  MatrixStack::push(MatrixMode::ModelView);
  MatrixStack::loadIdentity(MatrixMode::ModelView);
  // The GL viewport has to span the whole frame, since the bars lie outside the director's one.
  // Together with the projection above, one unit is one frame pixel.
  glViewport(0, 0, GLsizei(f.width), GLsizei(f.height));

  GLStateCache::bindTexture2D(source->getTexture()->getName());
  GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosColorTex);
  program->use();
  program->setUniformsForBuiltins();
  // Each bar is its own strip of four vertices; the corner order bottom left, bottom right, top
  // left, top right forms its two triangles.
  for (const V3F_C4B_T2F_Quad& quad : m_quads) {
    setQuadVertexPointers(&quad.bl);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  RenderStats::addDrawCalls(2);

  // Undoes the changes above: both matrix pushes need their pops, and the nodes drawn next expect
  // the director's viewport.
  director->setViewport();
  MatrixStack::pop(MatrixMode::ModelView);
  MatrixStack::pop(MatrixMode::Projection);
  director->setAlphaBlending(true);
}
