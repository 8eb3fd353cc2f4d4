#include <jni.h>

#include <chrono>

#include "engine/base/AllocatorPolicy.h"
#include "engine/base/Application.h"
#include "engine/base/Director.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/io/HttpClient.h"
#include "engine/jni/JniBarrier.h"
#include "engine/jni/JniHelper.h"
#include "engine/render/GLView.h"
#include "engine/sdk/Plugin.h"
#include "src/app/AppHost.h"
#include "src/app/GameApp.h"
#include "src/jni/RendererEntry.h"
#include "src/platform/DeviceServices.h"

bool HostSetPaths(const std::string& packagePath, const std::string& writablePath) {
  engine::FileUtils* files = engine::FileUtils::getInstance();
  if (!files->openPackage(packagePath)) return false;
  files->setWritablePath(writablePath);
  return true;
}

namespace {
bool isRendererStarted() {
  return engine::Director::getInstance()->getOpenGLView() || engine::GLView::getSharedView();
}
}  // namespace

void RendererNativeInit(int width, int height) {
  if (isRendererStarted()) return;
  RendererNativeInitWithView(
      engine::GLView::createHeadless(static_cast<float>(width), static_cast<float>(height)));
}

void RendererNativeInitWithView(engine::GLView* view) {
  if (!view || isRendererStarted()) return;
  engine::MainThreadQueue::markMainThread();
  engine::GLView::setSharedView(view);
  new AppHost();
  engine::Application::getInstance()->run();
}

bool HostWorkersBusy() {
  return (GameApp::ms_pInstance && GameApp::ms_pInstance->m_extracting) ||
         engine::HttpClient::unfinishedTransfers() > 0;
}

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
  if (engine::Application* app = engine::Application::getInstance()) app->applicationDidEnterBackground();
}

void RendererOnResume() {
  if (engine::Application* app = engine::Application::getInstance()) app->applicationWillEnterForeground();
}

extern "C" {

// Every entry point runs behind the barrier: nothing thrown reaches the VM.

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
  return engine::jniBarrier("JNI_OnLoad", JNI_VERSION_1_4, [vm] {
    engine::mergeFreedBlocksAsTheyGo();
    engine::trimHeapTopOnlyPastThreshold();
    engine::JniHelper::setJavaVM(vm);
    engine::PluginJni::setJavaVM(vm);
    return JNI_VERSION_1_4;
  });
}

JNIEXPORT void JNICALL Java_com_vantor_lib_VantorHelper_nativeSetPaths(JNIEnv*, jclass, jstring packagePath,
                                                                       jstring writablePath) {
  engine::jniBarrier("nativeSetPaths", [&] {
    HostSetPaths(engine::JniHelper::jstring2string(packagePath), engine::JniHelper::jstring2string(writablePath));
  });
}

JNIEXPORT void JNICALL Java_com_vantor_lib_VantorRenderer_nativeInit(JNIEnv*, jobject, jint width, jint height) {
  engine::jniBarrier("VantorRenderer.nativeInit", [&] { RendererNativeInit(width, height); });
}

JNIEXPORT void JNICALL Java_com_vantor_lib_VantorRenderer_nativeRender(JNIEnv*, jobject) {
  engine::jniBarrier("nativeRender", [] {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last = Clock::now();
    Clock::time_point now = Clock::now();
    RendererDrawFrame(std::chrono::duration<float>(now - last).count());
    last = now;
  });
}

JNIEXPORT void JNICALL Java_com_vantor_lib_VantorRenderer_nativeOnPause(JNIEnv*, jobject) {
  engine::jniBarrier("nativeOnPause", [] { RendererOnPause(); });
}

JNIEXPORT void JNICALL Java_com_vantor_lib_VantorRenderer_nativeOnResume(JNIEnv*, jobject) {
  engine::jniBarrier("nativeOnResume", [] { RendererOnResume(); });
}

JNIEXPORT void JNICALL Java_com_vantor_Vantor_nativeInit(JNIEnv*, jobject) {
  engine::jniBarrier("Vantor.nativeInit", [] { HostChannelSdkInit(); });
}

JNIEXPORT void JNICALL Java_com_vantor_MediaPlayerActivity_nativeInit(JNIEnv*, jobject) {
  engine::jniBarrier("MediaPlayerActivity.nativeInit", [] { HostMovieEnded(); });
}

}  // extern "C"
