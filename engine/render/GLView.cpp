/*
 * Brings up an offscreen EGL surface with an OpenGL ES 2.0 context and maps design points to its
 * pixels. The process shares one display; each view owns its context and surface, made in the
 * order display, config, context, surface, and given up in end(). A change of frame size or design
 * resolution passes through updateDesignResolution, which derives the scale and viewport that the
 * conversions, visible area, scissor and viewport calls read. Drawing, clearing and capture act on
 * whatever context is current, so makeCurrent has to come first when several views exist.
 */
#include "engine/render/GLView.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Image.h"
#include "engine/render/GlyphCache.h"
#include "engine/render/SpriteBatcher.h"

namespace engine {

namespace {

// One EGL display for the process. It is never terminated: bringing Mesa up
// again costs more than keeping it, and unloading its driver leaves its
// allocations to leak checkers unexplained.
EGLDisplay g_display = EGL_NO_DISPLAY;

// Matches whole words in a space-separated list: a hit counts only with a space or an end of the
// list on both sides, so a name that is merely the prefix of a longer extension is passed over and
// the search goes on behind it. A null list, as a failed query gives, holds nothing.
bool hasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    const bool startOk = p == list || p[-1] == ' ';
    const bool endOk = p[n] == ' ' || p[n] == '\0';
    if (startOk && endOk) return true;
  }
  return false;
}

// Turns a failed start into EGL_NO_DISPLAY, so openDisplay can go on to its next candidate with a
// single test.
EGLDisplay initialize(EGLDisplay display, const char* platform) {
  if (display == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    log("GLView: eglInitialize on the %s platform failed (0x%x)", platform, eglGetError());
    return EGL_NO_DISPLAY;
  }
  logVerbose("GLView: EGL %d.%d on the %s platform (%s)", major, minor, platform,
      eglQueryString(display, EGL_VENDOR));
  return display;
}

// Surfaceless first (needs nothing but Mesa), then a device, preferring
// Mesa's software device.
EGLDisplay openDisplay() {
  // Headless runs must give the same pixels on every machine, GPU or not.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

  // Asked without a display, EGL lists its client extensions, the ones that say which platforms
  // can be opened; an EGL without that feature returns null.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // Extension functions are reached by address at run time, and a missing one must be caught
  // before it is called.
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!clientExtensions || !getPlatformDisplay) {
    log("GLView: EGL has no platform display support");
    return EGL_NO_DISPLAY;
  }
  if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay d = initialize(
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr),
        "surfaceless");
    if (d != EGL_NO_DISPLAY) return d;
  }
  if (hasExtension(clientExtensions, "EGL_EXT_platform_device")) {
    auto queryDevices =
        reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto queryDeviceString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
        eglGetProcAddress("eglQueryDeviceStringEXT"));
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    if (queryDevices && queryDeviceString && queryDevices(16, devices, &count) && count > 0) {
      // Software devices move to the front and the order is otherwise kept: GPU A, software, GPU B
      // becomes software, GPU A, GPU B. The loop below then takes the first device that starts, so
      // a GPU is used only when no software device works.
      std::stable_partition(devices, devices + count, [&](EGLDeviceEXT dev) {
        return hasExtension(queryDeviceString(dev, EGL_EXTENSIONS), "EGL_MESA_device_software");
      });
      for (EGLint i = 0; i < count; ++i) {
        EGLDisplay d = initialize(getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr),
                                  "device");
        if (d != EGL_NO_DISPLAY) return d;
      }
    }
  }
  log("GLView: no headless EGL platform works here");
  return EGL_NO_DISPLAY;
}

// Only a success is remembered: after a failure the next view tries every platform again.
EGLDisplay sharedDisplay() {
  if (g_display == EGL_NO_DISPLAY) g_display = openDisplay();
  return g_display;
}

