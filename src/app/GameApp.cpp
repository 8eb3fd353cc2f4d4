/*
 * Brings the game up, reloads it and takes it down. The constructor opens the log and the local
 * storage; Initialize then builds the versioned cache path, prepares the engine and the subsystems
 * in a fixed order, and gives the updater and the UI bindings callbacks into this object. Control
 * then passes to Lua: update.lua runs through Update, main.lua through Start. Reset drops the
 * engine caches, makes a fresh Lua state and runs the update script again. The singletons made
 * here are reached through static pointers, which the destructor sets back to null.
 */
#include "src/app/GameApp.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <lua.hpp>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/ScriptEngineProtocol.h"
#include "engine/io/FileUtils.h"
#include "engine/io/HttpClient.h"
#include "engine/io/LocalStorage.h"
#include "engine/jni/JniHelper.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/ProgramBinaryCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/ControlButton.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/Bindings.h"
#include "src/ai/AISystem.h"
#include "src/ai/ScriptBind_AI.h"
#include "src/app/EngineHooks.h"
#include "src/app/ScriptBind_GameApp.h"
#include "src/net/NetAddress.h"
#include "src/net/NetSystem.h"
#include "src/net/ScriptBind_Net.h"
#include "src/platform/DeviceServices.h"
#include "src/platform/GameSdkMgr.h"
#include "src/platform/ScriptBind_DataAnalyse.h"
#include "src/script/AnalyticsStubs.h"
#include "src/script/LuaFun.h"
#include "src/script/PowerManager.h"
#include "src/script/ScriptBind_Common.h"
#include "src/script/ScriptBind_Util.h"
#include "src/script/ScriptModules.h"
#include "src/ui/Script_UIBind.h"
#include "src/ui/SkeletonDataCache.h"
#include "src/update/FileDownloader.h"
#include "src/update/VersionUpdateMgr.h"
#include "src/util/PriorityLogAssert.h"

extern "C" int luaopen_cjson(lua_State* L);

// Takes effect only if set before Initialize creates the VersionUpdateMgr.
bool GameApp::s_wholeUpdateSteps = false;
GameApp* GameApp::ms_pInstance = nullptr;

namespace {

// Lets callers append a name directly: "a" becomes "a/", "a/" stays as it is, and the empty path
// becomes "/".
std::string withSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// These are keys of stored data, so a changed spelling would name a different item and leave the
// old value behind.
const char* const kDefaultStoreItems[] = {"Aoucunt", "PassWord", "Area", "AreaRecently1", "AreaRecently2"};

}  // namespace

GameApp::GameApp() {
  ms_pInstance = this;
  std::string writable = withSlash(engine::FileUtils::getInstance()->getWritablePath());
  cPriorityLogAssert::Initialize((writable + "log").c_str(), "vantor", true);

  engine::localStorageInit(writable + "GameCfg");
  std::string value;
  // A missing "Init" item marks the first run. Writing it keeps later starts from overwriting the
  // stored values with empty text.
  if (!engine::localStorageGetItem("Init", &value)) {
    engine::localStorageSetItem("Init", "LocalStorage_InitOK");
    for (const char* key : kDefaultStoreItems) engine::localStorageSetItem(key, "");
  }
  m_textureListener = new GameTextureCacheListener();
}

GameApp::~GameApp() {
  // The runner captures this object, so it goes before anything it could reach is torn down.
  Script_UIBind::SetUpdateRunner(nullptr);
  // The worker uses this object's members, and destroying a std::thread that is still joinable
  // would end the program.
  if (m_extractThread.joinable()) m_extractThread.join();
  // The slot is cleared only if it still holds this object's listener, so one set by other code
  // stays in place.
  if (engine::TextureCache::getListener() == m_textureListener) engine::TextureCache::setListener(nullptr);
  delete m_textureListener;
  m_textureListener = nullptr;
  delete AISystem::ms_pInstance;
  AISystem::ms_pInstance = nullptr;
  cPowerManager::destroyInstance();
  SkeletonDataCache::destroyInstance();
  if (FileDownloader::ms_pInstance) {
    FileDownloader::ms_pInstance->release();
    FileDownloader::ms_pInstance = nullptr;
  }
  if (VersionUpdateMgr::ms_pInstance) {
    VersionUpdateMgr::ms_pInstance->release();
    VersionUpdateMgr::ms_pInstance = nullptr;
  }
  delete CNetSystem::ms_pInstance;
  CNetSystem::ms_pInstance = nullptr;
  engine::AudioEngine::end();
  cPriorityLogAssert::Terminate();
  engine::ControlButton::unregisterListener();
  engine::MenuItem::unregisterListener();
  engine::HttpClient::destroyInstance();
  engine::ScriptEngineManager::getInstance()->removeScriptEngine();
  engine::Layer::unregisterListener();
  engine::ScriptEngineManager::destroyInstance();
  // Cleared before the Lua engine goes, so that the static pointer does not outlast the state it
  // names.
  CLuaFun::s_luaState = nullptr;
  engine::LuaEngine::destroyInstance();
  engine::localStorageFree();
  delete CIDAward::ms_pInstance;
  CIDAward::ms_pInstance = nullptr;
  delete CUDID::ms_pInstance;
  CUDID::ms_pInstance = nullptr;
  delete CGameVideoPlay::ms_pInstance;
  CGameVideoPlay::ms_pInstance = nullptr;
  if (ms_pInstance == this) ms_pInstance = nullptr;
}

