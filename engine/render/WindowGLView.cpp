/*
 * Runs a desktop window with an OpenGL ES 2.0 context through SDL and turns SDL's events into the
 * engine's own. Creation brings up video, window and context in that order, and teardown undoes
 * the last two in reverse. Three measures meet here: window units for the mouse and window sizes,
 * drawable pixels for the frame, and 0 to 1 for fingers; positions are converted to the frame
 * before they leave. The pressed state of the mouse and the table of fingers carry over from one
 * poll to the next.
 */
#include "engine/render/WindowGLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/base/SdlLibrary.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/GlyphCache.h"
#include "engine/render/SpriteBatcher.h"

namespace engine {

namespace {

SDL_Window* asWindow(void* w) { return static_cast<SDL_Window*>(w); }

// Can be called again at no cost: once video is up it returns early. The library has to be loaded
// first, since even that check goes through it, and the hints are set before video starts.
bool initVideo() {
  std::string error;
  if (!loadSdl(&error)) {
    log("WindowGLView: no window library: %s", error.c_str());
    return false;
  }
  if (sdl().SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // Touch screens and the mouse stay apart: each is read once, as itself.
  sdl().SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  sdl().SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log("WindowGLView: no video: %s", sdl().SDL_GetError());
    return false;
  }
  return true;
}

// The three range cases rely on both SDL's codes and the KeyCode values being consecutive: SDLK_c
// is SDLK_a + 2 and so becomes A + 2. Left and right modifiers fold into one code, and so do
// Escape and the system's back key.
KeyCode keyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Num0) + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Back;
    case SDLK_MENU: return KeyCode::Menu;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Enter;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_LEFT: return KeyCode::Left;
    case SDLK_RIGHT: return KeyCode::Right;
    case SDLK_UP: return KeyCode::Up;
    case SDLK_DOWN: return KeyCode::Down;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return KeyCode::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return KeyCode::Ctrl;
    case SDLK_LALT:
    case SDLK_RALT: return KeyCode::Alt;
    default: return KeyCode::Unknown;
  }
}

}  // namespace

// An empty variable counts as unset. With a display named, the answer comes from really starting
// SDL video, which stays started afterwards.
bool WindowGLView::isDisplayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return false;
  return initVideo();
}

// beyondDriver tells a frame too large for the driver from every other failure: it is cleared at
// the start and set only when the size check in init fails. It may be null.
WindowGLView* WindowGLView::create(const std::string& title, int width, int height, bool* beyondDriver) {
  if (beyondDriver) *beyondDriver = false;
  auto* view = new WindowGLView();
  if (!view->init(title, width, height, beyondDriver)) {
    delete view;
    return nullptr;
  }
  view->autorelease();
  return view;
}

WindowGLView::~WindowGLView() { end(); }

bool WindowGLView::init(const std::string& title, int width, int height, bool* beyondDriver) {
  if (width < 1 || height < 1) {
    log("WindowGLView: frame size %dx%d is not usable", width, height);
    return false;
  }
  if (!initVideo()) return false;
  // SDL uses these attributes when it creates the window and the context, so they must all be set
  // before either exists.
  sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  sdl().SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  sdl().SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  sdl().SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  sdl().SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  sdl().SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // Clipping uses the stencil.
  sdl().SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window =
      sdl().SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!window) {
    log("WindowGLView: SDL_CreateWindow %dx%d failed: %s", width, height, sdl().SDL_GetError());
    return false;
  }
  // Stored before the context is tried, so that end() can destroy the window if that fails.
  m_window = window;
  SDL_GLContext context = sdl().SDL_GL_CreateContext(window);
  if (!context) {
    log("WindowGLView: no OpenGL ES 2.0 context: %s", sdl().SDL_GetError());
    end();
    return false;
  }
  m_context = context;
  // The host paces the frames; presenting must not wait for the screen.
  sdl().SDL_GL_SetSwapInterval(0);
  int w = width, h = height;
  // The drawable can differ from the size asked for, for instance when the window manager limits
  // the window. The frame takes the size actually got.
  sdl().SDL_GL_GetDrawableSize(window, &w, &h);
  // As in the headless view: the frame asked for and the one the window got.
  if (!fitsCurrentContext(std::max(w, width), std::max(h, height))) {
    if (beyondDriver) *beyondDriver = true;
    end();
    return false;
  }
  m_frameSize = Size(static_cast<float>(w), static_cast<float>(h));
  logVerbose("WindowGLView: %s, %s, window %dx%d", glGetString(GL_RENDERER), glGetString(GL_VERSION), w, h);
  // The GL state, buffers and programs remembered from an earlier context mean nothing in this
  // one, so each cache has to forget them before anything is drawn.
  GLStateCache::invalidateStateCache();
  SpriteBatcher::contextLost();
  GlyphCache::contextLost();
  GLProgramCache::destroyInstance();
  updateDesignResolution();
  return true;
}

