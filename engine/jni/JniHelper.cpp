/*
 * Gives native code a JNIEnv for the thread it runs on and converts text between Java's UTF-16 and
 * standard UTF-8. setJavaVM has to come first, since getEnv takes the VM from g_vm and both the
 * static method lookup and jstring2string depend on getEnv. A thread attached here is noted in a
 * thread-local object whose destructor detaches it. The text functions work through single code
 * points, with appendUtf8 and decodeUtf8 handling the bytes.
 */
#include "engine/jni/JniHelper.h"

#include <atomic>
#include <vector>

#include "engine/base/Log.h"

namespace engine {

namespace {

std::atomic<JavaVM*> g_vm{nullptr};

// Detaches a thread that getEnv attached, when the thread ends; a thread
// that exits while attached keeps the VM from shutting down.
struct AttachedThread {
  // Set only after getEnv's own attach; a thread that was already attached keeps null here and is
  // left attached.
  JavaVM* vm = nullptr;
  ~AttachedThread() {
    if (vm) vm->DetachCurrentThread();
  }
};
thread_local AttachedThread t_attached;

// JNI permits few calls while an exception is pending, so failure paths clear it before going on.
bool clearException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC comes here: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr uint32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i], advancing i; malformed, overlong
// and surrogate sequences give U+FFFD and skip one byte.
uint32_t decodeUtf8(const std::string& text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  int length;
  uint32_t cp;
  uint32_t minimum;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // A sequence cut off by the end of the text is rejected before a byte past it is read.
  if (i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < length; ++k) {
    unsigned char c = byte(i + k);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80, so C0 gives U+FFFD and 80,
  // a lone continuation byte, gives another.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return cp;
}

}  // namespace

void JniHelper::setJavaVM(JavaVM* vm) { g_vm = vm; }

JavaVM* JniHelper::getJavaVM() { return g_vm; }

JNIEnv* JniHelper::getEnv() {
  // Read once, so the null check and the calls below see the same pointer even if setJavaVM runs
  // meanwhile.
  JavaVM* vm = g_vm;
  if (!vm) return nullptr;
  JNIEnv* env = nullptr;
  jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
  if (rc == JNI_OK) return env;
  if (rc != JNI_EDETACHED) {
    log("JniHelper: GetEnv failed (%d)", static_cast<int>(rc));
    return nullptr;
  }
  if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
    log("JniHelper: cannot attach the thread to the Java VM");
    return nullptr;
  }
  t_attached.vm = vm;
  return env;
}

bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* className,
                                    const char* methodName, const char* signature) {
  if (!className || !methodName || !signature) return false;
  JNIEnv* env = getEnv();
  if (!env) return false;
  jclass cls = env->FindClass(className);
  if (!cls) {
    clearException(env);
    log("JniHelper: class %s not found", className);
    return false;
  }
  jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
  if (!method) {
    clearException(env);
    env->DeleteLocalRef(cls);
    log("JniHelper: static method %s.%s%s not found", className, methodName, signature);
    return false;
  }
  // The struct is written only on success, so a failed lookup leaves the caller's values as they
  // were.
  info.env = env;
  info.classID = cls;
  info.methodID = method;
  return true;
}

std::string JniHelper::jstring2string(jstring str) {
  if (!str) return "";
  JNIEnv* env = getEnv();
  if (!env) return "";
  // Read as UTF-16 rather than the VM's modified UTF-8, whose encoding of
  // NUL and of characters beyond the BMP is not standard UTF-8.
  jsize length = env->GetStringLength(str);
  const jchar* chars = env->GetStringChars(str, nullptr);
  if (!chars) {
    clearException(env);
    return "";
  }
  std::string out;
  out.reserve(static_cast<size_t>(length));
  for (jsize i = 0; i < length; ++i) {
    uint32_t unit = chars[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && chars[i + 1] >= 0xDC00 &&
        chars[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (chars[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, unit);
    }
  }
  env->ReleaseStringChars(str, chars);
  return out;
}

jstring JniHelper::newString(JNIEnv* env, const std::string& utf8) {
  if (!env) return nullptr;
  std::vector<jchar> units;
  // UTF-16 never needs more units than there are bytes: four bytes become two units, and a bad
  // byte becomes one.
  units.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = decodeUtf8(utf8, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<jchar>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<jchar>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<jchar>(cp));
    }
  }
  // An empty vector's data() may be null, so NewString gets a real address together with length 0.
  const jchar none = 0;
  jstring str = env->NewString(units.empty() ? &none : units.data(), static_cast<jsize>(units.size()));
  if (!str) clearException(env);
  return str;
}

void JniHelper::deleteLocalRefs(JniMethodInfo& info) {
  if (info.env && info.classID) info.env->DeleteLocalRef(info.classID);
  // With classID null, a second call does nothing.
  info.classID = nullptr;
}

}  // namespace engine
