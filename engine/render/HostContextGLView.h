#pragma once
// The GL view of a host that owns the surface and its context (Android's
// GLSurfaceView): the engine draws into the context the host made current,
// and the host presents each frame itself; the view never makes, switches,
// swaps or destroys a context of its own.
#include "engine/render/GLView.h"

namespace engine {

class HostContextGLView : public GLView {
 public:
  // True when the calling thread has a current GL context (the host's).
  static bool hasCurrentContext();
  // Autoreleased; nullptr (logged) without a current context or for an
  // unusable size.
  static HostContextGLView* create(float width, float height);

  // The host's context stays current; nothing to do.
  void makeCurrent() override {}
  // The host presents after the frame.
  void swapBuffers() override {}
  // Only forgets the host's context.
  void end() override;

 protected:
  // The host's surface already has the size the host reported.
  bool createSurface() override { return true; }
  bool isCurrent() const override;
};

}  // namespace engine
