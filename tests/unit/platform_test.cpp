// Platform services: the channel SDK manager's result delivery, the
// developer information, the film service, the device report and the
// platform configuration.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "engine/base/Application.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Scheduler.h"
#include "engine/base/ScriptEngineProtocol.h"
#include "engine/io/FileUtils.h"
#include "engine/jni/Device.h"
#include "engine/scene/Director.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptCallback.h"
#include "engine/sdk/Plugin.h"
#include "src/platform/DeviceServices.h"
#include "src/platform/GameSdkMgr.h"
#include "src/platform/KYReport.h"
#include "src/platform/PlatformConfig.h"
#include "src/util/PriorityLogAssert.h"
#include "src/util/StringTool.h"
#include "tests/unit/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the running application. Tests flip `foreground` directly, and results wait for
// script delivery as long as it is false.
class TestApplication : public engine::Application {
 public:
  bool applicationDidFinishLaunching() override { return true; }
  void applicationDidEnterBackground() override { foreground = false; }
  void applicationWillEnterForeground() override { foreground = true; }
  bool isForeground() const override { return foreground; }
  bool foreground = true;
};

// A user-account plug-in whose results the test reports itself.
class ScriptedPlugin : public engine::UserAccountPlugin {
 public:
  // The plug-in made last, or null once it is destroyed. The loader owns the object, so this is
  // how a test reaches it and sees that it has gone.
  static inline ScriptedPlugin* live = nullptr;
  ScriptedPlugin() { live = this; }
  ~ScriptedPlugin() override { live = nullptr; }

  // Calls the listener at once on the calling thread, as an SDK callback would. The plug-in must
  // have been loaded first, because the listener is null until setActionListener has run.
  void report(int code, const char* message) { listener->onActionResult(this, code, message); }

  std::string getPluginName() const override { return "UserHW"; }
  void setDebugMode(bool on) override { debug = on; }
  void setActionListener(engine::UserActionListener* l) override { listener = l; }
  void configDeveloperInfo(const engine::DeveloperInfo& i) override {
    info = i;
    ++configured;
  }
  void login() override { calls.push_back("login"); }
  void logout() override { calls.push_back("logout"); }
  void showUserCenter() override { calls.push_back("userCenter"); }
  void showFloatButton(bool show) override { calls.push_back(show ? "float on" : "float off"); }
  // Ids and names are recorded with the same first word, so "player 5" comes from the id and
  // "player Ann" from the name.
  void setPlayerId(int id) override { calls.push_back("player " + std::to_string(id)); }
  void setZoneId(int id) override { calls.push_back("zone " + std::to_string(id)); }
  void setPlayerName(const std::string& n) override { calls.push_back("player " + n); }
  void setZoneName(const std::string& n) override { calls.push_back("zone " + n); }
  std::string getSessionId() override { return "s-1"; }
  std::string getAge() override { return "30"; }
  std::string getUserId() override { return "u-1"; }
  void setStringParam(int key, const std::string& value) override {
    calls.push_back("param " + std::to_string(key) + " " + value);
  }

  engine::UserActionListener* listener = nullptr;
  engine::DeveloperInfo info;
  // Counts the hand-overs, so that a second one shows even when it carries the same information.
  int configured = 0;
  // Starts as true so that a test can see the manager switch it off.
  bool debug = true;
  std::vector<std::string> calls;
};

class PlatformTest : public ::testing::Test {
 protected:
  // The files and the log come first, because loading the plug-in reads the configuration and
  // writes log lines. Marking this thread as the main one lets the queue tell results from other
  // threads apart.
  void SetUp() override {
    fs::create_directories(root / "package");
    fs::create_directories(root / "writable");
    engine::FileUtils* files = engine::FileUtils::getInstance();
    ASSERT_TRUE(files->openPackage((root / "package").string()));
    files->setWritablePath((root / "writable/").string());
    cPriorityLogAssert::Initialize((root / "writable/log").c_str(), "vantor", true);

    engine::MainThreadQueue::markMainThread();
    engine::LuaEngine::getInstance()->reload();
    engine::ScriptEngineManager::getInstance()->setScriptEngine(engine::LuaEngine::getInstance());
    stack = engine::LuaEngine::getInstance()->getLuaStack();
    // record() wraps both arguments in tostring, so a call without arguments still leaves
    // "nil:nil". other() joins the code directly and would raise a Lua error for nil.
    ASSERT_EQ(stack->executeString("calls = {} function record(code, message) "
                                   "calls[#calls + 1] = tostring(code) .. ':' .. tostring(message) end "
                                   "function other(code, message) calls[#calls + 1] = 'other ' .. code end"),
              0);
  }

