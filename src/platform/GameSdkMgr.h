#pragma once
// The single owner of the channel's user-account plug-in "UserHW": forwards
// the scripts' account requests to it and calls the script function told
// about a result on the main thread, on a frame while the application is in
// the foreground. Results may arrive on any thread.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Ref.h"
#include "engine/sdk/Plugin.h"

namespace engine {
class ScriptCallback;
}  // namespace engine

class CUserListener : public engine::UserActionListener {
 public:
  // Hands the result to GameSdkMgr::setState on the main thread.
  void onActionResult(engine::UserAccountPlugin* plugin, int code, const char* message) override;
};

class GameSdkMgr : public engine::Ref {
 public:
  static constexpr const char* kPluginName = "UserHW";

  static GameSdkMgr* s_pIAPOnline;
  static GameSdkMgr* getInstance();
  // A script function told about results; replacing one lets it go.
  using Callback = std::shared_ptr<engine::ScriptCallback>;

  ~GameSdkMgr() override;

  void loadPlugin();
  void unloadPlugin();
  bool isPluginLoaded() const { return m_plugin != nullptr; }

  void initeSdk();
  bool isSdkInite() const { return m_initialised; }
  int initeState() const { return m_initialised ? 1 : -1; }
  void ResetState();

  // Asked for before the plug-in has loaded (the host may load it after the
  // first script ran), the request waits and is sent once it loads.
  void login(Callback handler);
  void logout(Callback handler);
  void setLogoutCallBack(Callback handler) { m_logoutHandler = std::move(handler); }
  void showUserCenter();
  void showFloatButton(bool show);
  void setPlayerId(int id);
  void setZoneId(int id);
  void setPlayerName(const std::string& name);
  void setZoneName(const std::string& name);
  std::string getSessionId();
  std::string getAge();
  std::string getUserId();
  std::string getPluginName() const { return m_plugin ? kPluginName : ""; }
  void setSdkStringParam(int key, const std::string& text);
  void setDWB(int, const std::string&, uint32_t) {}

  // Main thread only; CUserListener brings results here.
  void setState(int code, const char* message);
  void sdkActionCheckCallback(float dt);

  int getLastCode() const { return m_lastCode; }
  const std::string& getLastMessage() const { return m_lastMessage; }
  // Handler ids, 0 for none.
  int getPendingHandler() const;
  int getLogoutHandler() const;
  int getZoneId() const { return m_zoneId; }
  int getPlayerId() const { return m_playerId; }

 private:
  GameSdkMgr() = default;
  void scheduleCheck();

  engine::UserAccountPlugin* m_plugin = nullptr;
  CUserListener* m_listener = nullptr;
  int32_t m_lastCode = 0;
  std::string m_lastMessage;
  bool m_initialised = false;
  Callback m_pendingHandler;
  Callback m_logoutHandler;
  enum class Request { None, Login, Logout };
  Request m_waitingRequest = Request::None;
  Callback m_waitingHandler;
  int32_t m_zoneId = -1;
  int32_t m_playerId = -1;
};

// The event interface of the channel's input service. No instance is made on
// this platform; the type exists for code that names it.
class InputInterceptor {
 public:
  virtual void OnKeyCode(int key, int action) = 0;
  virtual void OnConnect(bool connected) = 0;
  virtual void OnTouchControl(int control) = 0;
  virtual void OnError(const char* text) = 0;
  virtual void OnOperateType(int type) = 0;
  virtual void OnPostData(const char* data) = 0;
  virtual void OnInputRequest(const char* title, const char* text) = 0;
  virtual void OnLogin(const char* user, const char* token) = 0;
  virtual void OnLogout(const char* user) = 0;
  virtual ~InputInterceptor() = default;
};

class SdkEventSink : public engine::Ref, public InputInterceptor {
 public:
  void OnKeyCode(int, int) override {}
  void OnConnect(bool) override {}
  void OnTouchControl(int) override {}
  void OnError(const char*) override {}
  void OnOperateType(int) override {}
  void OnPostData(const char*) override {}
  void OnInputRequest(const char*, const char*) override {}
  void OnLogin(const char*, const char*) override {}
  void OnLogout(const char*) override {}
};
