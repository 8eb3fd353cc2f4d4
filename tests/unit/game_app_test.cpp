// The application spine: package configuration files, the host entry point
// and the life-cycle events.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <jni.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GLView.h"
#include "engine/scene/Director.h"
#include "src/app/AppHost.h"
#include "src/app/GameApp.h"
#include "src/script/LuaFun.h"

#include <lua.hpp>
#include "src/update/VersionUpdateMgr.h"
#include "tests/unit/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Checks the application's start-up path against a throwaway package: the server id and version
// pair read from package files, the native entry points of the built library, and one host taken
// through launch, background, foreground and script start. PackageFolder creates a package and a
// writable directory and points the FileUtils singleton at both, so it has to exist before the
// code under test reads anything. FileUtils, Director, AudioEngine and the GameApp instance are
// shared by the whole process, which is why the table tests open a new folder for each case.
class PackageFolder {
 public:
  PackageFolder() {
    fs::create_directories(root / "package");
    fs::create_directories(root / "writable");
    engine::FileUtils* files = engine::FileUtils::getInstance();
    EXPECT_TRUE(files->openPackage((root / "package").string()));
    files->setWritablePath((root / "writable").string());
  }

  void write(const std::string& name, const std::string& content) {
    fs::create_directories((root / "package" / name).parent_path());
    std::ofstream(root / "package" / name, std::ios::binary) << content;
    // The package is already open when files are written, so cached entries are dropped to let the
    // next read see a new or replaced file; the life-cycle test rewrites script/main.lua three
    // times.
    engine::FileUtils::getInstance()->purgeCachedEntries();
  }

  test_support::TempFolder folder{"vantor-game-app"};
  // Members are initialised in declaration order, so folder has to stay above root.
  fs::path root = folder.path();

 private:
};

// The fallback "HW" depends on the file having no bytes, not on the resulting text being empty: a
// leading NUL gives "". Contents with a NUL carry an explicit length because a plain literal would
// end there.
TEST(GameAppFiles, ServerIdIsTheWholeFileUpToNul) {
  struct Case {
    const char* name;
    bool present;
    std::string content;
    std::string expected;
  } cases[] = {
      {"missing", false, "", "HW"},
      {"empty", true, "", "HW"},
      {"line break kept", true, "12\n", "12\n"},
      {"cut at NUL", true, std::string("ab\0cd", 5), "ab"},
      {"NUL first", true, std::string("\0x", 2), ""},
  };
  for (const Case& c : cases) {
    PackageFolder package;
    if (c.present) package.write("ServerID.cfg", c.content);
    EXPECT_EQ(GameApp::GetServerIDFromFile(), c.expected) << c.name;
  }
}

// The first number is the base version, the second the pack version, split by any mix of blanks
// and line breaks. Each one that cannot be read stays 1 on its own, so " 5\n" gives 5 and 1.
TEST(GameAppFiles, PackVersionFileNamesTheVersions) {
  struct Case {
    const char* name;
    bool present;
    const char* content;
    int base;
    int pack;
  } cases[] = {
      {"missing", false, "", 1, 1},   {"empty", true, "", 1, 1},         {"both", true, "3 7", 3, 7},
      {"lines", true, "2\n9\n", 2, 9}, {"one number", true, " 5\n", 5, 1}, {"not numbers", true, "x y", 1, 1},
  };
  for (const Case& c : cases) {
    PackageFolder package;
    if (c.present) package.write("VerisonPack.cfg", c.content);
    VersionUpdateMgr manager;
    EXPECT_EQ(manager.GetPackVersion(), -1) << "before loading";
    manager.LoadPackVerison();
    EXPECT_EQ(manager.GetBaseVersion(), c.base) << c.name;
    EXPECT_EQ(manager.GetPackVersion(), c.pack) << c.name;
  }
}

