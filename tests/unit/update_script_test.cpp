// The update script functions over a real script state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "engine/base/MainThreadQueue.h"
#include "engine/base/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/io/HttpClient.h"
#include "engine/jni/Device.h"
#include "engine/scene/Director.h"
#include "engine/script/LuaEngine.h"
#include "src/app/ScriptBind_GameApp.h"
#include "src/app/ScriptBind_Update.h"
#include "src/script/LuaFun.h"
#include "src/update/FileDownloader.h"
#include "src/update/Md5.h"
#include "src/update/VersionUpdateMgr.h"
#include "tests/unit/TestSupport.h"

namespace {

class UpdateScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::MainThreadQueue::markMainThread();
    engine::LuaEngine::getInstance()->reload();
    stack = engine::LuaEngine::getInstance()->getLuaStack();
    L = stack->getLuaState();
    CLuaFun::s_luaState = L;
    registerUpdateScriptFunctions(L);
    dir = folder.dir();
    savedBaseUrl = OssDownload::BASE_URL;
    FileDownloader::ms_pInstance = new FileDownloader();
    FileDownloader::ms_pInstance->SetRetryDelay(0);
    VersionUpdateMgr::ms_pInstance = new VersionUpdateMgr();
    VersionUpdateMgr::ms_pInstance->LoadPackVerison();
    VersionUpdateMgr::ms_pInstance->Initialize(dir, dir);
  }
  void TearDown() override {
    VersionUpdateMgr::ms_pInstance->release();
    VersionUpdateMgr::ms_pInstance = nullptr;
    for (int i = 0; i < 100 && FileDownloader::ms_pInstance->getReferenceCount() > 1; ++i) Frame();
    FileDownloader::ms_pInstance->release();
    FileDownloader::ms_pInstance = nullptr;
    OssDownload::BASE_URL = savedBaseUrl;
    engine::HttpClient::getInstance()->setTimeoutForRead(engine::HttpClient::kDefaultReadTimeout);
    CLuaFun::s_luaState = nullptr;
  }
  void Frame() {
    engine::MainThreadQueue::getInstance()->drain();
    engine::Director::getInstance()->getScheduler()->update(1.0f / 30);
    usleep(200);
  }
  void Run(const std::string& code) { ASSERT_EQ(stack->executeString(code), 0) << code; }
  std::string Eval(const std::string& expression) {
    Run("result = table.concat({" + expression + "}, ',')");
    lua_getglobal(L, "result");
    std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return value;
  }

  engine::LuaStack* stack = nullptr;
  lua_State* L = nullptr;
  test_support::TempFolder folder{"update-script"};
  std::string dir;
  std::string savedBaseUrl;
};

TEST_F(UpdateScriptTest, BeforeAnyRun) {
  EXPECT_EQ(Eval("VersionMgr_GetCurState()"), "-1");
  EXPECT_EQ(Eval("VersionMgr_GetCurrVersion()"), "1");
  EXPECT_EQ(Eval("tostring(VersionMgr_UpdateEnd())"), "false");
  EXPECT_EQ(Eval("VersionMgr_HasAnyErro(), VersionMgr_IsSkiped(), VersionMgr_GetBaseVersion()"), "0,0,1");
  EXPECT_EQ(Eval("VersionMgr_GetLeftFileSize()"), "0,0,0");
}

