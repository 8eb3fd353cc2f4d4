#pragma once
// The director owns the frame (queue, reset or scheduler and drawing, pool
// last) and holds the GL view, the running scene and the window sizes.
#include <functional>

#include "engine/base/Geometry.h"
#include "engine/render/RenderStats.h"

namespace engine {

class ActionManager;
class GLView;
class Node;
class Scene;
class Scheduler;

class DirectorListener {
 public:
  virtual ~DirectorListener();
  virtual void onDirectorReset() = 0;
};

// One frame, in order: drain the main-thread queue; on a pending reset call
// the listener's onDirectorReset instead of the rest; otherwise run the
// scheduler and draw; always drain the autorelease pool last.
class Director {
 public:
  static Director* getInstance();
  // Ends the director if needed and forgets it; the next getInstance makes a new one.
  static void destroyInstance();

  // Retains the view.
  void setOpenGLView(GLView* view);
  GLView* getOpenGLView() const { return m_view; }

  // The host paces frames by it; the director only keeps it.
  void setAnimationInterval(double seconds);
  double getAnimationInterval() const { return m_animationInterval; }
  void startAnimation() { m_animating = true; }
  // While stopped (background) a frame only drains the queue, checks for a
  // reset and drains the pool.
  void stopAnimation() { m_animating = false; }
  bool isAnimating() const { return m_animating; }
  // While paused (behind a host's error screen) frames still drain the
  // queue, take a reset and draw, but the scheduler stands and the script
  // stack calls no function: no script callback and no action runs. A reset
  // resumes.
  void pause() { m_paused = true; }
  bool isPaused() const { return m_paused; }

  // The status the process ends with when the game exits itself (ExitGame).
  void setExitStatus(int status) { m_exitStatus = status; }
  int getExitStatus() const { return m_exitStatus; }

  // Whether the host draws its statistics over the frame (engine.showStats).
  void setStatsShown(bool shown) { m_statsShown = shown; }
  bool isStatsShown() const { return m_statsShown; }

  void setContentScaleFactor(float factor);
  float getContentScaleFactor() const { return RenderStats::contentScaleFactor(); }

  // Both retain the scene and switch at once: the old scene gets onExit and
  // cleanup and is released at the end of the frame; the new one gets onEnter.
  void runWithScene(Scene* scene);
  void replaceScene(Scene* scene);
  Scene* getRunningScene() const { return m_runningScene; }

  // Drawn after the scene, entered and exited like it. Retained.
  void setNotificationNode(Node* node);
  Node* getNotificationNode() const { return m_notificationNode; }

  // Not owned.
  void setDirectorListener(DirectorListener* listener) { m_listener = listener; }
  DirectorListener* getDirectorListener() const { return m_listener; }
  // Takes effect at the start of the next frame, never inside the caller.
  void requestReset() { m_resetRequested = true; }
  bool isResetRequested() const { return m_resetRequested; }

  Scheduler* getScheduler() const { return m_scheduler; }
  // Stepped by the scheduler before every other update.
  ActionManager* getActionManager() const { return m_actionManager; }
  // The design resolution size, or the frame size when none is set.
  Size getWinSize() const;
  Size getVisibleSize() const;
  Vec2 getVisibleOrigin() const;
  float getDeltaTime() const { return m_deltaTime; }
  // Frames drawn so far.
  unsigned getTotalFrames() const { return m_totalFrames; }
  // GL draw calls, which every drawing path adds to RenderStats; the count
  // restarts at the start of each frame's drawing. The count of the frame
  // drawn last:
  unsigned getDrawCallsLastFrame() const { return m_drawCallsLastFrame; }
  unsigned getDrawCallsThisFrame() const { return RenderStats::drawCallsThisFrame(); }

  // Called after drawing, before presenting (frame capture).
  void setFrameEndCallback(std::function<void()> callback) { m_frameEnd = std::move(callback); }

  // On: the engine's blend function for premultiplied alpha; off: no blending.
  void setAlphaBlending(bool on);
  // The GL viewport back to the design resolution's (after drawing in pixels).
  void setViewport();

  void mainLoop(float dt);

  // Exits the scene and the notification node and hands them to the
  // autorelease pool; releases the view, whose context ends. Later frames do
  // nothing.
  void end();
  bool isEnded() const { return m_ended; }

 private:
  Director();
  ~Director();
  void switchTo(Scene* scene);
  void drawFrame(float dt);

  GLView* m_view = nullptr;
  Scheduler* m_scheduler = nullptr;
  ActionManager* m_actionManager = nullptr;
  Scene* m_runningScene = nullptr;
  Node* m_notificationNode = nullptr;
  DirectorListener* m_listener = nullptr;
  std::function<void()> m_frameEnd;
  double m_animationInterval = 1.0 / 60.0;
  float m_deltaTime = 0.f;
  unsigned m_totalFrames = 0;
  unsigned m_drawCallsLastFrame = 0;
  bool m_animating = true;
  bool m_paused = false;
  bool m_statsShown = false;
  int m_exitStatus = 0;
  bool m_resetRequested = false;
  bool m_ended = false;
};

}  // namespace engine