TEST(HostEntry, JniOnLoadAnswersVersionOneFour) {
  // RTLD_NOW resolves every function the library needs at load, so an unresolved one fails here
  // with a dlerror text and not later in a call.
  void* library = dlopen(VANTOR_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using OnLoad = jint (*)(JavaVM*, void*);
  auto onLoad = reinterpret_cast<OnLoad>(dlsym(library, "JNI_OnLoad"));
  ASSERT_NE(onLoad, nullptr);
  // 0x10004 is JNI_VERSION_1_4. No JavaVM is passed, so the answer has to come without using one.
  EXPECT_EQ(onLoad(nullptr, nullptr), 0x10004);
  for (const char* entry : {"Java_com_vantor_Vantor_nativeInit", "Java_com_vantor_MediaPlayerActivity_nativeInit",
                            "Java_com_vantor_lib_VantorRenderer_nativeInit"})
    EXPECT_NE(dlsym(library, entry), nullptr) << entry;
}

TEST(AppHostLifeCycle, LaunchBackgroundForeground) {
  PackageFolder package;
  package.write("script/update.lua", "updateRan = true");
  engine::GLView* view = engine::GLView::createHeadless(64, 36);
  ASSERT_NE(view, nullptr);
  engine::GLView::setSharedView(view);

  auto* host = new AppHost();
  ASSERT_NE(GameApp::ms_pInstance, nullptr);
  EXPECT_TRUE(host->isForeground());
  EXPECT_TRUE(host->applicationDidFinishLaunching());
  EXPECT_EQ(engine::Director::getInstance()->getDirectorListener(), host);
  EXPECT_EQ(GameApp::ms_pInstance->m_cachePath, (package.root / "writable").string() + "/quon/1_1/caches/");
  EXPECT_TRUE(fs::is_directory(GameApp::ms_pInstance->m_cachePath));
  EXPECT_EQ(GameApp::ms_pInstance->GetVersionCheckerFilePath(), GameApp::ms_pInstance->m_cachePath + "check.ver");

  // The list is compared whole further down, so requests made during launch have to go first.
  engine::AudioEngine::getInstance()->clearRequests();
  host->applicationDidEnterBackground();
  EXPECT_FALSE(host->isForeground());
  EXPECT_FALSE(engine::Director::getInstance()->isAnimating());
  host->applicationWillEnterForeground();
  EXPECT_TRUE(host->isForeground());
  EXPECT_TRUE(engine::Director::getInstance()->isAnimating());
  const auto& requests = engine::AudioEngine::getInstance()->requests();
  std::vector<std::string> expected = {"pauseBackgroundMusic", "pauseAllEffects", "resumeBackgroundMusic",
                                       "resumeAllEffects"};
  EXPECT_EQ(requests, expected);

  // Start: the main script, then OnBegin; a failing main script stops there,
  // a missing OnBegin still counts as started.
  GameApp* app = GameApp::ms_pInstance;
  struct Case {
    const char* main;
    bool started;
    const char* marker;
  } cases[] = {
      {"function OnBegin() marker = 'began' end", true, "began"},
      {"marker = 'ran' error('main fails') function OnBegin() marker = 'began' end", false, "ran"},
      {"marker = 'no OnBegin' OnBegin = nil", true, "no OnBegin"},
  };
  // The failing script sets marker before its error, so "ran" proves both that it was executed and
  // that no OnBegin followed. The last script clears OnBegin itself, so the case holds even if the
  // state keeps the function from an earlier run.
  for (const Case& c : cases) {
    package.write("script/main.lua", c.main);
    EXPECT_EQ(app->Start(), c.started) << c.main;
    lua_State* L = CLuaFun::s_luaState;
    lua_getglobal(L, "marker");
    EXPECT_STREQ(lua_tostring(L, -1), c.marker) << c.main;
    lua_pop(L, 1);
  }

  delete host;
  EXPECT_EQ(GameApp::ms_pInstance, nullptr);
}

}  // namespace