  void TearDown() override {
    // Results still queued would make a new manager.
    engine::MainThreadQueue::getInstance()->drain();
    // The pointer is tested directly because getInstance() would create a manager just to release
    // it. The manager goes before the loader.
    if (GameSdkMgr::s_pIAPOnline) GameSdkMgr::s_pIAPOnline->release();
    engine::PluginLoader::destroyInstance();
    // The registration outlives the loader instance; left in place, it would give a plug-in to the
    // test that runs without one.
    engine::PluginLoader::unregisterPlugin("UserHW");
    engine::ScriptEngineManager::getInstance()->removeScriptEngine();
    cPriorityLogAssert::Terminate();
  }

  void registerPlugin() {
    // Registers only a factory. The object is made on loading, so this must come before loaded().
    engine::PluginLoader::registerPlugin("UserHW", [] { return std::make_unique<ScriptedPlugin>(); });
  }

  // Wraps a global Lua function as a callback. take() does not pop it, so the stack is levelled
  // here.
  std::shared_ptr<engine::ScriptCallback> handler(const char* global) {
    lua_State* L = stack->getLuaState();
    lua_getglobal(L, global);
    auto callback = engine::ScriptCallback::take(L, -1);
    lua_pop(L, 1);
    return callback;
  }

  // One frame as the director runs it: the queue, then the scheduler.
  void frame() {
    // The queue runs first, so a result posted by another thread is applied and can reach its
    // function within the same frame.
    engine::MainThreadQueue::getInstance()->drain();
    engine::Director::getInstance()->getScheduler()->update(1.f / 30);
  }

  std::string calls() {
    // Joins the recorded calls in Lua and reads them back as one text; an empty table gives "",
    // which is what the tests compare with when nothing was called.
    EXPECT_EQ(stack->executeString("result = table.concat(calls, ',')"), 0);
    lua_State* L = stack->getLuaState();
    lua_getglobal(L, "result");
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
  }

