// The plug-in framework: loading by name from the registry, and the desktop
// stand-in for the channel's account SDK answering from its own thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/sdk/DesktopUserPlugin.h"
#include "engine/sdk/Plugin.h"

namespace {

// A plug-in that reports its own lifetime through a flag owned by the test, so its destruction can
// still be checked when no pointer to it is valid any more.
class PlainPlugin : public engine::Plugin {
 public:
  explicit PlainPlugin(bool* alive) : m_alive(alive) { *m_alive = true; }
  ~PlainPlugin() override { *m_alive = false; }
  std::string getPluginName() const override { return "Plain"; }
  void setDebugMode(bool) override {}

 private:
  // Not owned. The flag must outlive the plug-in, whose destructor writes to it.
  bool* m_alive;
};

TEST(PluginLoader, LoadsRegisteredNamesOnceUntilUnloaded) {
  bool alive = false;
  int made = 0;
  // The factory captures the test's locals by reference, so it has to be unregistered before the
  // test returns.
  engine::PluginLoader::registerPlugin("Plain", [&] {
    ++made;
    return std::make_unique<PlainPlugin>(&alive);
  });
  engine::PluginLoader* loader = engine::PluginLoader::getInstance();
  EXPECT_EQ(loader->loadPlugin("Unknown"), nullptr);

  engine::Plugin* first = loader->loadPlugin("Plain");
  ASSERT_NE(first, nullptr);
  // A plug-in that is not an account plug-in answers null here, so callers can ask for the
  // interface without a cast.
  EXPECT_EQ(first->asUserAccountPlugin(), nullptr);
  // A second load gives the loaded instance back and does not run the factory; only after an
  // unload does the same name make a new one, raising `made` to 2.
  EXPECT_EQ(loader->loadPlugin("Plain"), first);
  EXPECT_EQ(made, 1);

  loader->unloadPlugin("Plain");
  EXPECT_FALSE(alive);
  ASSERT_NE(loader->loadPlugin("Plain"), nullptr);
  EXPECT_EQ(made, 2);

  // Destroying the loader destroys its loaded plug-ins, but the registry is static and outlives
  // it. The name therefore needs its own unregister call, after which even a new loader finds
  // nothing.
  engine::PluginLoader::destroyInstance();
  EXPECT_FALSE(alive);
  engine::PluginLoader::unregisterPlugin("Plain");
  EXPECT_FALSE(engine::PluginLoader::isRegistered("Plain"));
  EXPECT_EQ(engine::PluginLoader::getInstance()->loadPlugin("Plain"), nullptr);
}

TEST(PluginLoader, AFactoryThatMakesNothingLoadsNothing) {
  engine::PluginLoader::registerPlugin("Empty", [] { return std::unique_ptr<engine::Plugin>(); });
  EXPECT_EQ(engine::PluginLoader::getInstance()->loadPlugin("Empty"), nullptr);
  engine::PluginLoader::unregisterPlugin("Empty");
}

TEST(DesktopUserPluginConfig, ReadsAnswersAndFactsKeepingDefaultsForMalformedValues) {
  // One row per set of variables. The login value is split at its first colon: "-12:no: network"
  // gives the code -12 and the message "no: network". A malformed value keeps the default and adds
  // one warning, while "none" is a valid way to ask for no answer.
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    int delayMs;
    bool loginGiven;
    int loginCode;
    std::string loginMessage;
    size_t warnings;
  } cases[] = {
      {"defaults", {}, 100, true, 0, "login success", 0},
      {"configured", {{"VANTOR_USERHW_DELAY_MS", "7"}, {"VANTOR_USERHW_LOGIN", "-12:no: network"}}, 7, true, -12,
       "no: network", 0},
      {"empty message", {{"VANTOR_USERHW_LOGIN", "5:"}}, 100, true, 5, "", 0},
      {"no answer", {{"VANTOR_USERHW_LOGIN", "none"}}, 100, false, 0, "", 0},
      {"bad code", {{"VANTOR_USERHW_LOGIN", "x1:text"}}, 100, true, 0, "login success", 1},
      {"no colon", {{"VANTOR_USERHW_LOGIN", "12"}}, 100, true, 0, "login success", 1},
      {"code out of range", {{"VANTOR_USERHW_LOGIN", "99999999999:x"}}, 100, true, 0, "login success", 1},
      {"bad delay", {{"VANTOR_USERHW_DELAY_MS", "-3"}}, 100, true, 0, "login success", 1},
      {"empty delay", {{"VANTOR_USERHW_DELAY_MS", ""}}, 100, true, 0, "login success", 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    // Stands in for the environment. An absent name gives null and an empty value gives an empty
    // string, and the two differ: an unset delay is silent, an empty one is warned about.
    auto config = engine::DesktopUserPlugin::Config::fromLookup(
        [&](const char* name) -> const char* {
          auto it = c.env.find(name);
          return it == c.env.end() ? nullptr : it->second.c_str();
        },
        &warnings);
    EXPECT_EQ(config.delayMs, c.delayMs) << c.name;
    EXPECT_EQ(config.login.given, c.loginGiven) << c.name;
    EXPECT_EQ(config.login.code, c.loginCode) << c.name;
    EXPECT_EQ(config.login.message, c.loginMessage) << c.name;
    EXPECT_EQ(warnings.size(), c.warnings) << c.name;
  }
}

// Collects results with the thread they came on.
class RecordingListener : public engine::UserActionListener {
 public:
  struct Result {
    int code;
    std::string message;
    std::thread::id thread;
    std::string sessionAtAnswer;
  };

