#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/HostContextGLView.h"

// The view of a host that owns the GL surface: the engine draws into the
// host's current context, and neither making, presenting nor ending the view
// touches the host's context or surface. The "host" here is a pbuffer
// context of the test's own, as a GLSurfaceView's would be on a device.
namespace {

class HostContextViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Mesa's surfaceless platform, as the headless view uses.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    ASSERT_NE(getPlatformDisplay, nullptr);
    m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    ASSERT_TRUE(eglInitialize(m_display, nullptr, nullptr));
    ASSERT_TRUE(eglBindAPI(EGL_OPENGL_ES_API));
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    ASSERT_TRUE(eglChooseConfig(m_display, config_attributes, &config, 1, &count) && count == 1);
    const EGLint size[] = {EGL_WIDTH, 64, EGL_HEIGHT, 32, EGL_NONE};
    m_surface = eglCreatePbufferSurface(m_display, config, size);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, version);
    ASSERT_NE(m_surface, EGL_NO_SURFACE);
    ASSERT_NE(m_context, EGL_NO_CONTEXT);
    ASSERT_TRUE(eglMakeCurrent(m_display, m_surface, m_surface, m_context));
  }

  void TearDown() override {
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_display, m_context);
    eglDestroySurface(m_display, m_surface);
  }

  static unsigned pixel(int x, int y) {
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[0] << 16 | p[1] << 8 | p[2];
  }

  bool hostStillCurrent() const {
    return eglGetCurrentContext() == m_context && eglGetCurrentSurface(EGL_DRAW) == m_surface;
  }

  EGLDisplay m_display = EGL_NO_DISPLAY;
  EGLSurface m_surface = EGL_NO_SURFACE;
  EGLContext m_context = EGL_NO_CONTEXT;
};

TEST_F(HostContextViewTest, DrawsIntoTheHostsContextAndLeavesItToTheHost) {
  engine::HostContextGLView* view = engine::HostContextGLView::create(64, 32);
  ASSERT_NE(view, nullptr);
  view->retain();
  engine::AutoreleasePool::getInstance()->clear();
  EXPECT_TRUE(view->isContextValid());
  EXPECT_TRUE(hostStillCurrent());

  // A design of twice the width shown whole: the viewport is the top or bottom
  // half of the host's surface, set in the host's context.
  view->setDesignResolutionSize(128, 32, engine::ResolutionPolicy::SHOW_ALL);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 64);
  EXPECT_EQ(viewport[3], 16);

  view->clear(engine::Color4F(1.f, 0.f, 0.f, 1.f));
  view->makeCurrent();
  view->swapBuffers();
  EXPECT_TRUE(hostStillCurrent());
  EXPECT_EQ(pixel(10, 10), 0xff0000u) << "the frame is not in the host's surface";

  view->end();
  EXPECT_FALSE(view->isContextValid());
  view->release();
  // The host's context and surface outlive the view and still draw.
  ASSERT_TRUE(hostStillCurrent());
  glClearColor(0.f, 0.f, 1.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(pixel(10, 10), 0x0000ffu);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(HostContextViewTest, NeedsACurrentContextAndAUsableSize) {
  EXPECT_EQ(engine::HostContextGLView::create(0, 32), nullptr);
  eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  EXPECT_FALSE(engine::HostContextGLView::hasCurrentContext());
  EXPECT_EQ(engine::HostContextGLView::create(64, 32), nullptr);
}

}  // namespace
