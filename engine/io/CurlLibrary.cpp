#include "engine/io/CurlLibrary.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>

#include "engine/io/Crypto.h"

namespace engine {

namespace {

CurlFunctions g_curl;

std::mutex g_loadMutex;
std::condition_variable g_loadEnded;
bool g_loadPending = false;  // guarded by g_loadMutex

// An exit handler: a process that exits while a worker opens curl (a script's
// exit does so at once) must not tear the libraries down under it. Bounded,
// so that a worker that never came cannot hold the exit.
void waitForPendingLoad() {
  std::unique_lock<std::mutex> lock(g_loadMutex);
  g_loadEnded.wait_for(lock, std::chrono::seconds(10), [] { return !g_loadPending; });
}

}  // namespace

void expectCurlLoad() {
  static std::once_flag once;
  std::call_once(once, [] {
    // curl's set-up initializes the crypto library, whose own exit clean-up
    // would then be registered after this handler and run before it.
    crypto::setUpLibrary();
    std::atexit(waitForPendingLoad);
  });
  std::lock_guard<std::mutex> lock(g_loadMutex);
  static bool loadedOnce = false;
  if (!loadedOnce) g_loadPending = true;
  loadedOnce = true;
}

bool loadCurl(std::string* error) {
#ifdef __ANDROID__
  // An APK carries its libraries as lib*.so, without version suffixes.
  constexpr const char* kCurlLibrary = "libcurl.so";
#else
  constexpr const char* kCurlLibrary = "libcurl.so.4";
#endif
  bool ready = loadFunctionTable(kCurlLibrary, &g_curl, error);
  static std::once_flag once;
  static bool initialized = false;
  if (ready) std::call_once(once, [] { initialized = g_curl.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  if (ready && !initialized) {
    *error = "curl_global_init failed";
    ready = false;
  }
  {
    std::lock_guard<std::mutex> lock(g_loadMutex);
    g_loadPending = false;
  }
  g_loadEnded.notify_all();
  return ready;
}

const CurlFunctions& curl() { return g_curl; }

}  // namespace engine
