/*
 * Plays the part of a user-account plug-in on the desktop, with answers configured through
 * environment variables. Each request that has an answer is queued with a due time, and a single
 * worker thread, started by the first such request, applies its effect on the login state and
 * reports it to the listener. One mutex guards the queue and the changeable state; it is released
 * around the listener call, which therefore arrives on the worker thread.
 */
#include "engine/sdk/DesktopUserPlugin.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/base/Log.h"

namespace engine {

namespace {

// "CODE:TEXT" or "none".
bool parseAnswer(const char* text, DesktopUserPlugin::Answer* out) {
  // Tested first because it has no colon and would be rejected below.
  if (std::strcmp(text, "none") == 0) {
    *out = DesktopUserPlugin::Answer{};
    return true;
  }
  // Only the first colon separates, so "3:a:b" gives code 3 and text "a:b". "3:" is accepted with
  // an empty text, ":a" is not.
  const char* colon = std::strchr(text, ':');
  if (!colon || colon == text) return false;
  // The part before the colon is copied so that the end test below can demand that strtol used all
  // of it; "12x:hi" fails there.
  std::string number(text, colon);
  char* end = nullptr;
  errno = 0;
  long code = std::strtol(number.c_str(), &end, 10);
  // The range is checked before the cast because long can be wider than int. On failure the output
  // is left as it was, which is how the default stays.
  if (*end != '\0' || errno == ERANGE || code < INT32_MIN || code > INT32_MAX) return false;
  *out = DesktopUserPlugin::Answer{true, static_cast<int>(code), colon + 1};
  return true;
}

}  // namespace

DesktopUserPlugin::Config DesktopUserPlugin::Config::fromLookup(
    const std::function<const char*(const char*)>& lookup, std::vector<std::string>* warnings) {
  Config config;
  auto warn = [&](const char* name) {
    if (warnings) warnings->push_back(std::string(name) + " is malformed; the default stays");
  };
  if (const char* delay = lookup("VANTOR_USERHW_DELAY_MS")) {
    char* end = nullptr;
    errno = 0;
    long ms = std::strtol(delay, &end, 10);
    // The empty string needs its own test, since strtol then stops at the terminator just as it
    // does after a full number. "250" is accepted, "250ms" and "-1" are not.
    if (*delay == '\0' || *end != '\0' || errno == ERANGE || ms < 0 || ms > 600000)
      warn("VANTOR_USERHW_DELAY_MS");
    else
      config.delayMs = static_cast<int>(ms);
  }
  const std::pair<const char*, Answer*> answers[] = {
      {"VANTOR_USERHW_INIT", &config.init},
      {"VANTOR_USERHW_LOGIN", &config.login},
      {"VANTOR_USERHW_LOGOUT", &config.logout},
      {"VANTOR_USERHW_USERCENTER", &config.userCenter},
      {"VANTOR_USERHW_FLOATBUTTON", &config.floatButton},
  };
  for (const auto& [name, answer] : answers) {
    const char* value = lookup(name);
    // An unset variable keeps the default silently; only a malformed one is reported.
    if (value && !parseAnswer(value, answer)) warn(name);
  }
  const std::pair<const char*, std::string*> facts[] = {
      {"VANTOR_USERHW_SESSION", &config.sessionId},
      {"VANTOR_USERHW_AGE", &config.age},
      {"VANTOR_USERHW_USERID", &config.userId},
  };
  // Taken as it is, so a variable set to the empty string also replaces the default.
  for (const auto& [name, fact] : facts)
    if (const char* value = lookup(name)) *fact = value;
  return config;
}

void DesktopUserPlugin::registerFromEnvironment() {
  const char* mode = std::getenv("VANTOR_USERHW");
  // Only the exact word "off" prevents the registration; an unset variable or another value lets
  // it go on.
  if (mode && std::strcmp(mode, "off") == 0) return;
  std::vector<std::string> warnings;
  Config config = Config::fromLookup([](const char* name) { return std::getenv(name); }, &warnings);
  for (const std::string& w : warnings) log("UserHW: %s", w.c_str());
  // The factory holds its own copy of the settings, so changes to the environment after this have
  // no effect on plug-ins made later.
  PluginLoader::registerPlugin(kName, [config] { return std::make_unique<DesktopUserPlugin>(config); });
}

DesktopUserPlugin::DesktopUserPlugin(Config config) : m_config(std::move(config)) {}

// Answers not yet due are dropped. The flag is set under the mutex so the worker cannot miss it
// between its check and its wait, and the join keeps the members alive until the thread has ended.
// This must not run inside onActionResult, because a thread cannot join itself.
DesktopUserPlugin::~DesktopUserPlugin() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  if (m_worker.joinable()) m_worker.join();
}

