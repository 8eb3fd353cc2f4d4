/*
 * Drives the program one frame at a time and holds what a frame needs: scheduler, action manager,
 * view, running scene and notification node. The host calls mainLoop, which drains queued
 * main-thread work, then either passes a pending reset to the listener or lets drawFrame step the
 * scheduler and draw, and clears the autorelease pool last. Scene changes and end() may come from
 * callbacks inside that frame, so outgoing nodes go to the pool instead of being released on the
 * spot. Once end() has set m_ended, mainLoop returns at once and scene changes are refused.
 */
#include "engine/scene/Director.h"

#include <climits>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Scheduler.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/GLView.h"
#include "engine/render/MatrixStack.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
Director* g_director = nullptr;
}

DirectorListener::~DirectorListener() = default;

Director* Director::getInstance() {
  if (!g_director) g_director = new Director();
  return g_director;
}

// end() runs while g_director is still set, so exit callbacks that call getInstance reach this
// director instead of creating a second one.
void Director::destroyInstance() {
  Director* director = g_director;
  if (!director) return;
  director->end();
  g_director = nullptr;
  delete director;
}

Director::Director() : m_scheduler(new Scheduler()), m_actionManager(new ActionManager()) {
  // A new director starts as the first one did.
  RenderStats::setContentScaleFactor(1.f);
  RenderStats::beginFrame();
  ActionManager* actions = m_actionManager;
  m_scheduler->scheduleUpdate(actions, INT_MIN, false, [actions](float dt) { actions->update(dt); });
}

// Nodes retain the scheduler and the action manager, so they outlive the
// director while nodes live.
Director::~Director() {
  // Must come before the releases: the scheduler can outlive the director, and its callback holds
  // a bare pointer to the action manager.
  m_scheduler->unscheduleUpdate(m_actionManager);
  m_actionManager->release();
  m_scheduler->release();
}

void Director::setOpenGLView(GLView* view) {
  if (view == m_view) return;
  if (view) view->retain();
  if (m_view) m_view->release();
  m_view = view;
}

void Director::setAnimationInterval(double seconds) {
  // Written as a negated comparison so that NaN is refused too; seconds <= 0.0 would let it
  // through.
  if (!(seconds > 0.0)) {
    log("Director::setAnimationInterval(%g) ignored", seconds);
    return;
  }
  m_animationInterval = seconds;
}

void Director::setContentScaleFactor(float factor) {
  if (!(factor > 0.f)) {
    log("Director::setContentScaleFactor(%g) ignored", factor);
    return;
  }
  RenderStats::setContentScaleFactor(factor);
}

void Director::switchTo(Scene* scene) {
  if (m_ended) {
    log("Director: scene change after end; ignored");
    return;
  }
  if (!scene || scene == m_runningScene) return;
  scene->retain();
  Scene* old = m_runningScene;
  // Set before the old scene's callbacks run, so getRunningScene already returns the new scene
  // inside onExit and cleanup.
  m_runningScene = scene;
  if (old) {
    old->onExit();
    old->cleanup();
    // A caller inside the old scene's callbacks may still be running.
    old->autorelease();
  }
  scene->onEnter();
}

void Director::runWithScene(Scene* scene) {
  if (m_runningScene) log("Director::runWithScene with a scene running; replacing it");
  switchTo(scene);
}

void Director::replaceScene(Scene* scene) { switchTo(scene); }

void Director::setNotificationNode(Node* node) {
  if (node == m_notificationNode) return;
  if (node) node->retain();
  Node* old = m_notificationNode;
  m_notificationNode = node;
  if (old) {
    if (old->isRunning()) old->onExit();
    old->cleanup();
    old->autorelease();
  }
  // After end() the node is still stored and retained, but not entered.
  if (node && !m_ended && !node->isRunning()) node->onEnter();
}

Size Director::getWinSize() const {
  if (!m_view) return Size();
  const Size design = m_view->getDesignResolutionSize();
  if (design.width > 0.f && design.height > 0.f) return design;
  return m_view->getFrameSize();
}

Size Director::getVisibleSize() const { return m_view ? m_view->getVisibleSize() : Size(); }

Vec2 Director::getVisibleOrigin() const { return m_view ? m_view->getVisibleOrigin() : Vec2(); }

void Director::setAlphaBlending(bool on) {
  // Premultiplied colour already contains its alpha, hence GL_ONE for the source: half-transparent
  // white (0.5, 0.5, 0.5, 0.5) over black gives 0.5 per channel.
  if (on)
    GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  else
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
}

void Director::setViewport() {
  if (!m_view) return;
  const Size win = getWinSize();
  m_view->setViewPortInPoints(0, 0, win.width, win.height);
}

void Director::mainLoop(float dt) {
  if (m_ended) return;
  // The host's frame thread is the main thread, unless the host said otherwise.
  if (!MainThreadQueue::markMainThreadIfUnset())
    log("Director::mainLoop runs off the marked main thread");

  MainThreadQueue::getInstance()->drain();
  if (m_resetRequested) {
    // Cleared before the listener runs, so a reset requested from inside it stays pending for the
    // next frame.
    m_resetRequested = false;
    m_paused = false;
    if (m_listener) m_listener->onDirectorReset();
  } else if (m_animating && !m_ended) {
    drawFrame(dt);
  }
  AutoreleasePool::getInstance()->clear();
}

void Director::drawFrame(float dt) {
  m_deltaTime = dt < 0.f ? 0.f : dt;
  if (!m_paused) m_scheduler->update(m_deltaTime);
  // A callback may have ended the director (the game's exit).
  if (m_ended) return;
  RenderStats::beginFrame();
  if (m_view) {
    m_view->makeCurrent();
    m_view->clear(Color4F(0.f, 0.f, 0.f, 1.f));
  }
  const Size win = getWinSize();
  MatrixStack::reset();
  if (win.width > 0.f && win.height > 0.f)
    MatrixStack::load(MatrixMode::Projection, MatrixStack::ortho(0.f, win.width, 0.f, win.height));
  // Both roots may draw with their own GL calls: nothing queued may cross them.
  SpriteBatcher::flush();
  if (m_runningScene) m_runningScene->visit();
  SpriteBatcher::flush();
  if (m_notificationNode) m_notificationNode->visit();
  SpriteBatcher::flush();
  // Read after the last flush, to include the queued sprites, and before the frame-end callback,
  // whose own drawing stays out of the count.
  m_drawCallsLastFrame = RenderStats::drawCallsThisFrame();
  ++m_totalFrames;
  if (m_frameEnd) m_frameEnd();
  // Checked again because the frame-end callback may have called end(), which clears m_view.
  if (m_view && !m_ended) m_view->swapBuffers();
}

void Director::end() {
  if (m_ended) return;
  // Set first, so a nested end() from an exit callback returns at once and switchTo refuses a new
  // scene. The view goes last, after both roots have had onExit and cleanup.
  m_ended = true;
  m_animating = false;
  if (Scene* scene = m_runningScene) {
    m_runningScene = nullptr;
    if (scene->isRunning()) scene->onExit();
    scene->cleanup();
    // end() may come from a callback of this very scene (the game's exit).
    scene->autorelease();
  }
  if (Node* node = m_notificationNode) {
    m_notificationNode = nullptr;
    if (node->isRunning()) node->onExit();
    node->cleanup();
    node->autorelease();
  }
  if (GLView* view = m_view) {
    m_view = nullptr;
    view->end();
    view->release();
  }
}

}  // namespace engine
