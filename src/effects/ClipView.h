#pragma once
// A layer that clips itself and its children to its rectangle on screen with
// the GL scissor test. A view inside another clips to the intersection of
// both, and each view gives back the scissor state that it found.
#include <GLES2/gl2.h>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"

class ClipView : public engine::Layer {
 public:
  // nullptr for a size that is negative or not finite. Autoreleased.
  static ClipView* create(const engine::Size& size);
  bool initWithViewSize(const engine::Size& size);

  void visit() override;
  void beforeDraw();
  void afterDraw();

 protected:
  ClipView() = default;

 private:
  bool m_bClippingToBounds = true;
  // What beforeDraw found, for afterDraw to give back.
  bool m_scissorWasOn = false;
  GLint m_scissorBoxWas[4] = {0, 0, 0, 0};
};
