/*
 * Carries the host's calls into the engine: paths, surface size, frames, pause and resume,
 * touches, keys and notices from the activities. The exported JNI functions at the end convert
 * their arguments and forward, behind the barrier, to plain C++ functions that a desktop host can
 * call directly. Paths are meant to be set before the renderer starts, because a refusal recorded
 * there blocks the start. The first initialisation marks the main thread, shares the view and runs
 * the application. From then on the presence of a view tells later size changes, touches and keys
 * that the engine is up.
 */
#include <jni.h>

#include <chrono>

#include "engine/base/AllocatorPolicy.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/io/HttpClient.h"
#include "engine/jni/JniBarrier.h"
#include "engine/jni/JniHelper.h"
#include "engine/render/GLView.h"
#include "engine/render/HostContextGLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/KeyboardDispatcher.h"
#include "engine/scene/TouchDispatcher.h"
#include "engine/sdk/Plugin.h"
#include "src/app/AppHost.h"
#include "src/app/GameApp.h"
#include "src/jni/RendererEntry.h"
#include "src/platform/DeviceServices.h"

namespace {
// The game does not start on paths that were refused, even when the host
// goes on after the refusal.
bool g_pathsRefused = false;

// Either view counts. The shared view is set before the application runs, so a repeated
// initialisation is recognised even while the director has no view yet.
bool isRendererStarted() {
  return engine::Director::getInstance()->getOpenGLView() || engine::GLView::getSharedView();
}
}  // namespace

// The refusal flag goes up before the first step and comes down only when both have succeeded, so
// either early return leaves the start blocked. A later successful call lifts the block. When the
// package does not open, the writable folder is left untouched.
bool HostSetPaths(const std::string& packagePath, const std::string& writablePath, std::string* error) {
  g_pathsRefused = true;
  engine::FileUtils* files = engine::FileUtils::getInstance();
  if (!files->openPackage(packagePath)) {
    if (error) *error = "cannot open the package '" + packagePath + "'";
    return false;
  }
  std::string reason;
  if (!files->setWritablePath(writablePath, &reason)) {
    if (error) *error = "the writable folder '" + writablePath + "' cannot be used: " + reason;
    return false;
  }
  g_pathsRefused = false;
  return true;
}

void RendererNativeInit(int width, int height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (isRendererStarted()) {
    // The host's surface changed size (its GL view reports every change).
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    // After a start at 1280x720, a call with 720x1280 sets the new frame size, while a repeated
    // 1280x720 changes nothing. The director may have no view here, as the shared one alone also
    // counts as started.
    if (view && (view->getFrameSize().width != w || view->getFrameSize().height != h)) view->setFrameSize(w, h);
    return;
  }
  // Tested after the branch for a running renderer, so paths refused later do not stop size
  // changes from reaching the view.
  if (g_pathsRefused) {
    engine::log("RendererNativeInit: the package or the writable folder was refused; the game does not start");
    return;
  }
  // The device's host calls on its GL thread with its surface's context
  // current: the engine draws there. Without one (a desktop Java VM), off screen.
  RendererNativeInitWithView(engine::HostContextGLView::hasCurrentContext()
                                 ? static_cast<engine::GLView*>(engine::HostContextGLView::create(w, h))
                                 : engine::GLView::createHeadless(w, h));
}

// RendererNativeInit has made the last two checks before it creates a view; they are repeated for
// a host that brings its own. A view turned away here is neither stored nor released.
void RendererNativeInitWithView(engine::GLView* view) {
  if (!view || isRendererStarted() || g_pathsRefused) return;
  // The calling thread becomes the main thread. This comes before the launch so that code run by
  // it already gets the right answer from isMainThread.
  engine::MainThreadQueue::markMainThread();
  engine::GLView::setSharedView(view);
  // The pointer is not kept: the next line reaches the application through its singleton, so the
  // object has to be constructed first.
  new AppHost();
  engine::Application::getInstance()->run();
}

