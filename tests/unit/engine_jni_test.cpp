#include <gtest/gtest.h>
#include <jni.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "engine/jni/JniBarrier.h"
#include "engine/jni/JniHelper.h"
#include "tests/unit/TestJavaVm.h"

// The Java VM lives until the process ends (it cannot be created twice), so
// its own allocations are still held at exit; they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\n"; }

using engine::JniHelper;
using engine::JniMethodInfo;

namespace {

constexpr const char* kHostClass = "com/vantor/Vantor";

// A Java VM can be created once per process: every test shares this one.
class JniTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!s_vm) s_vm = startTestJavaVm(VANTOR_TEST_CLASSPATH);
  }

  void SetUp() override {
    ASSERT_NE(s_vm, nullptr) << "the Java VM did not start";
    JniHelper::setJavaVM(s_vm);
  }

  // Calls a static String method taking one String, as the host pattern
  // does: look up, new string, call, convert, release.
  static std::string callWithText(const char* method, const std::string& text) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, kHostClass, method,
                                        "(Ljava/lang/String;)Ljava/lang/String;"))
      return "<not found>";
    jstring arg = JniHelper::newString(info.env, text);
    auto result = static_cast<jstring>(info.env->CallStaticObjectMethod(info.classID, info.methodID, arg));
    std::string out = JniHelper::jstring2string(result);
    info.env->DeleteLocalRef(arg);
    info.env->DeleteLocalRef(result);
    JniHelper::deleteLocalRefs(info);
    return out;
  }

  static std::string callNoArgs(const char* method) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, kHostClass, method, "()Ljava/lang/String;"))
      return "<not found>";
    auto result = static_cast<jstring>(info.env->CallStaticObjectMethod(info.classID, info.methodID));
    std::string out = JniHelper::jstring2string(result);
    info.env->DeleteLocalRef(result);
    JniHelper::deleteLocalRefs(info);
    return out;
  }

  static int codePoints(const std::string& text) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, kHostClass, "codePointCount", "(Ljava/lang/String;)I"))
      return -1;
    jstring arg = JniHelper::newString(info.env, text);
    int count = info.env->CallStaticIntMethod(info.classID, info.methodID, arg);
    info.env->DeleteLocalRef(arg);
    JniHelper::deleteLocalRefs(info);
    return count;
  }

  static JavaVM* s_vm;
};

JavaVM* JniTest::s_vm = nullptr;

TEST_F(JniTest, CallsHostVersion) {
  EXPECT_EQ(JniHelper::getJavaVM(), s_vm);
  JniMethodInfo info;
  ASSERT_TRUE(JniHelper::getStaticMethodInfo(info, kHostClass, "getVersion", "()Ljava/lang/String;"));
  EXPECT_EQ(info.env, JniHelper::getEnv());
  EXPECT_NE(info.classID, nullptr);
  EXPECT_NE(info.methodID, nullptr);
  auto version = static_cast<jstring>(info.env->CallStaticObjectMethod(info.classID, info.methodID));
  EXPECT_EQ(JniHelper::jstring2string(version), "1.2.3");
  info.env->DeleteLocalRef(version);
  JniHelper::deleteLocalRefs(info);
  EXPECT_EQ(info.classID, nullptr);
}

TEST_F(JniTest, FailedLookupsLeaveNoPendingException) {
  struct Case {
    const char* className;
    const char* method;
    const char* signature;
  };
  const Case cases[] = {
      {"com/vantor/Missing", "getVersion", "()Ljava/lang/String;"},
      {"com.vantor.Vantor", "getVersion", "()Ljava/lang/String;"},  // dots are not a class path
      {kHostClass, "missingMethod", "()V"},
      {kHostClass, "getVersion", "()V"},                       // wrong return type
      {kHostClass, "echo", "()Ljava/lang/String;"},            // wrong arguments
      {kHostClass, "getVersion", "not a signature"},
      {nullptr, "getVersion", "()Ljava/lang/String;"},
      {kHostClass, nullptr, "()V"},
      {kHostClass, "getVersion", nullptr},
  };
  JNIEnv* env = JniHelper::getEnv();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className ? c.className : "null") + "." + (c.method ? c.method : "null") +
                 (c.signature ? c.signature : "null"));
    JniMethodInfo info;
    EXPECT_FALSE(JniHelper::getStaticMethodInfo(info, c.className, c.method, c.signature));
    EXPECT_EQ(info.classID, nullptr);
    EXPECT_EQ(info.methodID, nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
  }
  // The caller can go on with Java calls at once.
  EXPECT_EQ(callNoArgs("getVersion"), "1.2.3");
}