// A size past what an int holds stays past every driver's limit instead of
// wrapping round to a small one.
int toPixels(float v) {
  // As a float the largest int becomes 2147483648, one more than an int holds, so the test with >=
  // catches each value that the cast could not take. Others go to the nearest whole number, halves
  // away from zero: 91.875 gives 92.
  return v >= static_cast<float>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                   : static_cast<int>(std::lround(v));
}

}  // namespace

GLView* GLView::createHeadless(float width, float height) {
  GLView* view = new GLView();
  if (!view->initHeadless(width, height)) {
    // Nothing else holds the view yet, so it is deleted directly instead of going through its
    // reference count.
    delete view;
    return nullptr;
  }
  view->autorelease();
  return view;
}

// Virtual calls in a destructor stop at this class, so a derived view's own end() is not reached
// from here.
GLView::~GLView() { end(); }

namespace {
GLView* s_sharedView = nullptr;
}

GLView* GLView::getSharedView() { return s_sharedView; }

void GLView::setSharedView(GLView* view) {
  // Retaining before releasing keeps the view alive when it is set again while the shared pointer
  // is its only owner. A null view just clears the pointer.
  if (view) view->retain();
  if (s_sharedView) s_sharedView->release();
  s_sharedView = view;
}

bool GLView::initHeadless(float width, float height) {
  // Written as a negated test so that NaN, for which every comparison is false, is refused as
  // well.
  if (!(width >= 1.f && height >= 1.f)) {
    log("GLView: frame size %gx%g is not usable", width, height);
    return false;
  }
  EGLDisplay display = sharedDisplay();
  if (display == EGL_NO_DISPLAY) return false;
  // Stored before anything else is made, because end() does nothing without a display and the
  // failure paths below rely on it to release what exists so far.
  m_display = display;

  // eglCreateContext makes a context for whichever API is bound on this thread, so this has to
  // come before it.
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    log("GLView: eglBindAPI(OpenGL ES) failed (0x%x)", eglGetError());
    end();
    return false;
  }
  // Depth and stencil when offered (clipping uses the stencil), else any.
  const EGLint full[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                         EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                         EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
  const EGLint basic[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                          EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                          EGL_ALPHA_SIZE, 8, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig also succeeds when nothing matches and then sets the count to 0, so both the
  // result and the count are tested.
  if (!eglChooseConfig(display, full, &config, 1, &count) || count < 1) {
    if (!eglChooseConfig(display, basic, &config, 1, &count) || count < 1) {
      log("GLView: no RGBA8 pbuffer config for OpenGL ES 2.0 (0x%x)", eglGetError());
      end();
      return false;
    }
  }
  m_config = config;

  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) {
    log("GLView: eglCreateContext failed (0x%x)", eglGetError());
    end();
    return false;
  }
  m_context = context;

  // createSurface reads the frame size, the config and the context from the members, so all three
  // are set by now.
  m_frameSize = Size(width, height);
  if (!createSurface()) {
    end();
    return false;
  }
  logVerbose("GLView: %s, %s, frame %dx%d", glGetString(GL_RENDERER), glGetString(GL_VERSION),
      toPixels(width), toPixels(height));
  // Names cached for an earlier context mean nothing in this one, and a number that happened to
  // match would make the cache skip a needed call. It runs before the first drawing in the new
  // context.
  forgetContextState();
  updateDesignResolution();
  // A new surface holds nothing defined. Cleared and flushed now, the
  // driver's threads set themselves up for drawing while the game starts
  // rather than in its first frame.
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glFlush();
  return true;
}

