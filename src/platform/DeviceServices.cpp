/*
 * Reaches the device's identity texts and its film player through static Java methods over JNI.
 * The CUDID getters share callStringMethod, which looks the method up, calls it and releases its
 * local references. PlayMovieByFile stores the script function before it starts the film;
 * reportMovieEnd later brings the end to the main thread, where onMovieEndCall takes the function
 * out and calls it.
 */
#include "src/platform/DeviceServices.h"

#include "engine/base/MainThreadQueue.h"
#include "engine/jni/JniHelper.h"
#include "engine/script/ScriptCallback.h"

CUDID* CUDID::ms_pInstance = nullptr;
CIDAward* CIDAward::ms_pInstance = nullptr;
CGameVideoPlay* CGameVideoPlay::ms_pInstance = nullptr;

namespace {

constexpr const char* kUdidClass = "com/vantor/UDID";
constexpr const char* kHostClass = "com/vantor/Vantor";

// A static String method of com/vantor/UDID, with one String argument when
// `argument` is given; "" when the method is missing, fails or returns null.
std::string callStringMethod(const char* method, const char* signature, const std::string* argument) {
  engine::JniMethodInfo info;
  if (!engine::JniHelper::getStaticMethodInfo(info, kUdidClass, method, signature)) return "";
  jstring arg = nullptr;
  if (argument) {
    // The argument can fail to be made; the class reference in info still has to be released
    // before leaving.
    arg = engine::JniHelper::newString(info.env, *argument);
    if (!arg) {
      engine::JniHelper::deleteLocalRefs(info);
      return "";
    }
  }
  // The call is variadic, so the arguments passed must match the signature used for the lookup:
  // "()" takes none, "(Ljava/lang/String;)" takes one jstring.
  auto result = static_cast<jstring>(arg ? info.env->CallStaticObjectMethod(info.classID, info.methodID, arg)
                                         : info.env->CallStaticObjectMethod(info.classID, info.methodID));
  std::string text;
  // A pending Java exception has to be cleared before further JNI work such as reading the string;
  // the result is then ignored and the text stays empty.
  if (info.env->ExceptionCheck()) {
    info.env->ExceptionClear();
  } else if (result) {
    text = engine::JniHelper::jstring2string(result);
  }
  if (result) info.env->DeleteLocalRef(result);
  if (arg) info.env->DeleteLocalRef(arg);
  engine::JniHelper::deleteLocalRefs(info);
  return text;
}

}  // namespace

std::string CUDID::GetUDID() { return callStringMethod("getUDID", "()Ljava/lang/String;", nullptr); }

std::string CUDID::GetKYDevInfo() { return callStringMethod("getKYDevInfo", "()Ljava/lang/String;", nullptr); }

std::string CUDID::GetKYEntryData(const std::string& text) {
  return callStringMethod("encryptKYData", "(Ljava/lang/String;)Ljava/lang/String;", &text);
}

std::string CUDID::GetMacAdress() {
  return callStringMethod("getLocalMacAddress", "()Ljava/lang/String;", nullptr);
}

bool CGameVideoPlay::PlayMovieByFile(const std::string& path, std::shared_ptr<engine::ScriptCallback> onEnd,
                                     bool) {
  // Stored before the Java call, so that an end reported while the film is still starting finds
  // the new function.
  m_endHandler = std::move(onEnd);
  engine::JniMethodInfo info;
  if (!engine::JniHelper::getStaticMethodInfo(info, kHostClass, "PlayMovieByFile", "(Ljava/lang/String;)Z"))
    return false;
  jstring file = engine::JniHelper::newString(info.env, path);
  bool started = false;
  if (file) {
    started = info.env->CallStaticBooleanMethod(info.classID, info.methodID, file) == JNI_TRUE;
    if (info.env->ExceptionCheck()) {
      info.env->ExceptionClear();
      // The value returned by a call that threw means nothing, so it counts as not started.
      started = false;
    }
    info.env->DeleteLocalRef(file);
  }
  engine::JniHelper::deleteLocalRefs(info);
  return started;
}

int CGameVideoPlay::getEndHandler() const { return engine::ScriptCallback::handlerOf(m_endHandler.get()); }

void CGameVideoPlay::onMovieEndCall() {
  // Forgotten before the call: the function may start the next film.
  const std::shared_ptr<engine::ScriptCallback> handler = std::move(m_endHandler);
  // A second end without a new film finds no function and does nothing.
  if (handler) handler->call("end of film", [](lua_State*) { return 0; });
}

void CGameVideoPlay::reportMovieEnd() {
  auto call = [] {
    // The instance is looked up when the call runs, not when it is posted, so one removed in
    // between is not touched.
    if (ms_pInstance) ms_pInstance->onMovieEndCall();
  };
  // On the main thread the script function runs before reportMovieEnd returns; from other threads
  // it runs later, from the queue.
  if (engine::MainThreadQueue::isMainThread())
    call();
  else
    engine::MainThreadQueue::getInstance()->post(call);
}
