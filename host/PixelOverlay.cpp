/*
 * Replaces the viewport, projection and model-view matrix for one visit of a node tree, then
 * restores both matrices and the scissor test, but not the viewport.
 */
#include "host/PixelOverlay.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "engine/render/GLView.h"
#include "engine/render/MatrixStack.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/scene/Node.h"

void drawInFramePixels(engine::GLView* view, engine::Node* root) {
  const engine::Size frame = view->getFrameSize();
  glViewport(0, 0, static_cast<GLsizei>(std::lround(frame.width)), static_cast<GLsizei>(std::lround(frame.height)));
  const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  // A scissor box still in force would clip the overlay; only the test is switched, so the box
  // keeps its values.
  if (scissor) glDisable(GL_SCISSOR_TEST);
  using engine::MatrixMode;
  namespace ms = engine::MatrixStack;
  ms::push(MatrixMode::Projection);
  // One unit is one pixel: a 1280 by 720 frame spans x 0 to 1280 and y 0 to 720.
  ms::load(MatrixMode::Projection, ms::ortho(0.f, frame.width, 0.f, frame.height));
  ms::push(MatrixMode::ModelView);
  ms::loadIdentity(MatrixMode::ModelView);
  root->visit();
  // Labels may be queued for batching: drawn before the frame is shown.
  engine::SpriteBatcher::flush();
  ms::pop(MatrixMode::ModelView);
  ms::pop(MatrixMode::Projection);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}
