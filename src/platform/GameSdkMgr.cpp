/*
 * Passes account requests to the channel plug-in and brings its results back to script functions.
 * A request stores its function as pending; the plug-in answers through CUserListener, which moves
 * to the main thread and calls setState. That records code and message and schedules a per-frame
 * check, and the check calls the pending function once the application is in the foreground.
 * Requests made without a plug-in are kept and sent by loadPlugin. The state has no lock, so it
 * belongs to the main thread.
 */
#include "src/platform/GameSdkMgr.h"

#include <utility>

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "engine/script/ScriptCallback.h"
#include "src/platform/PlatformConfig.h"
#include "src/util/PriorityLogAssert.h"

GameSdkMgr* GameSdkMgr::s_pIAPOnline = nullptr;

namespace {

// Together with the target this key names the one registration; scheduling and unscheduling must
// use the same key.
constexpr const char* kCheckKey = "GameSdkMgr::sdkActionCheckCallback";

// Into the log file; on the system log only at verbose level, since every
// start writes these lines.
void logLine(const char* function, int line, const char* text) {
  cPriorityLogAssert::PreSetting(function, line, 1, false);
  // Passed through "%s" so that a percent sign in the text is not read as a format.
  cPriorityLogAssert::PrintLogSimple("%s", text);
  engine::writeSystemLog(engine::LogPriority::Verbose, engine::kEngineLogTag, text);
}

}  // namespace

void CUserListener::onActionResult(engine::UserAccountPlugin*, int code, const char* message) {
  if (engine::MainThreadQueue::isMainThread()) {
    GameSdkMgr::getInstance()->setState(code, message);
    return;
  }
  // Null and empty messages differ: null keeps the last message.
  bool hasMessage = message != nullptr;
  // Copied because the posted call runs after this function has returned, when the plug-in's
  // message pointer may no longer be valid.
  std::string text = hasMessage ? message : "";
  engine::MainThreadQueue::getInstance()->post([code, hasMessage, text] {
    GameSdkMgr::getInstance()->setState(code, hasMessage ? text.c_str() : nullptr);
  });
}

GameSdkMgr* GameSdkMgr::getInstance() {
  // Creation takes no lock; CUserListener therefore gets here on the main thread only.
  if (!s_pIAPOnline) s_pIAPOnline = new GameSdkMgr();
  return s_pIAPOnline;
}

GameSdkMgr::~GameSdkMgr() {
  // The scheduled check captures this object, so it has to go first. The listener is deleted only
  // after unloadPlugin has detached it from the plug-in.
  engine::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
  unloadPlugin();
  delete m_listener;
  if (s_pIAPOnline == this) s_pIAPOnline = nullptr;
}

void GameSdkMgr::loadPlugin() {
  if (!m_listener) m_listener = new CUserListener();
  engine::Plugin* plugin = engine::PluginLoader::getInstance()->loadPlugin(kPluginName);
  m_plugin = plugin ? plugin->asUserAccountPlugin() : nullptr;
  if (m_plugin) {
    m_plugin->setDebugMode(false);
    // Attached before initeSdk hands over the settings, so that a result arriving during
    // configuration is received.
    m_plugin->setActionListener(m_listener);
  }
  initeSdk();
  if (m_plugin && m_waitingRequest != Request::None) {
    // Taken out before sending, so that a later load does not send the request again. The function
    // travels in its own field because ResetState inside initeSdk has just cleared the pending
    // one; login or logout sets it anew.
    const Request request = std::exchange(m_waitingRequest, Request::None);
    Callback handler = std::exchange(m_waitingHandler, nullptr);
    if (request == Request::Login)
      login(std::move(handler));
    else
      logout(std::move(handler));
  }
}

void GameSdkMgr::unloadPlugin() {
  if (!m_plugin) return;
  m_plugin->setActionListener(nullptr);
  engine::PluginLoader::getInstance()->unloadPlugin(kPluginName);
  m_plugin = nullptr;
}

void GameSdkMgr::initeSdk() {
  // Set by result code 4. From then on a repeated call returns here and leaves a pending exchange
  // untouched.
  if (m_initialised) {
    logLine(__FUNCTION__, __LINE__, "SDK inited");
    return;
  }
  ResetState();
  logLine(__FUNCTION__, __LINE__, "SDK not inited");

  // The values are the build's settings; the private key among them is a
  // secret, so only the keys are ever logged.
  PlatformConfig config = PlatformConfig::load();
  engine::DeveloperInfo info;
  for (const char* key : {PlatformConfig::kAppId, PlatformConfig::kFloatId, PlatformConfig::kFloatKey}) {
    // A missing key is still handed over, as an empty text; the log then names the key and the
    // file.
    info[key] = config.get(key);
    logLine(__FUNCTION__, __LINE__, key);
    if (!config.has(key)) {
      std::string missing = std::string(key) + " is not set in " + PlatformConfig::kFileName;
      logLine(__FUNCTION__, __LINE__, missing.c_str());
    }
  }
  if (m_plugin) m_plugin->configDeveloperInfo(info);
}