void GameApp::Initialize() {
  if (m_initialized) return;
  m_initialized = true;

  if (!CGameVideoPlay::ms_pInstance) CGameVideoPlay::ms_pInstance = new CGameVideoPlay();
  // The other two device services live as long as the film service.
  if (!CUDID::ms_pInstance) CUDID::ms_pInstance = new CUDID();
  if (!CIDAward::ms_pInstance) CIDAward::ms_pInstance = new CIDAward();

  if (!VersionUpdateMgr::ms_pInstance) {
    VersionUpdateMgr::ms_pInstance = new VersionUpdateMgr();
    // A budget no step reaches (a larger one would overflow the clock).
    if (s_wholeUpdateSteps) VersionUpdateMgr::ms_pInstance->SetCheckSliceBudget(std::chrono::hours(24));
  }
  // The versions must be loaded before the cache path is built from them.
  VersionUpdateMgr::ms_pInstance->LoadPackVerison();

  char versions[32];
  // Base version 1 and pack version 5 give "1_5/", so each version pair has its own cache folder.
  // Two ints take at most 11 characters each; with the underscore, the slash and the NUL that is
  // 25 of the 32 bytes.
  std::snprintf(versions, sizeof versions, "%d_%d/", VersionUpdateMgr::ms_pInstance->GetBaseVersion(),
                VersionUpdateMgr::ms_pInstance->GetPackVersion());
  m_cachePath = withSlash(engine::FileUtils::getInstance()->getWritablePath()) + "quon/" + versions + "caches/";
  m_downloadPath = m_cachePath;

  m_cacheReady = false;
  m_extractedCount = 0;
  m_extractTotal = 0;
  engine::FileUtils::getInstance()->createDirectory(m_cachePath);

  // The order matters: the render step sets the GL view that the next step measures, and the
  // script step reads m_cachePath and runs the module creators.
  PrepareRenderSystem();
  PrepareAssertSystem();
  PrepareNetworkSysytem();
  PrepareLogicSystem();
  PrepareScriptSystem();
  PrepareControlBtnSystem();
  PrepareSoundSystem();
  PrepareLayerSoundSystem();

  if (!FileDownloader::ms_pInstance) FileDownloader::ms_pInstance = new FileDownloader();
  VersionUpdateMgr::ms_pInstance->Initialize(m_cachePath, m_downloadPath);
  // Start's result is dropped here, so the updater does not learn whether main.lua ran.
  VersionUpdateMgr::ms_pInstance->SetGameStarter([this] { Start(); });
  Script_UIBind::SetUpdateRunner([this] { Update(); });
  engine::TextureCache::setListener(m_textureListener);
}

// The program folder lies outside the versioned cache path, so linked programs stay available
// after a version change.
void GameApp::PrepareRenderSystem() {
  engine::Director* director = engine::Director::getInstance();
  director->setOpenGLView(engine::GLView::getSharedView());
  director->setAnimationInterval(1.0 / 30);
  // Programs linked in an earlier run load instead of compiling again.
  engine::ProgramBinaryCache::setFolder(withSlash(engine::FileUtils::getInstance()->getWritablePath()) + "programs/");
}

