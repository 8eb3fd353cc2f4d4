#include <gtest/gtest.h>
#include <jni.h>
#include <jvmti.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/jni/JniHelper.h"
#include "src/app/GameApp.h"
#include "src/platform/DeviceServices.h"
#include "src/script/PowerManager.h"
#include "tests/unit/TestJavaVm.h"

// The Java VM lives until the process ends; its allocations are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\n"; }

// The Java VM runs the Android host's own classes (android/src, compiled
// against the stubs): every class and static method that the native side
// looks up there must exist with the signature it asks for, so a rename on
// either side fails here. The VM's JNI functions are intercepted (JVMTI) to
// see each lookup and its answer.
namespace {

struct Lookup {
  std::string what;
  bool found;
};

std::mutex g_mutex;
std::vector<Lookup> g_lookups;
jniNativeInterface* g_original = nullptr;

std::string classNameOf(JNIEnv* env, jclass cls) {
  jclass classClass = g_original->FindClass(env, "java/lang/Class");
  jmethodID getName = g_original->GetMethodID(env, classClass, "getName", "()Ljava/lang/String;");
  auto name = static_cast<jstring>(g_original->CallObjectMethod(env, cls, getName));
  const char* chars = g_original->GetStringUTFChars(env, name, nullptr);
  std::string text = chars;
  g_original->ReleaseStringUTFChars(env, name, chars);
  g_original->DeleteLocalRef(env, name);
  g_original->DeleteLocalRef(env, classClass);
  return text;
}

void record(const std::string& what, bool found) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lookups.push_back({what, found});
}

jclass JNICALL findClass(JNIEnv* env, const char* name) {
  jclass cls = g_original->FindClass(env, name);
  if (!cls) record(std::string("class ") + name, false);
  return cls;
}

jmethodID JNICALL getStaticMethodId(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  jmethodID method = g_original->GetStaticMethodID(env, cls, name, signature);
  // A failed lookup leaves an exception pending; the class name is read first.
  jthrowable pending = g_original->ExceptionOccurred(env);
  if (pending) g_original->ExceptionClear(env);
  record(classNameOf(env, cls) + "." + name + signature, method != nullptr);
  if (pending) {
    g_original->Throw(env, pending);
    g_original->DeleteLocalRef(env, pending);
  }
  return method;
}

JavaVM* startRecordingVm() {
  JavaVM* vm = startTestJavaVm(VANTOR_ANDROID_CLASSPATH);
  if (!vm) return nullptr;
  jvmtiEnv* jvmti = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&jvmti), JVMTI_VERSION_1_2) != JNI_OK) return nullptr;
  if (jvmti->GetJNIFunctionTable(&g_original) != JVMTI_ERROR_NONE) return nullptr;
  static jniNativeInterface table = *g_original;
  table.FindClass = findClass;
  table.GetStaticMethodID = getStaticMethodId;
  if (jvmti->SetJNIFunctionTable(&table) != JVMTI_ERROR_NONE) return nullptr;
  return vm;
}

TEST(AndroidHostTest, EveryHostMethodTheNativeSideCallsExists) {
  JavaVM* vm = startRecordingVm();
  ASSERT_NE(vm, nullptr) << "the Java VM did not start with its JNI functions intercepted";
  engine::JniHelper::setJavaVM(vm);
  CUDID udid;
  CGameVideoPlay films;
  const std::vector<std::pair<const char*, std::function<void()>>> callers = {
      {"GameApp::GetVersion", [] { GameApp::GetVersion(); }},
      {"CUDID::GetUDID", [&] { udid.GetUDID(); }},
      {"CUDID::GetKYDevInfo", [&] { udid.GetKYDevInfo(); }},
      {"CUDID::GetKYEntryData", [&] { udid.GetKYEntryData("programme=mirso"); }},
      {"CUDID::GetMacAdress", [&] { udid.GetMacAdress(); }},
      {"CGameVideoPlay::PlayMovieByFile", [&] { films.PlayMovieByFile("film.mp4", 0, false); }},
      {"cPowerManager::DisableAutoLockScreen", [] { cPowerManager::getInstance()->DisableAutoLockScreen(); }},
      {"cPowerManager::EnableAutoLockScreen", [] { cPowerManager::getInstance()->EnableAutoLockScreen(); }},
  };
  for (const auto& [caller, call] : callers) {
    size_t before = g_lookups.size();
    call();
    ASSERT_GT(g_lookups.size(), before) << caller << " looked nothing up on the host";
    for (size_t i = before; i < g_lookups.size(); ++i)
      EXPECT_TRUE(g_lookups[i].found) << caller << ": the Java host has no " << g_lookups[i].what;
  }
  cPowerManager::destroyInstance();
  engine::JniHelper::setJavaVM(nullptr);
}

}  // namespace
