#pragma once
// The GL view in a desktop window (SDL2, an OpenGL ES 2.0 context): the same
// view as the headless one for drawing, with a window as its surface and the
// window's input read as events in frame pixels.
#include <map>
#include <string>
#include <vector>

#include "engine/base/KeyCode.h"
#include "engine/render/GLView.h"

namespace engine {

struct WindowEvent {
  enum class Kind { Quit, Resized, FocusLost, Touch, Key };
  enum class Phase { Began, Moved, Ended, Cancelled };
  Kind kind = Kind::Quit;
  // Touch: the mouse is id 0, touch-screen fingers 1 and up.
  Phase phase = Phase::Began;
  int id = 0;
  // Touch: frame pixels, origin top left. Resized: the new frame size.
  float x = 0, y = 0;
  KeyCode key = KeyCode::Unknown;
  bool pressed = false;
};

class WindowGLView : public GLView {
 public:
  // True when a display can be reached (an X11 or Wayland session).
  static bool isDisplayAvailable();
  // Autoreleased; nullptr (logged) when no window or context can be made,
  // with *beyondDriver set when the frame is larger than the driver draws.
  static WindowGLView* create(const std::string& title, int width, int height, bool* beyondDriver = nullptr);
  ~WindowGLView() override;

  // Shrinks a window larger than its display's usable area (the screen
  // without panels and the window's own borders) to fit, keeping its shape,
  // and centres it; the frame then letterboxes the game's design area as a
  // resize by hand does, so the design size and policy stay as they are.
  // False when the window already fitted.
  bool fitToDisplay();
  // Reads every pending window event; never blocks.
  std::vector<WindowEvent> pollEvents();

  void makeCurrent() override;
  void swapBuffers() override;
  void end() override;

 protected:
  bool createSurface() override;
  bool isCurrent() const override;

 private:
  WindowGLView() = default;
  bool init(const std::string& title, int width, int height, bool* beyondDriver);
  // Window coordinates to frame (drawable) pixels.
  float toFrameX(float x) const;
  float toFrameY(float y) const;
  int fingerId(long long finger);

  void* m_window = nullptr;
  bool m_mouseDown = false;
  std::map<long long, int> m_fingers;
};

}  // namespace engine
