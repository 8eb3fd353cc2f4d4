/*
 * Restricts the drawing of a layer and its children to an upright box on screen. visit puts
 * Node::visit between beforeDraw, which saves the GL scissor state and narrows it, and afterDraw,
 * which puts it back. The saved state sits in the members, so the two calls must stay paired.
 */
#include "src/effects/ClipView.h"

#include <algorithm>
#include <cmath>

#include "engine/render/GLView.h"
#include "engine/render/MatrixStack.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace {

// The bounding box of the rectangle (0, 0, w, h) under the transform.
Rect boundsUnder(const Mat4& t, const Size& size) {
  // All four corners are needed because a rotation can make any of them the extreme. A 100 by 50
  // rectangle turned 90 degrees counterclockwise gives x from -50 to 0 and y from 0 to 100.
  const Vec2 corners[4] = {t.transformPoint({0, 0}), t.transformPoint({size.width, 0}),
                           t.transformPoint({0, size.height}), t.transformPoint({size.width, size.height})};
  float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const Vec2& c : corners) {
    minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

ClipView* ClipView::create(const Size& size) {
  auto* view = new ClipView();
  if (!view->initWithViewSize(size)) {
    delete view;
    return nullptr;
  }
  view->autorelease();
  return view;
}

bool ClipView::initWithViewSize(const Size& size) {
  // A zero size is accepted; isfinite also turns away NaN.
  if (!(std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0.f && size.height >= 0.f))
    return false;
  if (!Layer::init()) return false;
  setContentSize(size);
  return true;
}

void ClipView::visit() {
  if (!isVisible()) return;
  beforeDraw();
  Node::visit();
  afterDraw();
}

void ClipView::beforeDraw() {
  if (!m_bClippingToBounds) return;
  GLView* view = Director::getInstance()->getOpenGLView();
  if (!view || !view->isContextValid()) return;
  m_scissorWasOn = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  glGetIntegerv(GL_SCISSOR_BOX, m_scissorBoxWas);

  // The model-view matrix is the parent's world transform here, so the
  // rectangle is the one that the view's content is drawn into, in points.
  const Rect r = boundsUnder(MatrixStack::top(MatrixMode::ModelView) * getNodeToParentTransform(), getContentSize());
  glEnable(GL_SCISSOR_TEST);
  view->setScissorInPoints(r.origin.x, r.origin.y, r.size.width, r.size.height);
  if (!m_scissorWasOn) return;
  // Inside another clipping view: only what both let through.
  GLint box[4];
  // Read back because the box was set in points, while the saved one is in GL's window units.
  glGetIntegerv(GL_SCISSOR_BOX, box);
  const GLint* was = m_scissorBoxWas;
  // Boxes (100, 50, 200, 100) and (150, 0, 100, 120) give left 150, bottom 50, right 250, top 120,
  // thus a scissor of (150, 50, 100, 70).
  const GLint left = std::max(box[0], was[0]), bottom = std::max(box[1], was[1]);
  const GLint right = std::min(box[0] + box[2], was[0] + was[2]);
  const GLint top = std::min(box[1] + box[3], was[1] + was[3]);
  // Boxes that do not meet would give a negative size, which GL rejects; zero clips everything.
  glScissor(left, bottom, std::max(0, right - left), std::max(0, top - bottom));
}

void ClipView::afterDraw() {
  if (!m_bClippingToBounds) return;
  GLView* view = Director::getInstance()->getOpenGLView();
  if (!view || !view->isContextValid()) return;
  // The box is restored even if the test was off, since beforeDraw overwrote it.
  glScissor(m_scissorBoxWas[0], m_scissorBoxWas[1], m_scissorBoxWas[2], m_scissorBoxWas[3]);
  if (!m_scissorWasOn) glDisable(GL_SCISSOR_TEST);
}
