// The window view's input: SDL events as the window receives them, turned
// into touches in frame pixels, keys and window events. SDL's offscreen video
// driver stands in for a display.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/WindowGLView.h"

using engine::KeyCode;
using engine::WindowEvent;

namespace {

// SDL_Event is a union, so the coordinates must go into the member that matches the type. For
// motion the button argument is ignored. Passing SDL_TOUCH_MOUSEID as `which` marks a mouse event
// that SDL made up from a finger.
SDL_Event mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
  }
  return e;
}

// SDL gives finger positions as fractions of the window, not pixels: in a 200x100 frame, 0.5 and
// 0.5 stand for the pixel 100, 50.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event key(Uint32 type, SDL_Keycode code) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = code;
  return e;
}

// One event as text: "touch began 0 10 20", "key pressed back", "quit", ...
std::string describe(const WindowEvent& e) {
  // Indexed by the numeric value of the phase, so the order here has to follow the enum's.
  static const char* phases[] = {"began", "moved", "ended", "cancelled"};
  switch (e.kind) {
    case WindowEvent::Kind::Quit: return "quit";
    case WindowEvent::Kind::FocusLost: return "focus lost";
    case WindowEvent::Kind::Resized:
      return "resized " + std::to_string(static_cast<int>(e.x)) + "x" + std::to_string(static_cast<int>(e.y));
    case WindowEvent::Kind::Key: return std::string("key ") + (e.pressed ? "pressed " : "released ") + keyName(e.key);
    case WindowEvent::Kind::Touch:
      return std::string("touch ") + phases[static_cast<int>(e.phase)] + " " + std::to_string(e.id) + " " +
             std::to_string(static_cast<int>(e.x)) + " " + std::to_string(static_cast<int>(e.y));
  }
  return "?";
}

class WindowTest : public ::testing::Test {
 protected:
  // Runs once for the suite: the tests share one window, and a frame size, design size or held
  // button left by one is seen by the next. The driver has to be chosen before the window is
  // created, because SDL reads the variable when its video part starts.
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    view = engine::WindowGLView::create("window test", 200, 100);
    if (view) view->retain();
  }
  static void TearDownTestSuite() {
    if (view) view->release();
    view = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the view
    // without checking it.
    ASSERT_NE(view, nullptr) << "no offscreen window";
    view->pollEvents();  // what creating the window queued
  }

  std::vector<std::string> deliver(std::vector<SDL_Event> events) {
    // SDL copies the event into its queue, so the vector need not outlive the call. One pollEvents
    // then has to return the results of all of them, in order. Ignored events show up only as
    // missing text, which is why callers compare the whole list.
    for (SDL_Event& e : events) SDL_PushEvent(&e);
    std::vector<std::string> out;
    for (const WindowEvent& e : view->pollEvents()) out.push_back(describe(e));
    return out;
  }

  static engine::WindowGLView* view;
};

engine::WindowGLView* WindowTest::view = nullptr;

TEST_F(WindowTest, TheMouseIsTouchZeroWhileItsLeftButtonIsDown) {
  // Eight events give three touches. The right button, the second press, and motion before the
  // press or after the release yield nothing. The motion marked SDL_TOUCH_MOUSEID is dropped too,
  // since the finger behind such an event reports itself and would otherwise count twice.
  EXPECT_EQ(deliver({mouse(SDL_MOUSEMOTION, 5, 5),  // no button: no touch
                     mouse(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_RIGHT), mouse(SDL_MOUSEBUTTONDOWN, 10, 20),
                     mouse(SDL_MOUSEBUTTONDOWN, 11, 21),  // already down
                     mouse(SDL_MOUSEMOTION, 30, 40), mouse(SDL_MOUSEMOTION, 31, 41, 0, SDL_TOUCH_MOUSEID),
                     mouse(SDL_MOUSEBUTTONUP, 50, 60), mouse(SDL_MOUSEMOTION, 70, 80)}),
            (std::vector<std::string>{"touch began 0 10 20", "touch moved 0 30 40", "touch ended 0 50 60"}));
}