void GameApp::PrepareAssertSystem() {
  engine::FileUtils* files = engine::FileUtils::getInstance();
  const std::string& c = m_cachePath;
  // The cache folders are listed first, then the paths already set, then the relative folders, so
  // updated files stand ahead of the others. The old paths are read back and kept, so a second run
  // would list entries twice; Initialize's guard prevents that.
  std::vector<std::string> paths = {c, c + "CCB", c + "CCB/CardResources", c + "CCB/CommonFrameWorkRes",
                                    c + "Spine", c + "CCB/GameRes"};
  for (const std::string& p : files->getSearchPaths()) paths.push_back(p);
  for (const char* p : {"CCB", "CCB/CardResources", "CCB/CommonFrameWorkRes", "Spine", "CCB/GameRes"})
    paths.push_back(p);
  files->setSearchPaths(paths);
  files->setSearchResolutionsOrder({"resources-iphonehd"});

  engine::Director* director = engine::Director::getInstance();
  engine::GLView* view = director->getOpenGLView();
  // Without a view the search paths are still set, but the scale factor and design size are left
  // alone.
  if (!view) return;
  engine::Size frame = view->getFrameSize();
  // The layout is landscape: a frame of 1080 by 1920 is swapped to 1920 by 1080, then read back
  // for the sums below.
  if (frame.width < frame.height) {
    view->setFrameSize(frame.height, frame.width);
    frame = view->getFrameSize();
  }
  float designHeight = 375;
  // The height is fixed at 375 and the width follows the frame's shape, held between 563 and 667.
  // A 1920 by 1080 frame gives about 666.7 and keeps that width; 2400 by 1080 gives about 833 and
  // is held to 667; 2048 by 1536 gives 500 and is raised to 563.
  float designWidth = frame.width * designHeight / frame.height;
  director->setContentScaleFactor(2.0f);
  if (designWidth >= 667)
    view->setDesignResolutionSize(667, designHeight, engine::ResolutionPolicy::SHOW_ALL);
  else if (designWidth >= 563)
    view->setDesignResolutionSize(designWidth, designHeight, engine::ResolutionPolicy::NO_BORDER);
  else
    view->setDesignResolutionSize(563, designHeight, engine::ResolutionPolicy::SHOW_ALL);
}

void GameApp::PrepareNetworkSysytem() {
  if (!CNetSystem::ms_pInstance) CNetSystem::ms_pInstance = new CNetSystem();
  engine::HttpClient::getInstance()->setTimeoutForConnect(10);
}

void GameApp::PrepareLogicSystem() {
  if (!AISystem::ms_pInstance) AISystem::ms_pInstance = new AISystem();
  AISystem::ms_pInstance->SetPathListener(ScriptBind_AI::PathListener());
}

// The creators are set before ReloadScriptSystem calls createScriptModules. Reset calls the reload
// alone and relies on these same entries.
void GameApp::PrepareScriptSystem() {
  engine::ScriptEngineManager::getInstance()->setScriptEngine(engine::LuaEngine::getInstance());
  setScriptModule(ScriptModule::Common, &ScriptBind_Common::Create);
  setScriptModule(ScriptModule::Net, &ScriptBind_Net::Create);
  setScriptModule(ScriptModule::UI, &Script_UIBind::Create);
  setScriptModule(ScriptModule::GameApp, &ScriptBind_GameApp::Create);
  setScriptModule(ScriptModule::DataAnalyse, &ScriptBind_DataAnalyse::Create);
  setScriptModule(ScriptModule::AI, &ScriptBind_AI::Create);
  setScriptModule(ScriptModule::Util, &ScriptBind_Util::Create);
  ReloadScriptSystem();
}

void GameApp::PrepareControlBtnSystem() { engine::ControlButton::registerListener(new ControlButtonSoundListener()); }

void GameApp::PrepareSoundSystem() { engine::MenuItem::registerListener(new MenuItemSoundListener()); }

void GameApp::PrepareLayerSoundSystem() { engine::Layer::registerListener(new LayerSelectListener()); }

void GameApp::ReloadScriptSystem() {
  engine::LuaEngine* luaEngine = engine::LuaEngine::getInstance();
  luaEngine->reload();
  // Fetched after the reload, because a pointer taken earlier could name the old state.
  lua_State* L = luaEngine->getLuaStack()->getLuaState();

  // A loader in package.preload lets require("cjson") succeed without a script file. lua_setfield
  // pops the function, and the final pop removes the two tables, leaving the stack as it was.
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  lua_pushcfunction(L, script_args::guarded<luaopen_cjson>);
  lua_setfield(L, -2, "cjson");
  lua_pop(L, 2);
  engine::registerLayoutBindings(L);

  luaEngine->addSearchPath(m_cachePath + "script");
  luaEngine->addSearchPath("script");
  // Must come before createScriptModules, since creators such as ScriptBind_AI::Create register
  // their globals in this state.
  CLuaFun::s_luaState = L;
  createScriptModules();
  CLuaFun::sm_catchErrorFunc = &CLuaFun::CatchLuaError;
  engine::registerCryptoBindings(L);
  openAnalyticsStubs(L);
}