// Shrinks a window that is too large for its display, keeping its proportions, and centres it.
// True only when the size was changed; a window that already fits is never enlarged.
bool WindowGLView::fitToDisplay() {
  if (!m_window) return false;
  SDL_Window* window = asWindow(m_window);
  SDL_Rect usable{};
  const int display = sdl().SDL_GetWindowDisplayIndex(window);
  if (display < 0 || sdl().SDL_GetDisplayUsableBounds(display, &usable) != 0) return false;
  int top = 0, left = 0, bottom = 0, right = 0;
  // Unknown before the window manager framed the window: then none.
  if (sdl().SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  // The usable bounds leave out things such as task bars; the window's own frame must fit in them
  // too, so its borders come off as well.
  const int roomW = usable.w - left - right, roomH = usable.h - top - bottom;
  int w = 0, h = 0;
  sdl().SDL_GetWindowSize(window, &w, &h);
  if (roomW < 1 || roomH < 1 || (w <= roomW && h <= roomH)) return false;
  // The tighter side decides. A 1000x2000 window with room for 1800x1000 gets min(1.8, 0.5) = 0.5
  // and becomes 500x1000. A very narrow window still keeps at least one unit a side.
  const double scale = std::min(static_cast<double>(roomW) / w, static_cast<double>(roomH) / h);
  const int fitW = std::max(1, static_cast<int>(w * scale)), fitH = std::max(1, static_cast<int>(h * scale));
  sdl().SDL_SetWindowSize(window, fitW, fitH);
  // The position is that of the window's content, so the left and top borders are added before
  // centring. In the example above, 650 units stay free on either side.
  sdl().SDL_SetWindowPosition(window, usable.x + left + (roomW - fitW) / 2, usable.y + top + (roomH - fitH) / 2);
  int drawW = fitW, drawH = fitH;
  sdl().SDL_GL_GetDrawableSize(window, &drawW, &drawH);
  log("WindowGLView: the %dx%d window is %dx%d to fit the display's usable %dx%d", w, h, drawW, drawH, usable.w,
      usable.h);
  // The frame is measured in drawable pixels, not in the window units used for fitting.
  setFrameSize(static_cast<float>(drawW), static_cast<float>(drawH));
  return true;
}

// Brings the window to the size held in m_frameSize. False when there is no window or when the
// driver cannot take that size; the window is then left as it is.
bool WindowGLView::createSurface() {
  if (!m_window) return false;
  int w = 0, h = 0;
  sdl().SDL_GL_GetDrawableSize(asWindow(m_window), &w, &h);
  // Past what an int holds is past every driver's limit.
  const int wantW = static_cast<int>(std::lround(std::min(m_frameSize.width, 1e9f)));
  const int wantH = static_cast<int>(std::lround(std::min(m_frameSize.height, 1e9f)));
  // The size check below is about the current context, so this view's own has to be current first.
  makeCurrent();
  if (!fitsCurrentContext(wantW, wantH)) return false;
  if (w != wantW || h != wantH) {
    // The game asked for another frame (a portrait frame turned to
    // landscape): the window follows, in window units.
    int ww = 0, wh = 0;
    // SDL sizes windows in window units, so the wanted pixels are scaled by units per pixel. With
    // a drawable 2000 wide in a window of 1000 units, sx is 0.5 and a frame 1200 wide asks for 600
    // units. An empty drawable gives no ratio, and 1 is used.
    sdl().SDL_GetWindowSize(asWindow(m_window), &ww, &wh);
    const float sx = w > 0 ? static_cast<float>(ww) / w : 1.f;
    const float sy = h > 0 ? static_cast<float>(wh) / h : 1.f;
    sdl().SDL_SetWindowSize(asWindow(m_window), static_cast<int>(std::lround(wantW * sx)),
                      static_cast<int>(std::lround(wantH * sy)));
  }
  return true;
}

// Without the first test, a view with no context would count as current whenever the thread has
// none.
bool WindowGLView::isCurrent() const { return m_context && sdl().SDL_GL_GetCurrentContext() == m_context; }

void WindowGLView::makeCurrent() {
  if (!m_context || isCurrent()) return;
  if (sdl().SDL_GL_MakeCurrent(asWindow(m_window), static_cast<SDL_GLContext>(m_context)) != 0)
    log("WindowGLView: SDL_GL_MakeCurrent failed: %s", sdl().SDL_GetError());
}

void WindowGLView::swapBuffers() {
  if (m_context) sdl().SDL_GL_SwapWindow(asWindow(m_window));
}

// Serves the destructor as well as a failed init, so it copes with a window that has no context
// and with being called twice. The context is detached and deleted while its window still exists.
void WindowGLView::end() {
  if (m_context) {
    sdl().SDL_GL_MakeCurrent(asWindow(m_window), nullptr);
    sdl().SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    m_context = nullptr;
  }
  if (m_window) {
    sdl().SDL_DestroyWindow(asWindow(m_window));
    m_window = nullptr;
  }
}

// Mouse positions come in window units: x = 400 in a window 800 units wide with a frame 1600 wide
// becomes 800. The window's size is asked for each time, so a resize takes effect at once. A width
// of 0 returns x unchanged, which avoids a division by zero.
float WindowGLView::toFrameX(float x) const {
  int ww = 0, wh = 0;
  sdl().SDL_GetWindowSize(asWindow(m_window), &ww, &wh);
  return ww > 0 ? x * m_frameSize.width / ww : x;
}

float WindowGLView::toFrameY(float y) const {
  int ww = 0, wh = 0;
  sdl().SDL_GetWindowSize(asWindow(m_window), &ww, &wh);
  return wh > 0 ? y * m_frameSize.height / wh : y;
}

// Gives a finger a small number that stays the same until it lifts, in place of SDL's own id,
// which can be any 64-bit value. Numbers are used again: with 1 and 2 down, lifting 1 means that
// the next finger gets 1. A finger not yet in the table is added, so callers must leave out those
// that never went down.
int WindowGLView::fingerId(long long finger) {
  auto it = m_fingers.find(finger);
  if (it != m_fingers.end()) return it->second;
  // The lowest id from 1 that no finger down holds.
  int id = 1;
  auto taken = [this](int candidate) {
    for (const auto& f : m_fingers)
      if (f.second == candidate) return true;
    return false;
  };
  while (taken(id)) ++id;
  m_fingers[finger] = id;
  return id;
}

// Empties SDL's queue and returns the translated events in the order they came. The queue belongs
// to the whole process, so events not translated here are used up as well.
std::vector<WindowEvent> WindowGLView::pollEvents() {
  std::vector<WindowEvent> events;
  if (!m_window) return events;
  const Uint32 windowId = sdl().SDL_GetWindowID(asWindow(m_window));
  SDL_Event e;
  while (sdl().SDL_PollEvent(&e)) {
    WindowEvent out;
    switch (e.type) {
      case SDL_QUIT:
        out.kind = WindowEvent::Kind::Quit;
        events.push_back(out);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID != windowId) break;
        // SDL sends this for every change of size, including those made by the program itself,
        // such as in fitToDisplay.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          int w = 0, h = 0;
          // The event's own numbers are in window units, so the drawable is asked for its pixels
          // instead. m_frameSize is not changed here; that is left to whoever handles the event.
          sdl().SDL_GL_GetDrawableSize(asWindow(m_window), &w, &h);
          out.kind = WindowEvent::Kind::Resized;
          out.x = static_cast<float>(w);
          out.y = static_cast<float>(h);
          events.push_back(out);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          out.kind = WindowEvent::Kind::FocusLost;
          events.push_back(out);
          if (m_mouseDown) {
            // The button's release may never come to this window.
            m_mouseDown = false;
            int mx = 0, my = 0;
            // A focus event carries no position, so the cancelled touch is placed where the mouse
            // was last known to be.
            sdl().SDL_GetMouseState(&mx, &my);
            WindowEvent cancel;
            cancel.kind = WindowEvent::Kind::Touch;
            cancel.phase = WindowEvent::Phase::Cancelled;
            cancel.x = toFrameX(static_cast<float>(mx));
            cancel.y = toFrameY(static_cast<float>(my));
            events.push_back(cancel);
          }
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
        // Lets through only real changes of state: a second press while down is dropped, and so is
        // a release that arrives after losing focus has already cancelled the touch.
        if ((e.type == SDL_MOUSEBUTTONDOWN) == m_mouseDown) break;
        m_mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
        out.kind = WindowEvent::Kind::Touch;
        out.phase = m_mouseDown ? WindowEvent::Phase::Began : WindowEvent::Phase::Ended;
        out.x = toFrameX(static_cast<float>(e.button.x));
        out.y = toFrameY(static_cast<float>(e.button.y));
        events.push_back(out);
        break;
      case SDL_MOUSEMOTION:
        // Movement counts as a touch only while the button is held; hovering is not reported.
        if (!m_mouseDown || e.motion.which == SDL_TOUCH_MOUSEID) break;
        out.kind = WindowEvent::Kind::Touch;
        out.phase = WindowEvent::Phase::Moved;
        out.x = toFrameX(static_cast<float>(e.motion.x));
        out.y = toFrameY(static_cast<float>(e.motion.y));
        events.push_back(out);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // A finger whose press was not seen is ignored. Without this test fingerId would give it a
        // new number, and a touch would move or end without having begun.
        if (e.type != SDL_FINGERDOWN && !m_fingers.count(e.tfinger.fingerId)) break;
        out.kind = WindowEvent::Kind::Touch;
        out.id = fingerId(e.tfinger.fingerId);
        out.phase = e.type == SDL_FINGERDOWN   ? WindowEvent::Phase::Began
                    : e.type == SDL_FINGERUP ? WindowEvent::Phase::Ended
                                             : WindowEvent::Phase::Moved;
        // Fingers come normalised to the window.
        out.x = e.tfinger.x * m_frameSize.width;
        out.y = e.tfinger.y * m_frameSize.height;
        // Removed only after its number has been read for the Ended event; from here on the next
        // finger can have that number.
        if (e.type == SDL_FINGERUP) m_fingers.erase(e.tfinger.fingerId);
        events.push_back(out);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out.kind = WindowEvent::Kind::Key;
        out.key = keyOf(e.key.keysym.sym);
        // SDL repeats the press while a key is held, and each repeat is passed on as another
        // pressed event.
        out.pressed = e.type == SDL_KEYDOWN;
        if (out.key != KeyCode::Unknown) events.push_back(out);
        break;
      default:
        break;
    }
  }
  return events;
}

}  // namespace engine