TEST_F(WindowTest, FingersAreTouchesFromOneInFramePixelsAndFreedIdsReturn) {
  // Finger 77 becomes touch 1 and 88 becomes 2. Once 77 is lifted, 99 gets the freed 1 while 2 is
  // still held. Finger 55 never went down, so its motion is dropped. Positions scale with the
  // 200x100 frame: 0.25 and 1 become 50, 100. Every finger is lifted by the end, which leaves no
  // touch held for later tests.
  EXPECT_EQ(deliver({finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f), finger(SDL_FINGERDOWN, 88, 0.25f, 1.f),
                     finger(SDL_FINGERMOTION, 77, 0.75f, 0.5f), finger(SDL_FINGERUP, 77, 0.75f, 0.5f),
                     finger(SDL_FINGERDOWN, 99, 0.f, 0.f), finger(SDL_FINGERMOTION, 55, 0.1f, 0.1f),
                     finger(SDL_FINGERUP, 88, 0.25f, 1.f), finger(SDL_FINGERUP, 99, 0.f, 0.f)}),
            (std::vector<std::string>{"touch began 1 100 50", "touch began 2 50 100", "touch moved 1 150 50",
                                      "touch ended 1 150 50", "touch began 1 0 0", "touch ended 2 50 100",
                                      "touch ended 1 0 0"}));
}

TEST_F(WindowTest, KeysBecomeEngineKeysAndEscapeIsTheBackKey) {
  // Seven events give six texts: caps lock has no engine key and is dropped, and the keypad's
  // enter is reported as the plain enter.
  EXPECT_EQ(deliver({key(SDL_KEYDOWN, SDLK_ESCAPE), key(SDL_KEYUP, SDLK_ESCAPE), key(SDL_KEYDOWN, SDLK_q),
                     key(SDL_KEYDOWN, SDLK_F5), key(SDL_KEYDOWN, SDLK_KP_ENTER), key(SDL_KEYDOWN, SDLK_7),
                     key(SDL_KEYDOWN, SDLK_CAPSLOCK)}),
            (std::vector<std::string>{"key pressed back", "key released back", "key pressed q", "key pressed f5",
                                      "key pressed enter", "key pressed 7"}));
}

TEST_F(WindowTest, LosingTheFocusCancelsTheMouseTouchAndQuitIsPassedOn) {
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  // A window event names its window by id; the view's window is found through the GL context that
  // is current.
  focus.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  std::vector<std::string> out =
      deliver({mouse(SDL_MOUSEBUTTONDOWN, 10, 20), focus, mouse(SDL_MOUSEBUTTONUP, 10, 20), quit});
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "touch began 0 10 20");
  EXPECT_EQ(out[1], "focus lost");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the coordinates of the cancelled touch open.
  EXPECT_EQ(out[2].rfind("touch cancelled 0 ", 0), 0u) << out[2];
  EXPECT_EQ(out[3], "quit");  // the release after the cancel is no touch
}

TEST_F(WindowTest, TheFrameFollowsTheWindowAndIsCaptured) {
  EXPECT_EQ(view->getFrameSize().width, 200.f);
  view->setDesignResolutionSize(100, 50, engine::ResolutionPolicy::SHOW_ALL);
  // The scale is the smaller of 300/100 and 100/50, so 2. The 100x50 design area becomes 200x100,
  // and the 100 spare pixels are split into 50 on each side.
  view->setFrameSize(300, 100);
  int w = 0, h = 0;
  // Asks SDL rather than the view, to show that the real window was resized and not only the
  // stored size.
  SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &w, &h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 100);
  // The design area, letterboxed again: 200x100 in the middle of 300x100.
  EXPECT_EQ(view->getViewPortRect().origin.x, 50.f);
  EXPECT_EQ(view->getViewPortRect().size.width, 200.f);
  view->clear(engine::Color4F(1.f, 0.f, 0.f, 1.f));
  const std::string png = testing::TempDir() + "window-frame.png";
  EXPECT_TRUE(view->saveFrameToPNG(png));
  std::remove(png.c_str());
}

TEST_F(WindowTest, AFrameBeyondTheDriversLimitIsRefused) {
  // As in the headless view: the window keeps its frame and its size.
  GLint largest[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
  // A limit still at 0 would mean the query got no answer, and the cases below would then ask for
  // sizes of 1.
  ASSERT_GT(largest[0], 0);
  const engine::Size before = view->getFrameSize();
  // Both sides too large, then each side alone one pixel past its limit, then a width of 3e9,
  // which does not fit a 32-bit int and so has to be refused before any conversion to one.
  for (engine::Size size : {engine::Size(100000, 100000), engine::Size(float(largest[0]) + 1, 16),
                            engine::Size(16, float(largest[1]) + 1), engine::Size(3e9f, 16)}) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    view->setFrameSize(size.width, size.height);
    EXPECT_EQ(view->getFrameSize(), before);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &w, &h);
    // The stored size and the real window must both stay as they were, or drawing would no longer
    // match the window.
    EXPECT_EQ(engine::Size(float(w), float(h)), before);
  }
}

}  // namespace