void DesktopUserPlugin::setDebugMode(bool debug) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_debug = debug;
}

// The listener is not owned. The worker reads it at delivery, so an answer queued earlier goes to
// whichever listener is set by then.
void DesktopUserPlugin::setActionListener(UserActionListener* listener) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listener = listener;
}

void DesktopUserPlugin::configDeveloperInfo(const DeveloperInfo& info) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_developerInfo = info;
  }
  // Called after the block above has released the mutex, because answerLater locks it again and
  // std::mutex is not recursive.
  answerLater(m_config.init, Effect::None);
}

// The login state changes only when the answer falls due; until then getSessionId, getAge and
// getUserId keep returning what they did before.
void DesktopUserPlugin::login() { answerLater(m_config.login, Effect::LoggedIn); }

void DesktopUserPlugin::logout() { answerLater(m_config.logout, Effect::LoggedOut); }

void DesktopUserPlugin::showUserCenter() { answerLater(m_config.userCenter, Effect::None); }

void DesktopUserPlugin::showFloatButton(bool show) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_floatShown = show;
  }
  answerLater(m_config.floatButton, Effect::None);
}

void DesktopUserPlugin::setPlayerId(int id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_playerId = id;
}

void DesktopUserPlugin::setZoneId(int id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_zoneId = id;
}

void DesktopUserPlugin::setPlayerName(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_playerName = name;
}

void DesktopUserPlugin::setZoneName(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_zoneName = name;
}

std::string DesktopUserPlugin::getSessionId() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_loggedIn ? m_config.sessionId : std::string();
}

std::string DesktopUserPlugin::getAge() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_loggedIn ? m_config.age : std::string();
}

std::string DesktopUserPlugin::getUserId() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_loggedIn ? m_config.userId : std::string();
}

void DesktopUserPlugin::setStringParam(int key, const std::string& value) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_stringParams[key] = value;
}

// Returns a copy, as do the other getters, so the caller holds no reference into guarded state.
DeveloperInfo DesktopUserPlugin::developerInfo() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_developerInfo;
}

std::map<int, std::string> DesktopUserPlugin::stringParams() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_stringParams;
}

bool DesktopUserPlugin::floatButtonShown() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_floatShown;
}

bool DesktopUserPlugin::debugMode() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_debug;
}

int DesktopUserPlugin::playerId() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_playerId;
}

int DesktopUserPlugin::zoneId() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_zoneId;
}

std::string DesktopUserPlugin::playerName() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_playerName;
}

std::string DesktopUserPlugin::zoneName() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_zoneName;
}

void DesktopUserPlugin::answerLater(const Answer& answer, Effect effect) {
  // Without a configured answer the request has neither a callback nor an effect on the login
  // state.
  if (!answer.given) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_stopping) return;
  Pending pending{std::chrono::steady_clock::now() + std::chrono::milliseconds(m_config.delayMs), answer, effect};
  // Equal due times keep the order of the requests.
  auto at = std::upper_bound(m_pending.begin(), m_pending.end(), pending.due,
                             [](auto due, const Pending& p) { return due < p.due; });
  // The queue stays sorted by due time, so the worker needs to look only at the front.
  m_pending.insert(at, std::move(pending));
  // Started under the lock, so two first requests cannot create two workers.
  if (!m_worker.joinable()) m_worker = std::thread(&DesktopUserPlugin::run, this);
  // Wakes a worker that is waiting, whether for work or for a due time, so that it looks at the
  // front again.
  m_wake.notify_all();
}

// Holds the mutex throughout except while waiting and while calling the listener. After each wait
// the loop starts over, so a stop, a new front entry and a spurious wake-up are all handled by the
// same checks.
void DesktopUserPlugin::run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_stopping) {
    if (m_pending.empty()) {
      m_wake.wait(lock);
      continue;
    }
    auto due = m_pending.front().due;
    if (std::chrono::steady_clock::now() < due) {
      m_wake.wait_until(lock, due);
      continue;
    }
    // Taken out of the queue before unlocking, because a request made during the callback may
    // change the queue.
    Pending next = std::move(m_pending.front());
    m_pending.erase(m_pending.begin());
    // The state changes before the listener is told, so getSessionId called from a login callback
    // already gives the session.
    if (next.effect == Effect::LoggedIn) m_loggedIn = true;
    if (next.effect == Effect::LoggedOut) m_loggedIn = false;
    UserActionListener* listener = m_listener;
    // The listener may call back into the plug-in.
    lock.unlock();
    // With no listener set the answer is used up all the same, and its effect remains.
    if (listener) listener->onActionResult(this, next.answer.code, next.answer.message.c_str());
    lock.lock();
  }
}

}  // namespace engine
