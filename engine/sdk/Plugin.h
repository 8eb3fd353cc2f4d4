#pragma once
// Channel SDK plug-ins, loaded by name from a registry; the system relies on a
// user-account plug-in reporting results later, on any thread, to its listener.
#include <jni.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

class UserAccountPlugin;

class Plugin {
 public:
  virtual ~Plugin();
  virtual std::string getPluginName() const = 0;
  virtual void setDebugMode(bool debug) = 0;
  // Non-null exactly for user-account plug-ins.
  virtual UserAccountPlugin* asUserAccountPlugin() { return nullptr; }
};

using DeveloperInfo = std::map<std::string, std::string>;

class UserActionListener {
 public:
  virtual ~UserActionListener();
  // May be called on any thread.
  virtual void onActionResult(UserAccountPlugin* plugin, int code, const char* message) = 0;
};

class UserAccountPlugin : public Plugin {
 public:
  UserAccountPlugin* asUserAccountPlugin() override { return this; }

  // Not owned; must outlive the plug-in or be replaced by nullptr first.
  virtual void setActionListener(UserActionListener* listener) = 0;
  virtual void configDeveloperInfo(const DeveloperInfo& info) = 0;
  virtual void login() = 0;
  virtual void logout() = 0;
  virtual void showUserCenter() = 0;
  virtual void showFloatButton(bool show) = 0;
  virtual void setPlayerId(int id) = 0;
  virtual void setZoneId(int id) = 0;
  virtual void setPlayerName(const std::string& name) = 0;
  virtual void setZoneName(const std::string& name) = 0;
  virtual std::string getSessionId() = 0;
  virtual std::string getAge() = 0;
  virtual std::string getUserId() = 0;
  virtual void setStringParam(int key, const std::string& value) = 0;
};

// Owns the loaded plug-ins; a name loads once and stays until unloaded.
class PluginLoader {
 public:
  using Factory = std::function<std::unique_ptr<Plugin>()>;

  static PluginLoader* getInstance();
  // Unloads every plug-in and forgets the loader; the registry stays.
  static void destroyInstance();

  // Replaces an earlier factory of the same name; plug-ins already loaded
  // stay as they are.
  static void registerPlugin(const std::string& name, Factory factory);
  static void unregisterPlugin(const std::string& name);
  static bool isRegistered(const std::string& name);

  // The loaded plug-in of that name, created from its factory on the first
  // call; nullptr when no factory is registered or it made nothing.
  Plugin* loadPlugin(const std::string& name);
  void unloadPlugin(const std::string& name);

 private:
  PluginLoader() = default;
  std::map<std::string, std::unique_ptr<Plugin>> m_loaded;
};

// The plug-in framework's own hold on the Java VM, which Java-side plug-ins
// reach their SDK through.
class PluginJni {
 public:
  static void setJavaVM(JavaVM* vm);
  static JavaVM* getJavaVM();
};

}  // namespace engine