  // Reads the log while it is still open for writing. A missing file gives an empty text.
  std::string readLog() {
    std::ifstream in(root / "writable/log/vantor.csv");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  GameSdkMgr* loaded() {
    GameSdkMgr* sdk = GameSdkMgr::getInstance();
    sdk->loadPlugin();
    return sdk;
  }

  // Must stay above `root`: members are initialised in the order of their declaration, and root
  // takes its path from this one.
  test_support::TempFolder folder{"vantor-platform"};
  fs::path root = folder.path();
  engine::LuaStack* stack = nullptr;
  TestApplication app;
};

TEST_F(PlatformTest, AResultFromAnotherThreadReachesTheFunctionOnTheFirstForegroundFrame) {
  registerPlugin();
  GameSdkMgr* sdk = loaded();
  sdk->login(handler("record"));
  app.foreground = false;
  // The join makes sure that the report has finished, so a code that is still 0 means the result
  // is waiting in the queue, not that it has yet to be sent.
  std::thread([] { ScriptedPlugin::live->report(7, "welcome"); }).join();
  EXPECT_EQ(sdk->getLastCode(), 0) << "applied off the main thread";

  // The first frame applies code and message even in the background; only the script call is held
  // back. The second frame shows that it stays held until the application returns.
  frame();
  EXPECT_EQ(sdk->getLastCode(), 7);
  EXPECT_EQ(sdk->getLastMessage(), "welcome");
  frame();
  EXPECT_EQ(calls(), "") << "called in the background";

  app.foreground = true;
  frame();
  EXPECT_EQ(calls(), "7:welcome");
  frame();
  EXPECT_EQ(calls(), "7:welcome") << "called once per result";
  EXPECT_NE(sdk->getPendingHandler(), 0) << "the function stays pending";
}

TEST_F(PlatformTest, ALaterResultCallsThePendingFunctionAgain) {
  registerPlugin();
  GameSdkMgr* sdk = loaded();
  sdk->login(handler("record"));
  // Both results arrive before the frame. The later one overwrites the code and message, and one
  // call is due, not two.
  ScriptedPlugin::live->report(1, "first");
  ScriptedPlugin::live->report(2, "second");
  frame();
  EXPECT_EQ(calls(), "2:second") << "two results before a frame give one call";
  // A null message replaces only the code, so the function gets 5 with the text of the result
  // before it.
  ScriptedPlugin::live->report(5, nullptr);
  frame();
  EXPECT_EQ(calls(), "2:second,5:second") << "no message keeps the last one";
  // A logout without a function also drops the login's pending one, so the result that follows has
  // nobody to go to. The plug-in still receives the request itself.
  sdk->logout(nullptr);
  ScriptedPlugin::live->report(3, "out");
  frame();
  EXPECT_EQ(calls(), "2:second,5:second") << "logout without a function calls nothing";
  EXPECT_EQ(ScriptedPlugin::live->calls, (std::vector<std::string>{"login", "logout"}));
}

// The second login comes before any frame, so the result "1:old" reaches neither the earlier
// function nor the new one. Only a result reported after that login is delivered.
TEST_F(PlatformTest, ANewLoginForgetsAResultNotYetDelivered) {
  registerPlugin();
  GameSdkMgr* sdk = loaded();
  sdk->login(handler("other"));
  ScriptedPlugin::live->report(1, "old");
  sdk->login(handler("record"));
  frame();
  EXPECT_EQ(calls(), "");
  ScriptedPlugin::live->report(2, "new");
  frame();
  EXPECT_EQ(calls(), "2:new");
}

TEST_F(PlatformTest, LogoutResultsGoToTheLogoutFunctionWhichStaysPending) {
  // Codes 3 and 6 must behave alike. Each one moves the logout function into the pending place, so
  // the following result, code 0, goes to record() too and other() is never called.
  for (int code : {3, 6}) {
    registerPlugin();
    GameSdkMgr* sdk = loaded();
    ASSERT_EQ(stack->executeString("calls = {}"), 0);
    sdk->login(handler("other"));
    sdk->setLogoutCallBack(handler("record"));
    ScriptedPlugin::live->report(code, "gone");
    frame();
    EXPECT_EQ(calls(), std::to_string(code) + ":gone") << code;
    ScriptedPlugin::live->report(0, "next");
    frame();
    EXPECT_EQ(calls(), std::to_string(code) + ":gone,0:next") << code;
    EXPECT_FALSE(sdk->isSdkInite()) << code;
    // Each round needs a manager and a plug-in without history, so both are dropped here in the
    // same order as in TearDown.
    sdk->release();
    engine::PluginLoader::destroyInstance();
  }
}

// Code 4 moves the state from -1 to 1. No function has been handed over, so the result changes the
// manager and calls nothing.
TEST_F(PlatformTest, CodeFourInitialisesWithNothingPending) {
  registerPlugin();
  GameSdkMgr* sdk = loaded();
  EXPECT_EQ(sdk->initeState(), -1);
  EXPECT_FALSE(ScriptedPlugin::live->debug) << "debug mode switched off";
  ScriptedPlugin::live->report(4, "ready");
  frame();
  EXPECT_TRUE(sdk->isSdkInite());
  EXPECT_EQ(sdk->initeState(), 1);
  EXPECT_EQ(sdk->getLastMessage(), "ready");
  EXPECT_EQ(calls(), "");

  // Loading has already handed the information over once; once initialised, another request must
  // leave the count at 1.
  sdk->initeSdk();
  EXPECT_EQ(ScriptedPlugin::live->configured, 1) << "no second hand-over once initialised";
  EXPECT_NE(readLog().find("SDK inited"), std::string::npos);
}

TEST_F(PlatformTest, DeveloperInformationComesFromTheConfigurationAndOnlyItsKeysAreLogged) {
  const std::string key(848, 'Q');
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read. The spaces around 202 must be trimmed.
  std::ofstream(root / "package/Platform.cfg") << "HW_APP_ID=101\nHW_APP_FLOATID = 202 \nHW_APP_FLOATKEY=" << key
                                              << "\n";
  // The package was opened before this file existed, so cached look-ups are dropped before the
  // manager asks for it.
  engine::FileUtils::getInstance()->purgeCachedEntries();
  registerPlugin();
  loaded();
  ASSERT_NE(ScriptedPlugin::live, nullptr);
  EXPECT_EQ(ScriptedPlugin::live->info,
            (engine::DeveloperInfo{{"HW_APP_ID", "101"}, {"HW_APP_FLOATID", "202"}, {"HW_APP_FLOATKEY", key}}));
  std::string log = readLog();
  for (const char* name : {"SDK not inited", "HW_APP_ID", "HW_APP_FLOATID", "HW_APP_FLOATKEY"})
    EXPECT_NE(log.find(name), std::string::npos) << name;
  // A run of eight is enough to betray even a shortened value: the log may name the keys but must
  // not show what they hold.
  EXPECT_EQ(log.find("QQQQQQQQ"), std::string::npos);
  EXPECT_EQ(log.find("not set"), std::string::npos);
}

TEST_F(PlatformTest, MissingDeveloperInformationIsNamedInTheLog) {
  registerPlugin();
  loaded();
  // at() throws for an absent key, so this also checks that an unset value is still handed over,
  // as an empty text.
  EXPECT_EQ(ScriptedPlugin::live->info.at("HW_APP_FLOATKEY"), "");
  EXPECT_NE(readLog().find("HW_APP_FLOATKEY is not set in Platform.cfg"), std::string::npos);
}

// No factory is registered, so loading finds nothing. Requests are dropped without an error, but
// the zone id is kept by the manager itself and can still be read.
TEST_F(PlatformTest, WithoutThePluginNothingIsForwardedAndGettersAreEmpty) {
  GameSdkMgr* sdk = loaded();
  EXPECT_FALSE(sdk->isPluginLoaded());
  EXPECT_EQ(sdk->getPluginName(), "");
  EXPECT_EQ(sdk->getSessionId(), "");
  EXPECT_EQ(sdk->getAge(), "");
  EXPECT_EQ(sdk->getUserId(), "");
  sdk->login(handler("record"));
  sdk->showUserCenter();
  sdk->setZoneId(9);
  frame();
  EXPECT_EQ(calls(), "");
  EXPECT_EQ(sdk->getZoneId(), 9);
}

TEST_F(PlatformTest, RequestsAreForwardedToThePlugin) {
  registerPlugin();
  GameSdkMgr* sdk = loaded();
  EXPECT_EQ(sdk->getPluginName(), "UserHW");
  EXPECT_EQ(sdk->getPlayerId(), -1);
  sdk->setPlayerId(5);
  sdk->setZoneId(6);
  sdk->setPlayerName("Ann");
  sdk->setZoneName("North");
  sdk->showFloatButton(true);
  sdk->showUserCenter();
  sdk->setSdkStringParam(3, "x");
  // The list holds the calls in the order made, which checks both the arguments and that each
  // request was forwarded exactly once.
  EXPECT_EQ(ScriptedPlugin::live->calls,
            (std::vector<std::string>{"player 5", "zone 6", "player Ann", "zone North", "float on", "userCenter",
                                      "param 3 x"}));
  EXPECT_EQ(sdk->getPlayerId(), 5);
  EXPECT_EQ(sdk->getSessionId(), "s-1");
  sdk->unloadPlugin();
  // Unloading destroys the object, which clears `live`; after that the getters fall back to empty
  // texts.
  EXPECT_EQ(ScriptedPlugin::live, nullptr);
  EXPECT_EQ(sdk->getUserId(), "");
}

TEST_F(PlatformTest, AFilmEndCallsTheFunctionOnceOnTheMainThread) {
  CGameVideoPlay video;
  CGameVideoPlay::ms_pInstance = &video;
  // Starting fails, yet the function is kept: the reports below reach it.
  EXPECT_FALSE(video.PlayMovieByFile("intro.mp4", handler("record"), false)) << "no host without Java";
  // Two ends are reported but one call is expected, because the first to be handled uses up the
  // function and leaves the handler at 0.
  std::thread([] {
    CGameVideoPlay::reportMovieEnd();
    CGameVideoPlay::reportMovieEnd();
  }).join();
  EXPECT_EQ(calls(), "") << "called off the main thread";
  frame();
  // The function is called without arguments, which record() writes as "nil:nil".
  EXPECT_EQ(calls(), "nil:nil");
  EXPECT_EQ(video.getEndHandler(), 0);

  // The second film replaces the function of the first. No frame is needed afterwards, because a
  // report made on the main thread calls straight away.
  video.PlayMovieByFile("next.mp4", handler("other"), true);
  video.PlayMovieByFile("last.mp4", handler("record"), true);
  CGameVideoPlay::reportMovieEnd();
  EXPECT_EQ(calls(), "nil:nil,nil:nil") << "on the main thread at once, with the latest function";
  // The player is a local object, so the pointer is cleared before it goes.
  CGameVideoPlay::ms_pInstance = nullptr;
}

TEST_F(PlatformTest, DeviceQueriesWithoutAHostAreEmpty) {
  CUDID udid;
  CIDAward award;
  EXPECT_EQ(udid.GetUDID(), "");
  EXPECT_EQ(udid.GetMacAdress(), "");
  EXPECT_EQ(udid.GetKYDevInfo(), "");
  EXPECT_EQ(udid.GetKYEntryData("x"), "");
  EXPECT_EQ(award.GetIDFA(), "");
  EXPECT_EQ(award.GetIDFV(), "");
}

TEST(KYReport, FormatsAndCutsTheReport) {
  EXPECT_EQ(BuildKYReport("ky", "HW", "a=1"), "programme=mirso&appid=ky&channel=HW&a=1");
  // Values are inserted as they are: an empty one keeps its key, the line feed stays, and the last
  // separator is written even with nothing after it.
  EXPECT_EQ(BuildKYReport("", "12\n", ""), "programme=mirso&appid=&channel=12\n&");
  // The fixed part is 36 characters, so the full report would have 2036. It is cut to 1203, which
  // leaves 1167 of the 2000 letters; character 37 is the first of them.
  std::string longReport = BuildKYReport("ky", "HW", std::string(2000, 'z'));
  EXPECT_EQ(longReport.size(), 1203u);
  EXPECT_EQ(longReport.substr(0, 37), "programme=mirso&appid=ky&channel=HW&z");
}

TEST(KYReport, UrlEncodesBytes) {
  // Encoding works on bytes, not characters: a two-byte UTF-8 letter gives two escapes. The row
  // with a NUL needs its explicit length to hold both bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"a b/\xC3\xBC", "a+b%2F%C3%BC"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"=&+%", "%3D%26%2B%25"},
      {std::string("\0\xff", 2), "%00%FF"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(StringTool::UrlEncode(text), encoded) << text;
}

TEST(PlatformConfigFile, ParsesKeyValueLines) {
  std::vector<std::string> problems;
  PlatformConfig config = PlatformConfig::parse(
      "# comment\n\n HW_APP_ID = 12 \r\nKY_APP_ID=a=b\nsecret-looking line\n=no key\nEMPTY=\nHW_APP_ID=13", &problems);
  EXPECT_EQ(config.get("HW_APP_ID"), "13") << "the last line wins";
  EXPECT_EQ(config.get("KY_APP_ID"), "a=b");
  EXPECT_TRUE(config.has("EMPTY"));
  EXPECT_EQ(config.get("EMPTY"), "");
  EXPECT_FALSE(config.has("HW_APP_FLOATKEY"));
  EXPECT_EQ(problems, (std::vector<std::string>{"line 5 is not KEY=VALUE; skipped", "line 6 is not KEY=VALUE; skipped"}));
}

TEST(DeviceService, WebPagesAreRecorded) {
  // The list is shared by the whole process, so earlier entries are dropped first. An empty
  // address is not recorded; the others are kept unchanged, spaces included.
  engine::Device::clearOpenedUrls();
  engine::Device::openUrl("https://example.com/a?b=c d");
  engine::Device::openUrl("");
  engine::Device::openUrl("file:///etc/passwd");
  EXPECT_EQ(engine::Device::openedUrls(),
            (std::vector<std::string>{"https://example.com/a?b=c d", "file:///etc/passwd"}));
}

}  // namespace
