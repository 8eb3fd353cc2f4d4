#pragma once
// OpenGL ES 2.0 on an offscreen EGL surface of the frame size (Mesa software,
// no display); design resolution policies, point/pixel conversion, capture.
// A window view (WindowGLView) derives from it and replaces only the surface.
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

enum class ResolutionPolicy { EXACT_FIT, NO_BORDER, SHOW_ALL, UNKNOWN };

class GLView : public Ref {
 public:
  // Autoreleased; nullptr (logged) when EGL or GL cannot be brought up.
  static GLView* createHeadless(float width, float height);
  ~GLView() override;

  // The view that the host's surface belongs to, made before the application
  // exists and attached to the director at start-up. Retained while shared.
  static GLView* getSharedView();
  static void setSharedView(GLView* view);

  // The surface follows; the design resolution is applied again.
  void setFrameSize(float width, float height);
  Size getFrameSize() const { return m_frameSize; }

  // Ignored (logged) for a non-positive size or UNKNOWN. Until one is set the
  // design size is (0, 0), the scale 1 and the viewport the whole frame.
  void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
  Size getDesignResolutionSize() const { return m_designSize; }
  ResolutionPolicy getResolutionPolicy() const { return m_policy; }

  Rect getViewPortRect() const { return m_viewport; }
  // The viewport as GL is given it: whole pixels from the frame's bottom left.
  Rect getViewPortRectInPixels() const;
  float getScaleX() const { return m_scaleX; }
  float getScaleY() const { return m_scaleY; }
  Size getVisibleSize() const;
  Vec2 getVisibleOrigin() const;

  // Device pixels (origin top left, as touches arrive) to points (origin
  // bottom left, design coordinates).
  Vec2 convertDevicePixelsToPoints(float px, float py) const;

  // Points to pixels through the scale and the viewport.
  void setViewPortInPoints(float x, float y, float w, float h);
  void setScissorInPoints(float x, float y, float w, float h);
  bool isScissorEnabled() const;
  // GL's scissor box, in points.
  Rect getScissorRect() const;

  virtual void makeCurrent();
  void clear(const Color4F& color);
  virtual void swapBuffers();
  // Writes the frame as drawn so far (top row first) as a PNG; false on any
  // failure, leaving an existing file at path untouched.
  bool saveFrameToPNG(const std::string& path, bool withAlpha = true) const;

  // Destroys the context and the surface; the view stays, inert.
  virtual void end();
  bool isContextValid() const { return m_context != nullptr; }

 protected:
  GLView() = default;
  // Makes the drawing surface match m_frameSize; false leaves the old one.
  virtual bool createSurface();
  virtual bool isCurrent() const;
  void updateDesignResolution();
  // Drops the GL state and programs cached for an earlier context.
  static void forgetContextState();
  // Whether the current context draws into a frame of that many pixels (GL's
  // viewport and renderbuffer bounds): a larger one fails inside the driver,
  // at best. Logs the limit when not.
  static bool fitsCurrentContext(int width, int height);

  // The context of whichever surface kind; null once ended.
  void* m_context = nullptr;
  Size m_frameSize;

 private:
  bool initHeadless(float width, float height);
  void applyViewport();
  // fitsCurrentContext in this view's context; false when it cannot be asked.
  bool fitsDriver(int width, int height) const;

  void* m_display = nullptr;
  void* m_config = nullptr;
  void* m_surface = nullptr;

  Size m_designSize;
  ResolutionPolicy m_policy = ResolutionPolicy::UNKNOWN;
  float m_scaleX = 1.f;
  float m_scaleY = 1.f;
  Rect m_viewport;
};

}  // namespace engine
