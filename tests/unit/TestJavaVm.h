#pragma once
// The Java VM of a test program. JNI allows one per process, so each test
// suite that needs it starts it once and shares it between its tests.
#include <jni.h>

#include <string>

// A VM with the given class path, or nullptr when it does not start.
inline JavaVM* startTestJavaVm(const char* classPath) {
  std::string option = std::string("-Djava.class.path=") + classPath;
  JavaVMOption options[] = {{const_cast<char*>(option.c_str()), nullptr}, {const_cast<char*>("-Xmx64m"), nullptr}};
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = 2;
  args.options = options;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
  return vm;
}