// Extraction can count only once the game instance exists; unfinished transfers count with or
// without it.
bool HostWorkersBusy() {
  return (GameApp::ms_pInstance && GameApp::ms_pInstance->m_extracting) ||
         engine::HttpClient::unfinishedTransfers() > 0;
}

// The switch is a static member, so it can be set before a GameApp exists.
void HostSetReproducibleFrames(bool on) { GameApp::s_wholeUpdateSteps = on; }

// False also covers the time before the game instance exists, so it does not prove that the script
// has run.
bool HostEntryScriptFailed() {
  return GameApp::ms_pInstance && GameApp::ms_pInstance->GetUpdateScriptStatus() != 0;
}

void HostChannelSdkInit() {
  // The host's activity may call before the engine's thread exists, or from
  // its own thread; the plug-in then loads at the start of the next frame.
  if (engine::MainThreadQueue::isMainThread())
    GameApp::PrepareChannelSdk();
  else
    engine::MainThreadQueue::getInstance()->post(&GameApp::PrepareChannelSdk);
}

void HostMovieEnded() { CGameVideoPlay::reportMovieEnd(); }

void RendererDrawFrame(float dt) { engine::Director::getInstance()->mainLoop(dt); }

void RendererOnPause() {
  // The host may pause before the first initialisation has created the application; the call then
  // does nothing. Resume follows the same rule.
  if (engine::Application* app = engine::Application::getInstance()) app->applicationDidEnterBackground();
}

void RendererOnResume() {
  if (engine::Application* app = engine::Application::getInstance()) app->applicationWillEnterForeground();
}

void RendererTouch(int phase, int id, float x, float y) {
  // The order of this table is the meaning of the host's phase numbers: phase 2 picks Ended. The
  // range check below must stay ahead of the lookup.
  static constexpr engine::TouchPhase kPhases[] = {engine::TouchPhase::Began, engine::TouchPhase::Moved,
                                                   engine::TouchPhase::Ended, engine::TouchPhase::Cancelled};
  if (phase < 0 || phase > 3 || !isRendererStarted()) return;
  engine::TouchDispatcher::getInstance()->handleDeviceTouch(kPhases[phase], id, x, y);
}

namespace {
// Android's KeyEvent codes (a public, fixed part of its API) for the keys the
// engine names.
engine::KeyCode keyFromAndroid(int code) {
  using engine::KeyCode;
  // The three range mappings need the engine's digits, letters and function keys to be numbered
  // consecutively. Code 9 gives Num0 + 2, code 31 gives A + 2, which is C, and code 135 gives F1 +
  // 4, which is F5.
  if (code >= 7 && code <= 16) return static_cast<KeyCode>(static_cast<int>(KeyCode::Num0) + code - 7);
  if (code >= 29 && code <= 54) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + code - 29);
  if (code >= 131 && code <= 142) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + code - 131);
  switch (code) {
    case 4: return KeyCode::Back;
    case 82: return KeyCode::Menu;
    case 66: return KeyCode::Enter;
    case 62: return KeyCode::Space;
    case 61: return KeyCode::Tab;
    // Android's KEYCODE_DEL is 67 and means backspace; forward delete has its own code, 112.
    case 67: return KeyCode::Backspace;
    case 112: return KeyCode::Delete;
    case 21: return KeyCode::Left;
    case 22: return KeyCode::Right;
    case 19: return KeyCode::Up;
    case 20: return KeyCode::Down;
    case 122: return KeyCode::Home;
    case 123: return KeyCode::End;
    case 92: return KeyCode::PageUp;
    case 93: return KeyCode::PageDown;
    // Left and right modifier keys become one engine key, so their side is lost.
    case 59: case 60: return KeyCode::Shift;
    case 113: case 114: return KeyCode::Ctrl;
    case 57: case 58: return KeyCode::Alt;
    default: return KeyCode::Unknown;
  }
}
}  // namespace

void RendererKey(int androidKeyCode, bool pressed) {
  engine::KeyCode code = keyFromAndroid(androidKeyCode);
  if (code == engine::KeyCode::Unknown || !isRendererStarted()) return;
  engine::KeyboardDispatcher::getInstance()->dispatchKey(code, pressed);
}