TEST_F(UpdateScriptTest, SettersKeepOnNilAndClearOnEmpty) {
  VersionUpdateMgr* manager = VersionUpdateMgr::ms_pInstance;
  Run("VersionMgr_OperatorName('cn')");
  EXPECT_EQ(manager->GetServerFilePath(), "vantor/cn/1/");
  // Both an explicit nil and a missing argument leave the operator name alone, while the empty
  // string below removes its path segment.
  Run("VersionMgr_OperatorName(nil) VersionMgr_OperatorName()");
  EXPECT_EQ(manager->GetServerFilePath(), "vantor/cn/1/");
  Run("VersionMgr_OperatorName('')");
  EXPECT_EQ(manager->GetServerFilePath(), "vantor/1/");

  Run("VersionMgr_FileServer('http://127.0.0.1:8/res/') VersionMgr_FileServer(nil)");
  EXPECT_EQ(OssDownload::BASE_URL, "http://127.0.0.1:8/res/");

  struct Case {
    const char* call;
    int seconds;
  };
  // Fractions are cut, not rounded (2.9 gives 2), negatives end at 0, and a missing argument
  // counts as 0 instead of keeping the old value.
  for (Case c : {Case{"Net_TimeoutForRead(2.9)", 2}, Case{"Net_TimeoutForRead(-3.7)", 0},
                 Case{"Net_TimeoutForRead(15)", 15}, Case{"Net_TimeoutForRead()", 0}}) {
    Run(c.call);
    EXPECT_EQ(engine::HttpClient::getInstance()->getTimeoutForRead(), c.seconds) << c.call;
  }
}

TEST_F(UpdateScriptTest, ARunThatMissesTheVersionFile) {
  Run("VersionMgr_FileServer('file://" + dir + "no-server/') VersionMg_ModuleName('UpdateUI') VersionMgr_Start()");
  EXPECT_EQ(Eval("VersionMgr_GetCurState()"), "1");
  // Each pass asks the script for the end flag and then pumps one frame. If 2000 passes are not
  // enough, the next check fails instead of the test hanging.
  for (int i = 0; i < 2000 && Eval("tostring(VersionMgr_UpdateEnd())") != "true"; ++i) Frame();
  EXPECT_EQ(Eval("tostring(VersionMgr_UpdateEnd())"), "true");
  EXPECT_EQ(Eval("VersionMgr_HasAnyErro()"), "99031");
  EXPECT_EQ(Eval("VersionMgr_GetCurState()"), "16");
  // The run created the list: its version (the package's) is what counts now.
  EXPECT_EQ(Eval("VersionMgr_GetCurrVersion()"), "1");
  EXPECT_EQ(Eval("VersionMgr_IsSkiped()"), "0");
}

}  // namespace

TEST_F(UpdateScriptTest, ShowWebOpensThePageOfTheVersionFile) {
  ScriptBind_GameApp::Create();
  // The list of opened addresses is static, so entries from earlier tests must go before it is
  // checked for emptiness.
  engine::Device::clearOpenedUrls();
  Run("App_ShowWeb()");
  EXPECT_TRUE(engine::Device::openedUrls().empty()) << "no version file read yet";

  // A server already at the package's version: the run reads the version
  // file, skips, and keeps the page address, the file's third word.
  std::string folder = dir + "server/vantor/1/";
  // The path below server/ has to match what the manager asks for when no operator name is set,
  // "vantor/1/".
  std::filesystem::create_directories(folder);
  FILE* version = std::fopen((folder + "version.ver").c_str(), "w");
  ASSERT_NE(version, nullptr);
  std::fputs("1 1 http://example.invalid/news", version);
  // Closing flushes the text to disk, which must happen before MDFile reads the file for the
  // digest.
  std::fclose(version);
  FILE* digest = std::fopen((folder + "version_md5.ver").c_str(), "w");
  ASSERT_NE(digest, nullptr);
  std::fputs(CMd5().MDFile((folder + "version.ver").c_str()).c_str(), digest);
  std::fclose(digest);

  Run("VersionMgr_FileServer('file://" + dir + "server/') VersionMg_ModuleName('UpdateUI') VersionMgr_Start()");
  for (int i = 0; i < 2000 && Eval("tostring(VersionMgr_UpdateEnd())") != "true"; ++i) Frame();
  ASSERT_EQ(Eval("VersionMgr_HasAnyErro(), VersionMgr_IsSkiped()"), "0,1");
  Run("App_ShowWeb()");
  // Comparing the whole list also shows that the page was opened exactly once.
  EXPECT_EQ(engine::Device::openedUrls(), std::vector<std::string>{"http://example.invalid/news"});
}
