#pragma once
// The screen a desktop run shows over the game after a script error: the
// message and its traceback in the whole window, over the paused game, until
// the next reload.
#include <string>

namespace engine {
class GLView;
class LayerColor;
}  // namespace engine

class ErrorScreen {
 public:
  ErrorScreen() = default;
  ~ErrorScreen();
  ErrorScreen(const ErrorScreen&) = delete;
  ErrorScreen& operator=(const ErrorScreen&) = delete;

  // Replaces what is shown; the text's lines are cut to what fits.
  void show(const std::string& title, const std::string& text);
  void hide();
  bool isShown() const { return m_shown; }

  // Draws over the frame drawn so far, in the view's pixels; the GL viewport
  // is the whole frame afterwards (the director sets its own each frame).
  void draw(engine::GLView* view);

 private:
  void build(float width, float height);

  bool m_shown = false;
  std::string m_title;
  std::string m_text;
  engine::LayerColor* m_layer = nullptr;  // retained; built for m_builtWidth x m_builtHeight
  float m_builtWidth = 0;
  float m_builtHeight = 0;
};