  // Runs on the plug-in's thread. The session is read before the lock is taken, so this mutex is
  // never held during a call into the plug-in. A null message is stored as an empty string.
  void onActionResult(engine::UserAccountPlugin* plugin, int code, const char* message) override {
    // Calls back into the plug-in, as a real listener may.
    std::string session = plugin->getSessionId();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results.push_back({code, message ? message : "", std::this_thread::get_id(), session});
    m_changed.notify_all();
  }

  size_t count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_results.size();
  }

  // The predicate covers answers that came before the wait as well as spurious wake-ups, and the
  // copy is made under the lock. There is no time limit, so `count` must be a number of answers
  // that will really come.
  std::vector<Result> waitFor(size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_results.size() >= count; });
    return m_results;
  }

 private:
  // Guards m_results, which the plug-in's thread fills while the test thread reads it.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Result> m_results;
};

engine::DesktopUserPlugin::Config quickConfig() {
  engine::DesktopUserPlugin::Config config;
  config.delayMs = 1;
  // Given, code and message. The other requests keep the default configuration.
  config.userCenter = {true, 6, "switched"};
  return config;
}

TEST(DesktopUserPlugin, AnswersInOrderFromAnotherThreadWithTheConfiguredResults) {
  // Declared before the plug-in and so destroyed after it: the worker has stopped by the time the
  // listener goes.
  RecordingListener listener;
  engine::DesktopUserPlugin plugin(quickConfig());
  plugin.setActionListener(&listener);
  plugin.configDeveloperInfo({{"HW_APP_ID", "1"}});
  plugin.showFloatButton(true);  // no answer configured
  plugin.login();
  plugin.showUserCenter();
  plugin.logout();

  // Five requests but four answers, because the float button has none configured. The developer
  // info is the one answered with "init success".
  std::vector<RecordingListener::Result> results = listener.waitFor(4);
  ASSERT_EQ(results.size(), 4u);
  const std::pair<int, const char*> expected[] = {
      {4, "init success"}, {0, "login success"}, {6, "switched"}, {3, "logout success"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(results[i].code, expected[i].first) << i;
    EXPECT_EQ(results[i].message, expected[i].second) << i;
    EXPECT_NE(results[i].thread, std::this_thread::get_id()) << i;
  }
  // Logged in from the login's answer until the logout's answer.
  EXPECT_EQ(results[0].sessionAtAnswer, "");
  // The session is already set when the listener hears of the login and already cleared when it
  // hears of the logout, so a listener can rely on the plug-in's state during the call.
  EXPECT_EQ(results[1].sessionAtAnswer, "desktop-session");
  EXPECT_EQ(results[3].sessionAtAnswer, "");
  EXPECT_EQ(plugin.getUserId(), "");
  EXPECT_EQ(plugin.developerInfo().at("HW_APP_ID"), "1");
  EXPECT_TRUE(plugin.floatButtonShown());
}

TEST(DesktopUserPlugin, KeepsWhatItIsGiven) {
  engine::DesktopUserPlugin plugin(quickConfig());
  plugin.setDebugMode(true);
  plugin.setPlayerId(12);
  plugin.setZoneId(3);
  plugin.setPlayerName("Ann");
  plugin.setZoneName("North");
  plugin.setStringParam(2, "two");
  plugin.setStringParam(2, "second");
  EXPECT_TRUE(plugin.debugMode());
  EXPECT_EQ(plugin.playerId(), 12);
  EXPECT_EQ(plugin.zoneId(), 3);
  EXPECT_EQ(plugin.playerName(), "Ann");
  EXPECT_EQ(plugin.zoneName(), "North");
  // Setting the same key twice keeps the later value only.
  EXPECT_EQ(plugin.stringParams(), (std::map<int, std::string>{{2, "second"}}));
}

TEST(DesktopUserPlugin, DestructionDropsPendingAnswers) {
  RecordingListener listener;
  engine::DesktopUserPlugin::Config config;
  // Ten minutes, far longer than the test may take, so the answer is surely still pending when the
  // plug-in leaves the inner scope.
  config.delayMs = 600000;
  {
    engine::DesktopUserPlugin plugin(config);
    plugin.setActionListener(&listener);
    plugin.login();
  }
  // The worker stopped without waiting for the answer, and never gave it.
  EXPECT_EQ(listener.count(), 0u);
}

}  // namespace