TEST_F(JniTest, NullJavaStringIsEmpty) {
  EXPECT_EQ(callNoArgs("getNothing"), "");
  EXPECT_EQ(JniHelper::jstring2string(nullptr), "");
}

TEST_F(JniTest, TextRoundTripsThroughJava) {
  struct Case {
    std::string utf8;
    int codePoints;
  };
  const Case cases[] = {
      {"", 0},
      {"plain ascii", 11},
      {"h\xC3\xA9llo w\xC3\xB6rld", 11},              // héllo wörld
      {"\xE4\xB8\xAD\xE6\x96\x87", 2},                // two CJK characters
      {"\xF0\x9F\x98\x80 smile", 7},                  // beyond the BMP: a surrogate pair in Java
      {std::string("a\0b", 3), 3},                    // an embedded NUL is a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(codePoints(c.utf8), c.codePoints);
    EXPECT_EQ(callWithText("echo", c.utf8), "[" + c.utf8 + "]");
  }
}

TEST_F(JniTest, JavaTextBecomesStandardUtf8) {
  // NUL as a real zero byte and the emoji as four bytes, not the VM's
  // modified UTF-8 forms.
  EXPECT_EQ(callNoArgs("withNulAndEmoji"), std::string("a\0b\xF0\x9F\x98\x80\xC3\xA9", 9));
  EXPECT_EQ(callNoArgs("loneSurrogate"), "x\xEF\xBF\xBDy");
}

TEST_F(JniTest, InvalidUtf8BecomesReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(callWithText("echo", "\xFF"), "[" + replacement + "]");
  EXPECT_EQ(callWithText("echo", "a\xC0\x80" "b"), "[a" + replacement + replacement + "b]");
  EXPECT_EQ(callWithText("echo", "\xE4\xB8"), "[" + replacement + replacement + "]");  // cut short
  EXPECT_EQ(callWithText("echo", "\xED\xA0\x80"), "[" + replacement + replacement + replacement + "]");
}

TEST_F(JniTest, SecondThreadIsAttached) {
  JNIEnv* mainEnv = JniHelper::getEnv();
  std::string version;
  bool wasDetached = false;
  bool sameEnvTwice = false;
  JNIEnv* threadEnv = nullptr;
  std::thread worker([&] {
    JNIEnv* probe = nullptr;
    wasDetached = s_vm->GetEnv(reinterpret_cast<void**>(&probe), JNI_VERSION_1_4) == JNI_EDETACHED;
    threadEnv = JniHelper::getEnv();
    sameEnvTwice = JniHelper::getEnv() == threadEnv;
    version = callNoArgs("getVersion");
  });
  worker.join();
  EXPECT_TRUE(wasDetached);
  ASSERT_NE(threadEnv, nullptr);
  EXPECT_NE(threadEnv, mainEnv);
  EXPECT_TRUE(sameEnvTwice);
  EXPECT_EQ(version, "1.2.3");
}

TEST_F(JniTest, WithoutVmEverythingFailsSoftly) {
  JniHelper::setJavaVM(nullptr);
  EXPECT_EQ(JniHelper::getJavaVM(), nullptr);
  EXPECT_EQ(JniHelper::getEnv(), nullptr);
  JniMethodInfo info;
  EXPECT_FALSE(JniHelper::getStaticMethodInfo(info, kHostClass, "getVersion", "()Ljava/lang/String;"));
  EXPECT_EQ(info.env, nullptr);
  EXPECT_EQ(JniHelper::newString(nullptr, "text"), nullptr);
  JniHelper::deleteLocalRefs(info);
}

// Nothing thrown below an entry point reaches the VM: the entry point logs
// and gives its fallback result.
TEST(JniBarrier, ExceptionsStopAtTheEntryPoint) {
  EXPECT_EQ(engine::jniBarrier("ok", -1, [] { return 7; }), 7);
  EXPECT_EQ(engine::jniBarrier("std", -1, []() -> int { throw std::runtime_error("broken"); }), -1);
  EXPECT_EQ(engine::jniBarrier("other", -1, []() -> int { throw 42; }), -1);
  bool ran = false;
  engine::jniBarrier("void", [&] {
    ran = true;
    throw std::bad_alloc();
  });
  EXPECT_TRUE(ran);
}

}  // namespace
