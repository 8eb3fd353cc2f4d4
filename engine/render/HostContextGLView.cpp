/*
 * Adopts the EGL context already current on the calling thread and remembers its handle, which
 * later tells whether that same context is still current.
 */
#include "engine/render/HostContextGLView.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include "engine/base/Log.h"

namespace engine {

bool HostContextGLView::hasCurrentContext() { return eglGetCurrentContext() != EGL_NO_CONTEXT; }

HostContextGLView* HostContextGLView::create(float width, float height) {
  if (!hasCurrentContext()) {
    log("HostContextGLView: the host made no GL context current");
    return nullptr;
  }
  // Written as a negated test so that a NaN size, which fails both comparisons, is refused too.
  if (!(width >= 1.f && height >= 1.f)) {
    log("HostContextGLView: frame size %gx%g is not usable", width, height);
    return nullptr;
  }
  auto* view = new HostContextGLView();
  view->m_context = eglGetCurrentContext();
  view->m_frameSize = Size(width, height);
  logVerbose("HostContextGLView: the host's context, %s, %s, frame %gx%g", glGetString(GL_RENDERER),
             glGetString(GL_VERSION), width, height);
  forgetContextState();
  view->updateDesignResolution();
  view->autorelease();
  return view;
}

void HostContextGLView::end() { m_context = nullptr; }

// After end() the null handle would equal EGL_NO_CONTEXT on a thread without a context, hence the
// first test.
bool HostContextGLView::isCurrent() const { return m_context && eglGetCurrentContext() == m_context; }

}  // namespace engine