// True only if the picture is found, loads, and its script returns status 0; each other case gives
// false.
bool GameApp::PlaySdkLogo() {
  // Most games have no logo: its absence is no news worth a line.
  if (engine::FileUtils::getInstance()->fullPathForFilename("sdkLogo.png").empty()) {
    engine::logVerbose("GameApp: no sdkLogo.png; the update script runs");
    return false;
  }
  // The sprite only proves that the picture loads; it goes with the frame's pool.
  if (!engine::Sprite::create("sdkLogo.png")) return false;
  return engine::LuaEngine::getInstance()->executeScriptFile("script/sdkLogo.lua") == 0;
}

void GameApp::Update() {
  m_updateScriptStatus = engine::LuaEngine::getInstance()->executeScriptFile("script/update.lua");
}

bool GameApp::Start() {
  if (engine::LuaEngine::getInstance()->executeScriptFile("script/main.lua") != 0) return false;
  // OnBegin is called only after main.lua ran without error; its own outcome does not change the
  // result.
  CLuaFun::CallFileFn("OnBegin");
  return true;
}

void GameApp::Pause(bool pause) {
  engine::Director* director = engine::Director::getInstance();
  engine::AudioEngine* audio = engine::AudioEngine::getInstance();
  if (pause) {
    // The game saves what it must while it still may run.
    engine::notifyScriptsOfBackground(true);
    director->stopAnimation();
    audio->pauseBackgroundMusic();
    audio->pauseAllEffects();
  } else {
    // Resuming tells the scripts last, so their handlers run with animation and sound already
    // restarted.
    director->startAnimation();
    audio->resumeBackgroundMusic();
    audio->resumeAllEffects();
    engine::notifyScriptsOfBackground(false);
  }
}

void GameApp::Reset() {
  // Scheduled script entries refer to functions of the old Lua state, so they go before the reload
  // replaces it.
  engine::Director::getInstance()->getScheduler()->unscheduleAllScriptEntries();
  engine::BMFontConfiguration::purgeCachedData();
  engine::AnimationCache::destroyInstance();
  engine::SpriteFrameCache::destroyInstance();
  engine::TextureCache::destroyInstance();
  engine::GLProgramCache::destroyInstance();
  engine::FileUtils::getInstance()->purgeCachedEntries();
  // Handler ids of the old state would name unrelated functions of the new one.
  if (GameSdkMgr::s_pIAPOnline) {
    GameSdkMgr::s_pIAPOnline->ResetState();
    GameSdkMgr::s_pIAPOnline->setLogoutCallBack(nullptr);
  }
  if (CGameVideoPlay::ms_pInstance) CGameVideoPlay::ms_pInstance->forgetEndCall();
  ReloadScriptSystem();
  Update();
}

bool GameApp::isIpv6Net() { return net_address::IsIpv6Net(); }

std::string GameApp::GetIpv6ByIpv4(const std::string& address) { return net_address::GetIpv6ByIpv4(address); }

std::string GameApp::GetVersion() {
  std::string version = "0.0.0";
  engine::JniMethodInfo info;
  if (engine::JniHelper::getStaticMethodInfo(info, "com/vantor/Vantor", "getVersion", "()Ljava/lang/String;")) {
    auto text = static_cast<jstring>(info.env->CallStaticObjectMethod(info.classID, info.methodID));
    // A pending Java exception must be cleared before further JNI calls such as the string
    // conversion below. Without a text the version stays "0.0.0".
    if (info.env->ExceptionCheck()) info.env->ExceptionClear();
    if (text) {
      version = engine::JniHelper::jstring2string(text);
      info.env->DeleteLocalRef(text);
    }
    engine::JniHelper::deleteLocalRefs(info);
  }
  return version;
}

std::string GameApp::GetServerIDFromFile() {
  engine::FileUtils* files = engine::FileUtils::getInstance();
  std::string path = files->fullPathForFilename("ServerID.cfg");
  std::string content;
  // A file that is not empty gives its text up to the first NUL, which may
  // be the empty text; only a missing or empty file gives the default.
  if (!path.empty() && files->getContents(path, false, &content) && !content.empty()) {
    // A std::string can hold NULs, so the length is cut by hand: "S12", a NUL and "x" give "S12".
    // Line ends are kept.
    content.resize(std::strlen(content.c_str()));
    return content;
  }
  return "HW";
}

void GameApp::PrepareChannelSdk() { GameSdkMgr::getInstance()->loadPlugin(); }
