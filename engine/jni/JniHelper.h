#pragma once
// Calls into the Java host: static method lookup by class path, name and
// signature, with a failed lookup leaving no pending Java exception behind.
#include <jni.h>

#include <string>

namespace engine {

struct JniMethodInfo {
  JNIEnv* env = nullptr;
  jclass classID = nullptr;
  jmethodID methodID = nullptr;
};

class JniHelper {
 public:
  // nullptr unregisters the VM; every call below then fails softly.
  static void setJavaVM(JavaVM* vm);
  static JavaVM* getJavaVM();

  // The calling thread's environment, attaching the thread (detached again
  // when it ends) when needed; nullptr without a VM.
  static JNIEnv* getEnv();

  // False when no VM is registered or the class or method is missing. On
  // success info.classID is a local reference: release it with
  // deleteLocalRefs.
  static bool getStaticMethodInfo(JniMethodInfo& info, const char* className,
                                  const char* methodName, const char* signature);

  // Java text to UTF-8; "" for null.
  static std::string jstring2string(jstring str);
  // UTF-8 to a new local Java string (invalid bytes become U+FFFD); nullptr
  // when env is null or the VM is out of memory.
  static jstring newString(JNIEnv* env, const std::string& utf8);

  static void deleteLocalRefs(JniMethodInfo& info);
};

}  // namespace engine
