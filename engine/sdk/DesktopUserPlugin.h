#pragma once
// The desktop's "UserHW" account plug-in: answers each request from a worker
// thread after a configured delay, with a configured code and text.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/sdk/Plugin.h"

namespace engine {

class DesktopUserPlugin : public UserAccountPlugin {
 public:
  struct Answer {
    bool given = false;  // false: the request gets no answer
    int code = 0;
    std::string message;
  };

  struct Config {
    int delayMs = 100;
    Answer init{true, 4, "init success"};
    Answer login{true, 0, "login success"};
    Answer logout{true, 3, "logout success"};
    Answer userCenter;
    Answer floatButton;
    std::string sessionId = "desktop-session";
    std::string age = "18";
    std::string userId = "desktop-user";

    // Reads the VANTOR_USERHW_* variables through `lookup` (null: unset);
    // a malformed value keeps the default and is named in `warnings`.
    static Config fromLookup(const std::function<const char*(const char*)>& lookup,
                             std::vector<std::string>* warnings);
  };

  static constexpr const char* kName = "UserHW";

  explicit DesktopUserPlugin(Config config);
  ~DesktopUserPlugin() override;

  // Registers the stand-in unless VANTOR_USERHW is "off", configured from
  // the environment.
  static void registerFromEnvironment();

  std::string getPluginName() const override { return kName; }
  void setDebugMode(bool debug) override;

  void setActionListener(UserActionListener* listener) override;
  void configDeveloperInfo(const DeveloperInfo& info) override;
  void login() override;
  void logout() override;
  void showUserCenter() override;
  void showFloatButton(bool show) override;
  void setPlayerId(int id) override;
  void setZoneId(int id) override;
  void setPlayerName(const std::string& name) override;
  void setZoneName(const std::string& name) override;
  // The configured account facts between a login's answer and a logout's
  // answer; empty otherwise.
  std::string getSessionId() override;
  std::string getAge() override;
  std::string getUserId() override;
  void setStringParam(int key, const std::string& value) override;

  // What the plug-in was given, for checks by the host and tests.
  DeveloperInfo developerInfo() const;
  std::map<int, std::string> stringParams() const;
  bool floatButtonShown() const;
  bool debugMode() const;
  int playerId() const;
  int zoneId() const;
  std::string playerName() const;
  std::string zoneName() const;

 private:
  enum class Effect { None, LoggedIn, LoggedOut };
  struct Pending {
    std::chrono::steady_clock::time_point due;
    Answer answer;
    Effect effect;
  };

  void answerLater(const Answer& answer, Effect effect);
  void run();

  const Config m_config;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<Pending> m_pending;  // in order of due time
  std::thread m_worker;
  bool m_stopping = false;
  UserActionListener* m_listener = nullptr;
  bool m_loggedIn = false;
  bool m_debug = false;
  bool m_floatShown = false;
  DeveloperInfo m_developerInfo;
  std::map<int, std::string> m_stringParams;
  int m_playerId = -1;
  int m_zoneId = -1;
  std::string m_playerName;
  std::string m_zoneName;
};

}  // namespace engine