bool GLView::createSurface() {
  const EGLint attributes[] = {EGL_WIDTH, std::max(1, toPixels(m_frameSize.width)), EGL_HEIGHT,
                               std::max(1, toPixels(m_frameSize.height)), EGL_NONE};
  // A frame beyond what the driver draws into fails inside the driver, at
  // best: it is refused before any surface of its size exists, and the
  // surface before it (if any) stays.
  if (!fitsDriver(attributes[1], attributes[3])) return false;
  // The new surface is made and becomes current before the old one is given up, so a failure at
  // either step leaves m_surface as it was and setFrameSize can go back to the previous size.
  EGLSurface surface = eglCreatePbufferSurface(m_display, m_config, attributes);
  if (surface == EGL_NO_SURFACE) {
    log("GLView: eglCreatePbufferSurface %dx%d failed (0x%x)", attributes[1], attributes[3],
        eglGetError());
    return false;
  }
  if (!eglMakeCurrent(m_display, surface, surface, m_context)) {
    log("GLView: eglMakeCurrent failed (0x%x)", eglGetError());
    eglDestroySurface(m_display, surface);
    return false;
  }
  if (m_surface) eglDestroySurface(m_display, m_surface);
  m_surface = surface;
  return true;
}

bool GLView::fitsCurrentContext(int width, int height) {
  // EGL's own pbuffer bounds are not asked: Mesa states 4096 there and draws
  // far larger frames well.
  GLint viewport[2] = {0, 0};
  GLint renderbuffer = 0;
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  // A frame must fit both bounds on each axis: with a viewport limit of 16384x16384 and a
  // renderbuffer limit of 8192, the largest frame is 8192x8192.
  const int maxWidth = std::min(viewport[0], renderbuffer);
  const int maxHeight = std::min(viewport[1], renderbuffer);
  if (width <= maxWidth && height <= maxHeight) return true;
  log("GLView: a frame of %dx%d pixels is beyond the driver's limit of %dx%d", width, height, maxWidth, maxHeight);
  return false;
}

