/*
 * Keeps a process-wide registry of named factories and one loader that builds a plug-in on the
 * first request and hands back the same object afterwards. A name must be registered before it is
 * loaded. The mutex covers the registry alone, so calls on the loader must not overlap across
 * threads. Pointers from loadPlugin dangle after unloadPlugin or destroyInstance.
 */
#include "engine/sdk/Plugin.h"

#include <atomic>
#include <mutex>

namespace engine {

namespace {

// Factories may be registered from the host before any frame runs, and the
// registry is read when a plug-in loads; guard it for both.
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, PluginLoader::Factory>& registry() {
  static std::map<std::string, PluginLoader::Factory> factories;
  return factories;
}

PluginLoader* g_loader = nullptr;
std::atomic<JavaVM*> g_pluginVm{nullptr};

}  // namespace

Plugin::~Plugin() = default;
UserActionListener::~UserActionListener() = default;

PluginLoader* PluginLoader::getInstance() {
  if (!g_loader) g_loader = new PluginLoader();
  return g_loader;
}

void PluginLoader::destroyInstance() {
  delete g_loader;
  g_loader = nullptr;
}

void PluginLoader::registerPlugin(const std::string& name, Factory factory) {
  std::lock_guard<std::mutex> lock(registryMutex());
  registry()[name] = std::move(factory);
}

void PluginLoader::unregisterPlugin(const std::string& name) {
  std::lock_guard<std::mutex> lock(registryMutex());
  registry().erase(name);
}

bool PluginLoader::isRegistered(const std::string& name) {
  std::lock_guard<std::mutex> lock(registryMutex());
  return registry().count(name) != 0;
}

Plugin* PluginLoader::loadPlugin(const std::string& name) {
  auto loaded = m_loaded.find(name);
  if (loaded != m_loaded.end()) return loaded->second.get();
  Factory factory;
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(name);
    if (it == registry().end()) return nullptr;
    // Copied so the factory runs with the lock released; one that registers a plug-in itself would
    // otherwise lock the non-recursive mutex twice.
    factory = it->second;
  }
  // Calling an empty std::function throws, so it counts as having made nothing. Failures are not
  // stored: the next call tries again.
  std::unique_ptr<Plugin> plugin = factory ? factory() : nullptr;
  if (!plugin) return nullptr;
  Plugin* raw = plugin.get();
  m_loaded[name] = std::move(plugin);
  return raw;
}

void PluginLoader::unloadPlugin(const std::string& name) { m_loaded.erase(name); }

void PluginJni::setJavaVM(JavaVM* vm) { g_pluginVm = vm; }

JavaVM* PluginJni::getJavaVM() { return g_pluginVm; }

}  // namespace engine
