/*
 * Registers the application object constructed last as the current one, without owning it, and
 * passes the launch event on to it.
 */
#include "engine/base/Application.h"

#include "engine/base/Log.h"

namespace engine {

namespace {
Application* g_application = nullptr;
}

Application::Application() {
  if (g_application) log("Application: a second application object replaces the first");
  g_application = this;
}

Application::~Application() {
  // A replaced object that dies later must not unregister its successor.
  if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() { return g_application; }

int Application::run() {
  if (!applicationDidFinishLaunching()) log("Application: the launch event reported failure");
  return 0;
}

}  // namespace engine