extern "C" {

// Every entry point runs behind the barrier: nothing thrown reaches the VM.

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
  // The version is given twice, as the barrier's fallback and as the normal result, so the VM
  // receives a valid version even if the setup throws.
  return engine::jniBarrier("JNI_OnLoad", JNI_VERSION_1_4, [vm] {
    engine::mergeFreedBlocksAsTheyGo();
    engine::trimHeapTopOnlyPastThreshold();
    engine::JniHelper::setJavaVM(vm);
    engine::PluginJni::setJavaVM(vm);
    return JNI_VERSION_1_4;
  });
}

JNIEXPORT void JNICALL Java_com_vantor_lib_VantorHelper_nativeSetPaths(JNIEnv* env, jclass, jstring packagePath,
                                                                       jstring writablePath) {
  engine::jniBarrier("nativeSetPaths", [&] {
    std::string error;
    if (HostSetPaths(engine::JniHelper::jstring2string(packagePath), engine::JniHelper::jstring2string(writablePath),
                     &error))
      return;
    // ThrowNew only marks the exception as pending; Java sees it when this native method returns,
    // so the throw stays the last step.
    engine::log("nativeSetPaths: %s", error.c_str());
    // The method returns nothing: the refusal reaches the host as an
    // unchecked exception, which needs no change on the Java side.
    if (jclass type = env->FindClass("java/lang/IllegalStateException")) env->ThrowNew(type, error.c_str());
  });
}

JNIEXPORT void JNICALL Java_com_vantor_lib_VantorRenderer_nativeInit(JNIEnv*, jobject, jint width, jint height) {
  engine::jniBarrier("VantorRenderer.nativeInit", [&] { RendererNativeInit(width, height); });
}

JNIEXPORT void JNICALL Java_com_vantor_lib_VantorRenderer_nativeRender(JNIEnv*, jobject) {
  engine::jniBarrier("nativeRender", [] {
    using Clock = std::chrono::steady_clock;
    // Set on the first call only, just before the current time is read, so the first frame gets a
    // step close to zero.
    static Clock::time_point last = Clock::now();
    Clock::time_point now = Clock::now();
    RendererDrawFrame(std::chrono::duration<float>(now - last).count());
    // Stores the frame's start, not its end, so drawing time counts in the next step: starts at
    // 100 ms and 116 ms give 0.016 s. If the frame throws, this is skipped and the next step spans
    // both.
    last = now;
  });
}

JNIEXPORT void JNICALL Java_com_vantor_lib_VantorRenderer_nativeOnPause(JNIEnv*, jobject) {
  engine::jniBarrier("nativeOnPause", [] { RendererOnPause(); });
}

JNIEXPORT void JNICALL Java_com_vantor_lib_VantorRenderer_nativeOnResume(JNIEnv*, jobject) {
  engine::jniBarrier("nativeOnResume", [] { RendererOnResume(); });
}

JNIEXPORT void JNICALL Java_com_vantor_lib_VantorRenderer_nativeTouch(JNIEnv*, jobject, jint phase, jint id, jfloat x,
                                                                      jfloat y) {
  engine::jniBarrier("nativeTouch", [&] { RendererTouch(phase, id, x, y); });
}

JNIEXPORT void JNICALL Java_com_vantor_lib_VantorRenderer_nativeKey(JNIEnv*, jobject, jint keyCode, jboolean pressed) {
  engine::jniBarrier("nativeKey", [&] { RendererKey(keyCode, pressed == JNI_TRUE); });
}

JNIEXPORT void JNICALL Java_com_vantor_Vantor_nativeInit(JNIEnv*, jobject) {
  engine::jniBarrier("Vantor.nativeInit", [] { HostChannelSdkInit(); });
}

// Despite its name, this entry starts nothing: it reports that the film has ended.
JNIEXPORT void JNICALL Java_com_vantor_MediaPlayerActivity_nativeInit(JNIEnv*, jobject) {
  engine::jniBarrier("MediaPlayerActivity.nativeInit", [] { HostMovieEnded(); });
}

}  // extern "C"
