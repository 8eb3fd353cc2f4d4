#include "engine/jni/Device.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/base/Log.h"

extern char** environ;

namespace engine {

namespace {

std::mutex g_mutex;
std::vector<std::string> g_opened;

bool isWebAddress(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// The address goes to the browser as one argument of its own, never through
// a shell, so no text of it can run as a command.
void openInBrowser(const std::string& url) {
  char program[] = "xdg-open";
  std::string argument = url;
  char* argv[] = {program, &argument[0], nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
    log("Device: cannot start xdg-open");
    return;
  }
  // Reaped off the main thread: the browser may take its time.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}

}  // namespace

void Device::openUrl(const std::string& url) {
  if (url.empty()) return;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_opened.size() >= Device::kKeptAddresses) g_opened.erase(g_opened.begin());
    g_opened.push_back(url);
  }
  const char* open = std::getenv("VANTOR_OPEN_WEB");
  if (!open || std::strcmp(open, "1") != 0) return;
  if (!isWebAddress(url)) {
    log("Device: only http and https addresses are opened");
    return;
  }
  openInBrowser(url);
}

std::vector<std::string> Device::openedUrls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_opened;
}

void Device::clearOpenedUrls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_opened.clear();
}

}  // namespace engine