bool GLView::fitsDriver(int width, int height) const {
  // GL answers in a current context only: before the first surface, a
  // surface of one pixel stands in.
  EGLSurface probe = EGL_NO_SURFACE;
  if (m_surface) {
    // This leaves the view's context current, even when the size is then refused.
    if (!eglMakeCurrent(m_display, m_surface, m_surface, m_context)) {
      log("GLView: the driver's limits cannot be asked (0x%x)", eglGetError());
      return false;
    }
  } else {
    const EGLint onePixel[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    probe = eglCreatePbufferSurface(m_display, m_config, onePixel);
    if (probe == EGL_NO_SURFACE || !eglMakeCurrent(m_display, probe, probe, m_context)) {
      if (probe != EGL_NO_SURFACE) eglDestroySurface(m_display, probe);
      log("GLView: the driver's limits cannot be asked (0x%x)", eglGetError());
      return false;
    }
  }
  const bool fits = fitsCurrentContext(width, height);
  if (probe != EGL_NO_SURFACE) {
    // A surface that is still current is not freed until it is released, so the probe is unbound
    // before it is destroyed. No context is current afterwards; createSurface binds the real
    // surface next.
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(m_display, probe);
  }
  return fits;
}

void GLView::setFrameSize(float width, float height) {
  if (!(width >= 1.f && height >= 1.f)) {
    log("GLView::setFrameSize %gx%g is not usable; ignored", width, height);
    return;
  }
  const Size previous = m_frameSize;
  m_frameSize = Size(width, height);
  // Without a context there is no surface to remake: the size is only recorded and the scale
  // worked out from it.
  if (m_context && !createSurface()) {
    m_frameSize = previous;  // the old surface still stands
    return;
  }
  updateDesignResolution();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
  // Both sides must be above zero because updateDesignResolution divides by them. A refused call
  // changes nothing, so the earlier resolution stays in force.
  if (!(width > 0.f && height > 0.f) || policy == ResolutionPolicy::UNKNOWN) {
    log("GLView::setDesignResolutionSize %gx%g with policy %d ignored", width, height,
        static_cast<int>(policy));
    return;
  }
  m_designSize = Size(width, height);
  m_policy = policy;
  updateDesignResolution();
}

// Derives scale and viewport from the frame, the design size and the policy. For a 480x320 design
// in a 960x540 frame the axis scales are 2 and 1.6875. EXACT_FIT keeps both and fills the frame;
// SHOW_ALL takes 1.6875 for both, giving an 810x540 viewport at (75, 0); NO_BORDER takes 2, giving
// 960x640 at (0, -50), which overhangs the frame at the top and bottom.
void GLView::updateDesignResolution() {
  const float fw = m_frameSize.width, fh = m_frameSize.height;
  if (m_policy == ResolutionPolicy::UNKNOWN) {
    m_scaleX = m_scaleY = 1.f;
    m_viewport = Rect(0, 0, fw, fh);
  } else {
    const float dw = m_designSize.width, dh = m_designSize.height;
    m_scaleX = fw / dw;
    m_scaleY = fh / dh;
    if (m_policy == ResolutionPolicy::SHOW_ALL) m_scaleX = m_scaleY = std::min(m_scaleX, m_scaleY);
    if (m_policy == ResolutionPolicy::NO_BORDER) m_scaleX = m_scaleY = std::max(m_scaleX, m_scaleY);
    const float vw = dw * m_scaleX, vh = dh * m_scaleY;
    m_viewport = Rect((fw - vw) / 2.f, (fh - vh) / 2.f, vw, vh);
  }
  applyViewport();
}

Rect GLView::getViewPortRectInPixels() const {
  return Rect(float(toPixels(m_viewport.origin.x)), float(toPixels(m_viewport.origin.y)),
              float(toPixels(m_viewport.size.width)), float(toPixels(m_viewport.size.height)));
}

void GLView::applyViewport() {
  // The numbers are kept even without a context; only the GL call is left out.
  if (!m_context) return;
  const Rect r = getViewPortRectInPixels();
  glViewport(int(r.origin.x), int(r.origin.y), int(r.size.width), int(r.size.height));
}

// The part of the design that lands inside the frame, in points. Only NO_BORDER cuts some off: a
// 480x320 design in a 960x540 frame at scale 2 shows 480x270.
Size GLView::getVisibleSize() const {
  if (m_policy == ResolutionPolicy::UNKNOWN) return m_frameSize;
  if (m_policy == ResolutionPolicy::NO_BORDER)
    return Size(m_frameSize.width / m_scaleX, m_frameSize.height / m_scaleY);
  return m_designSize;
}

// The cut is the same on both sides, so the visible part starts at half the difference: 320 design
// points with 270 visible give y = 25. EXACT_FIT and SHOW_ALL show the whole design and give (0,
// 0).
Vec2 GLView::getVisibleOrigin() const {
  if (m_policy == ResolutionPolicy::UNKNOWN) return Vec2();
  const Size visible = getVisibleSize();
  return Vec2((m_designSize.width - visible.width) / 2.f,
              (m_designSize.height - visible.height) / 2.f);
}

// The y axis is flipped first, then the viewport's offset and the scale are undone. In a 540 pixel
// high frame with scale 2 and viewport y -50, a touch at the top edge gives (540 - 0 + 50) / 2 =
// 295 points, the visible origin 25 plus the visible height 270.
Vec2 GLView::convertDevicePixelsToPoints(float px, float py) const {
  return Vec2((px - m_viewport.origin.x) / m_scaleX,
              (m_frameSize.height - py - m_viewport.origin.y) / m_scaleY);
}

// Position and size are rounded separately: at scale 1.6875 and viewport x 75, point 10 lands on
// 91.875 and so on pixel 92. The viewport kept in m_viewport does not change, and the next
// updateDesignResolution puts it back in GL.
void GLView::setViewPortInPoints(float x, float y, float w, float h) {
  if (!m_context) return;
  glViewport(toPixels(x * m_scaleX + m_viewport.origin.x),
             toPixels(y * m_scaleY + m_viewport.origin.y), toPixels(w * m_scaleX),
             toPixels(h * m_scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
  if (!m_context) return;
  // Quads queued before the change belong to the old clip.
  SpriteBatcher::flush();
  glScissor(toPixels(x * m_scaleX + m_viewport.origin.x),
            toPixels(y * m_scaleY + m_viewport.origin.y), toPixels(w * m_scaleX),
            toPixels(h * m_scaleY));
}

bool GLView::isScissorEnabled() const {
  return m_context && glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

// Undoes the mapping of setScissorInPoints, but from whole pixels, so a value may come back
// slightly off: x = 10 stored as pixel 92 reads as about 10.07 at scale 1.6875 and viewport x 75.
Rect GLView::getScissorRect() const {
  if (!m_context) return Rect();
  GLint box[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  return Rect((box[0] - m_viewport.origin.x) / m_scaleX, (box[1] - m_viewport.origin.y) / m_scaleY,
              box[2] / m_scaleX, box[3] / m_scaleY);
}

// Cached GL state and programs belong to the context they were made in.
void GLView::forgetContextState() {
  // Atlases and programs are dropped entirely and built again when next asked for, so pointers to
  // them must not be kept across this call.
  GLStateCache::invalidateStateCache();
  SpriteBatcher::contextLost();
  GlyphCache::contextLost();
  GLProgramCache::destroyInstance();
}

bool GLView::isCurrent() const { return m_context && eglGetCurrentContext() == m_context; }

void GLView::makeCurrent() {
  if (!m_context || eglGetCurrentContext() == m_context) return;
  if (!eglMakeCurrent(m_display, m_surface, m_surface, m_context))
    log("GLView: eglMakeCurrent failed (0x%x)", eglGetError());
}

void GLView::clear(const Color4F& color) {
  if (!m_context) return;
  // The whole frame, whatever clipping a previous frame left on.
  const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  // glClear writes only inside the scissor box while the test is on. The test is put back
  // afterwards, and the box itself is never changed.
  if (scissor) glDisable(GL_SCISSOR_TEST);
  glClearColor(color.r, color.g, color.b, color.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

void GLView::swapBuffers() {
  if (!m_context) return;
  // A failed swap is only logged, and the glFinish below still runs.
  if (!eglSwapBuffers(m_display, m_surface)) log("GLView: eglSwapBuffers failed (0x%x)", eglGetError());
  // A swap of an offscreen surface presents nothing and so ends no frame:
  // without this the driver keeps queueing every frame's commands and the
  // process grows frame by frame. Finishing, as a device's swap throttles,
  // keeps memory flat.
  glFinish();
}

bool GLView::saveFrameToPNG(const std::string& path, bool withAlpha) const {
  if (!m_context) {
    log("GLView::saveFrameToPNG: no GL context");
    return false;
  }
  // Reading and flushing work on the current context, so with another view's context current the
  // wrong picture would be saved.
  if (!isCurrent()) {
    log("GLView::saveFrameToPNG: the view's context is not current");
    return false;
  }
  // Quads still queued in the batcher are not in the surface yet and would be missing from the
  // picture.
  SpriteBatcher::flush();
  const int width = std::max(1, toPixels(m_frameSize.width));
  const int height = std::max(1, toPixels(m_frameSize.height));
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<unsigned char> pixels(stride * static_cast<size_t>(height));
  // Rows are packed without padding, matching the stride of width * 4 bytes that the buffer is
  // sized for.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  if (GLenum error = glGetError(); error != GL_NO_ERROR) {
    log("GLView::saveFrameToPNG: glReadPixels failed (0x%x)", error);
    return false;
  }
  // GL's first row is the bottom one.
  return Image::writePNG(path, pixels.data(), width, height, withAlpha, true);
}

void GLView::end() {
  if (!m_display) return;
  // Only this view's context is unbound; another view that is current stays so. Unbinding comes
  // first because EGL puts off destroying a context or surface that is in use.
  if (m_context && eglGetCurrentContext() == m_context)
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (m_surface) eglDestroySurface(m_display, m_surface);
  if (m_context) eglDestroyContext(m_display, m_context);
  // With the members null a second end() returns at once, and the drawing methods that test
  // m_context do nothing. The shared display itself stays open for later views.
  m_surface = nullptr;
  m_context = nullptr;
  m_config = nullptr;
  m_display = nullptr;
}

}  // namespace engine
