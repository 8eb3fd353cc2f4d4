/*
 * Narrows the scissor box for a scope and puts the former state back at its end. The destructor
 * restores what the constructor saved, so clips must end in the reverse order of their start, as
 * nested scopes do. Without a valid GL context the constructor leaves m_active false and the
 * destructor does nothing.
 */
#include "src/ui/ScissorClip.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "engine/render/GLView.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/scene/Director.h"

ScissorClip::ScissorClip(const engine::Rect& clip) {
  engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
  if (!view || !view->isContextValid()) return;
  // Sprites queued so far belong outside this clip.
  engine::SpriteBatcher::flush();
  m_active = true;
  m_wasEnabled = view->isScissorEnabled();
  engine::Rect box = clip;
  if (m_wasEnabled) {
    m_previous = view->getScissorRect();
    const float x0 = std::max(box.getMinX(), m_previous.getMinX());
    const float y0 = std::max(box.getMinY(), m_previous.getMinY());
    const float x1 = std::min(box.getMaxX(), m_previous.getMaxX());
    const float y1 = std::min(box.getMaxY(), m_previous.getMaxY());
    // Rectangles that do not meet give an empty box instead of a negative size: 0..100 inside
    // 150..200 has x0 = 150 and x1 = 100, so the width is max(0, -50) = 0.
    box = engine::Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
  }
  glEnable(GL_SCISSOR_TEST);
  view->setScissorInPoints(box.origin.x, box.origin.y, box.size.width, box.size.height);
}

ScissorClip::~ScissorClip() {
  if (!m_active) return;
  // And the ones queued inside it, to it.
  engine::SpriteBatcher::flush();
  engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
  if (m_wasEnabled && view)
    view->setScissorInPoints(m_previous.origin.x, m_previous.origin.y, m_previous.size.width,
                             m_previous.size.height);
  else
    glDisable(GL_SCISSOR_TEST);
}