void GameSdkMgr::ResetState() {
  m_lastCode = 0;
  m_lastMessage.clear();
  m_pendingHandler.reset();
  // A forgotten result must not reach the function of the next exchange.
  engine::Director::getInstance()->getScheduler()->unschedule(kCheckKey, this);
}

void GameSdkMgr::login(Callback handler) {
  // The reset comes first because it also clears the pending function. The new one is stored
  // before the plug-in is called, since an answer given on the main thread can reach setState
  // before login returns.
  ResetState();
  m_pendingHandler = handler;
  if (m_plugin) {
    m_plugin->login();
  } else {
    // There is one waiting slot: a login followed by a logout before loading sends just the
    // logout.
    m_waitingRequest = Request::Login;
    m_waitingHandler = std::move(handler);
  }
}

void GameSdkMgr::logout(Callback handler) {
  ResetState();
  m_pendingHandler = handler;
  if (m_plugin) {
    m_plugin->logout();
  } else {
    m_waitingRequest = Request::Logout;
    m_waitingHandler = std::move(handler);
  }
}

int GameSdkMgr::getPendingHandler() const { return engine::ScriptCallback::handlerOf(m_pendingHandler.get()); }

int GameSdkMgr::getLogoutHandler() const { return engine::ScriptCallback::handlerOf(m_logoutHandler.get()); }

void GameSdkMgr::showUserCenter() {
  if (m_plugin) m_plugin->showUserCenter();
}

void GameSdkMgr::showFloatButton(bool show) {
  if (m_plugin) m_plugin->showFloatButton(show);
}

void GameSdkMgr::setPlayerId(int id) {
  m_playerId = id;
  if (m_plugin) m_plugin->setPlayerId(id);
}

void GameSdkMgr::setZoneId(int id) {
  m_zoneId = id;
  if (m_plugin) m_plugin->setZoneId(id);
}

void GameSdkMgr::setPlayerName(const std::string& name) {
  if (m_plugin) m_plugin->setPlayerName(name);
}

void GameSdkMgr::setZoneName(const std::string& name) {
  if (m_plugin) m_plugin->setZoneName(name);
}

std::string GameSdkMgr::getSessionId() { return m_plugin ? m_plugin->getSessionId() : ""; }

std::string GameSdkMgr::getAge() { return m_plugin ? m_plugin->getAge() : ""; }

std::string GameSdkMgr::getUserId() { return m_plugin ? m_plugin->getUserId() : ""; }

void GameSdkMgr::setSdkStringParam(int key, const std::string& text) {
  if (m_plugin) m_plugin->setStringParam(key, text);
}

void GameSdkMgr::setState(int code, const char* message) {
  // Results that arrive before the check has run overwrite one another: code 1 and then 2 while in
  // the background give one call, with 2.
  m_lastCode = code;
  if (message) m_lastMessage = message;
  // With a logout function set, codes 3 and 6 go to it even during another exchange: if A waits
  // for a login and B is the logout function, code 3 replaces A with B. Without one, these codes
  // go to the pending function like other results.
  if ((code == 3 || code == 6) && m_logoutHandler) {
    m_pendingHandler = m_logoutHandler;
    scheduleCheck();
    return;
  }
  // There is no return here, so a pending function is told about code 4 as well.
  if (code == 4) m_initialised = true;
  if (m_pendingHandler) scheduleCheck();
}

// Interval 0 with endless repetition runs the check on each frame until it removes itself, which
// lets a result wait for the application to return to the foreground.
void GameSdkMgr::scheduleCheck() {
  // Scheduling the same key again leaves one registration.
  engine::Director::getInstance()->getScheduler()->schedule(
      [this](float dt) { sdkActionCheckCallback(dt); }, this, kCheckKey, 0, engine::Scheduler::kRepeatForever, 0,
      false);
}

void GameSdkMgr::sdkActionCheckCallback(float) {
  engine::Application* app = engine::Application::getInstance();
  // Leaves the registration in place, so the check tries again on a later frame.
  if (app && !app->isForeground()) return;
  // Removed before the call, so that a result the script's function brings
  // about schedules a check of its own.
  engine::Director::getInstance()->getScheduler()->unschedule(kCheckKey, this);
  // Held for the call: the function may start the next exchange.
  const Callback handler = m_pendingHandler;
  if (!handler) return;
  // The pending function is not cleared by the call, so a further result of the same exchange
  // calls it again. It receives two arguments, the code and the message.
  handler->call("channel SDK result", [this](lua_State* L) {
    lua_pushinteger(L, m_lastCode);
    lua_pushlstring(L, m_lastMessage.data(), m_lastMessage.size());
    return 2;
  });
}
