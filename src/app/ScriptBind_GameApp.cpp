/*
 * Puts the application's controls within reach of Lua scripts as global functions. Each handler
 * reads its arguments from the Lua stack, calls the application, SDK, device or update object
 * concerned, pushes its results and returns how many it pushed. Create enters them all in the Lua
 * state held by CLuaFun, then has the update functions registered in the same state. Package
 * extraction is spread over several calls: one starts it, two report counts for a progress
 * display, and one tells when waiting can end. Handlers for services that this platform lacks are
 * registered as well, so scripts can call the same names everywhere.
 */
#include "src/app/ScriptBind_GameApp.h"

#include <string>

#include "engine/jni/Device.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "src/app/GameApp.h"
#include "src/app/ScriptBind_Update.h"
#include "src/platform/DeviceServices.h"
#include "src/platform/GameSdkMgr.h"
#include "src/platform/KYReport.h"
#include "src/script/LuaFun.h"
#include "src/update/VersionUpdateMgr.h"
#include "src/util/PointMotion.h"

namespace {

using script_args::pushText;

// Calls a static method, so it works without a GameApp instance, unlike the extraction handlers
// below.
int GameApp_GetVersion(lua_State* L) {
  lua_pushstring(L, GameApp::GetVersion().c_str());
  return 1;
}

// Does nothing, but a script that calls the name still finds a function instead of a nil global.
int GameApp_BOOM(lua_State*) { return 0; }

// Returns while the worker may still be copying, so a script has to poll GameApp_GetCacheState for
// the end. The entries are counted on the calling thread before the worker starts, which can make
// this call itself take a while on a large package. The result is true in every case, even without
// a GameApp, and tells nothing about the outcome.
int GameApp_ExtractApp(lua_State* L) {
  if (GameApp::ms_pInstance) GameApp::ms_pInstance->StartExtractToCacheFolder();
  lua_pushboolean(L, 1);
  return 1;
}

// The total comes from the counting walk that StartExtractToCacheFolder completes before it starts
// the worker, so it no longer changes once GameApp_ExtractApp has returned. No walk takes place
// when the cache is already up to date, and the total is then not raised.
int GameApp_GetExtractTotalCount(lua_State* L) {
  lua_pushinteger(L, GameApp::ms_pInstance ? GameApp::ms_pInstance->m_extractTotal.load() : 0);
  return 1;
}

// Raised by the worker thread while scripts read it, hence the load(). UnzipFileToDir also counts
// an entry that it refuses for its name or size, so this is a progress figure and not the number
// of files written.
int GameApp_GetExtractCurrCount(lua_State* L) {
  lua_pushinteger(L, GameApp::ms_pInstance ? GameApp::ms_pInstance->m_extractedCount.load() : 0);
  return 1;
}

// Turns true when no extraction is needed, when the worker could not be started, or when the
// worker has finished, even if its walk stopped early. It means that waiting is over, not that
// every entry was written.
int GameApp_GetCacheState(lua_State* L) {
  lua_pushboolean(L, GameApp::ms_pInstance && GameApp::ms_pInstance->m_cacheReady);
  return 1;
}

int App_Restart(lua_State*) {
  engine::Director::getInstance()->requestReset();
  return 0;
}

// The handlers below use this pointer without a null test, unlike the ms_pInstance objects, which
// may not exist yet.
GameSdkMgr* sdk() { return GameSdkMgr::getInstance(); }

int App_IsSdkActive(lua_State* L) {
  lua_pushboolean(L, sdk()->isPluginLoaded());
  return 1;
}

int App_SdkInite(lua_State*) {
  sdk()->initeSdk();
  return 0;
}

// Two results in this order: the state number, then the SDK's last message. A script reads them as
// "local state, message = App_SdkIniteState()".
int App_SdkIniteState(lua_State* L) {
  lua_pushinteger(L, sdk()->initeState());
  pushText(L, sdk()->getLastMessage());
  return 2;
}

int App_SdkIsInited(lua_State* L) {
  lua_pushboolean(L, sdk()->isSdkInite());
  return 1;
}

// The callback is taken from argument 1 and passed on to the SDK manager; the call itself gives
// the script no result.
int App_SdkLogin(lua_State* L) {
  sdk()->login(engine::ScriptCallback::take(L, 1));
  return 0;
}

int App_SdkLogout(lua_State* L) {
  sdk()->logout(engine::ScriptCallback::take(L, 1));
  return 0;
}

int App_SdkSetLogoutCallBack(lua_State* L) {
  sdk()->setLogoutCallBack(engine::ScriptCallback::take(L, 1));
  return 0;
}

// Goes through the same setter as App_SdkSetLogoutCallBack, with a null callback in place of the
// script's.
int App_SdkClearLogoutCallBack(lua_State*) {
  sdk()->setLogoutCallBack(nullptr);
  return 0;
}

int App_ShowUserCenter(lua_State*) {
  sdk()->showUserCenter();
  return 0;
}

int App_SdkShowFloatButton(lua_State* L) {
  sdk()->showFloatButton(script_args::boolean(L, 1));
  return 0;
}

int App_SdkGetSessionId(lua_State* L) {
  pushText(L, sdk()->getSessionId());
  return 1;
}

int App_SdkGetAge(lua_State* L) {
  pushText(L, sdk()->getAge());
  return 1;
}

int App_SdkGetUserId(lua_State* L) {
  pushText(L, sdk()->getUserId());
  return 1;
}

int App_GetPluginName(lua_State* L) {
  pushText(L, sdk()->getPluginName());
  return 1;
}

// Argument 1 is the numeric key, argument 2 the text. When no text can be read the setter is not
// called, so leaving the argument out does not clear a value set earlier.
int App_SetSdkStringParam(lua_State* L) {
  int key = script_args::integer(L, 1);
  if (const char* text = script_args::text(L, 2)) sdk()->setSdkStringParam(key, text);
  return 0;
}

// A constant that does not depend on the SDK manager or on the server id that GameApp reads from
// its file.
int App_SdkGetServerId(lua_State* L) {
  lua_pushstring(L, "HW");
  return 1;
}

int App_GetSubVersionName(lua_State* L) {
  lua_pushstring(L, "");
  return 1;
}

// Analytics and other services absent from this platform: any arguments, no
// effect, no results.
int noEffect(lua_State*) { return 0; }

// One result is pushed whether or not the CUDID object exists, so the count returned stays right.
int GetMacAdress(lua_State* L) {
  pushText(L, CUDID::ms_pInstance ? CUDID::ms_pInstance->GetMacAdress() : "");
  return 1;
}

int GetIDFA(lua_State* L) {
  pushText(L, CIDAward::ms_pInstance ? CIDAward::ms_pInstance->GetIDFA() : "");
  return 1;
}

int GetIDFV(lua_State* L) {
  pushText(L, CIDAward::ms_pInstance ? CIDAward::ms_pInstance->GetIDFV() : "");
  return 1;
}

int App_GetKYDevInfo(lua_State* L) {
  pushText(L, CUDID::ms_pInstance ? CUDID::ms_pInstance->GetKYDevInfo() : "");
  return 1;
}

// The second argument is part of the call's form and not used.
int App_EncodeKYInfo(lua_State* L) {
  // The server id comes from the application's own file; only the text to encode is supplied by
  // the script.
  pushText(L, EncodeKYInfo(GameApp::GetServerIDFromFile(), script_args::textOr(L, 1)));
  return 1;
}

// No sharing service on this platform: one result, nil.
int weChatNil(lua_State* L) {
  lua_pushnil(L);
  return 1;
}

// No local address is available on this platform: one result, nil.
int App_GetIPAddress(lua_State* L) {
  lua_pushnil(L);
  return 1;
}

// Without a readable address in argument 1 nothing is opened and the script gets no error.
int App_ShowWebByUrl(lua_State* L) {
  if (const char* url = script_args::text(L, 1)) engine::Device::openUrl(url);
  return 0;
}

// The page named by the server's version file; nothing before one was read.
int App_ShowWeb(lua_State*) {
  VersionUpdateMgr* manager = VersionUpdateMgr::ms_pInstance;
  if (manager && !manager->GetWebPageUrl().empty()) engine::Device::openUrl(manager->GetWebPageUrl());
  return 0;
}

// Recording of the texture cache is switched off in this system: start and
// stop do nothing; cleaning drops the textures nothing uses.
int App_StartRecordTextureCache(lua_State*) { return 0; }

int App_StopRecordTextureCache(lua_State*) { return 0; }

int App_CleanRecordTextureCache(lua_State*) {
  engine::TextureCache::getInstance()->removeUnusedTextures();
  return 0;
}

// The new point belongs to the script.
int ccpLerpBySpeed(lua_State* L) {
  const engine::Vec2* current = script_args::value<engine::Vec2>(L, 1, "Point");
  const engine::Vec2* target = script_args::value<engine::Vec2>(L, 2, "Point");
  const engine::Vec2* from = script_args::value<engine::Vec2>(L, 3, "Point");
  if (!current || !target || !from) return 0;
  const PointMotionStep step =
      LerpBySpeed(*current, *target, *from, script_args::floatNumber(L, 4), script_args::floatNumber(L, 5));
  // The arrival flag is pushed first and the position second; scripts receive them in that order.
  lua_pushboolean(L, step.arrived);
  script_args::pushValue(L, step.position, "Point");
  return 2;
}

}  // namespace

// CLuaFun::s_luaState must already hold the Lua state, because both registrations below use it.
void ScriptBind_GameApp::Create() {
  using script_args::guarded;
  // The strings are the names scripts call, so their spelling, "App_SdkInite" included, is part of
  // the interface and cannot change without the scripts. Several names share noEffect or
  // weChatNil; dropping such a row would make a script's call fail on a nil global.
  static const script_args::Function functions[] = {
      {"GameApp_GetVersion", guarded<GameApp_GetVersion>},
      {"GameApp_BOOM", guarded<GameApp_BOOM>},
      {"App_Restart", guarded<App_Restart>},
      {"App_IsSdkActive", guarded<App_IsSdkActive>},
      {"App_SdkInite", guarded<App_SdkInite>},
      {"App_SdkIniteState", guarded<App_SdkIniteState>},
      {"App_SdkIsInited", guarded<App_SdkIsInited>},
      {"App_SdkLogin", guarded<App_SdkLogin>},
      {"App_SdkLogout", guarded<App_SdkLogout>},
      {"App_SdkSetLogoutCallBack", guarded<App_SdkSetLogoutCallBack>},
      {"App_SdkClearLogoutCallBack", guarded<App_SdkClearLogoutCallBack>},
      {"App_ShowUserCenter", guarded<App_ShowUserCenter>},
      {"App_SdkShowFloatButton", guarded<App_SdkShowFloatButton>},
      {"App_SdkGetSessionId", guarded<App_SdkGetSessionId>},
      {"App_SdkGetAge", guarded<App_SdkGetAge>},
      {"App_SdkGetUserId", guarded<App_SdkGetUserId>},
      {"App_GetPluginName", guarded<App_GetPluginName>},
      {"App_SetSdkStringParam", guarded<App_SetSdkStringParam>},
      {"App_SdkGetServerId", guarded<App_SdkGetServerId>},
      {"App_GetSubVersionName", guarded<App_GetSubVersionName>},
      {"App_SetDWB", guarded<noEffect>},
      {"GetMacAdress", guarded<GetMacAdress>},
      {"GetIDFA", guarded<GetIDFA>},
      {"GetIDFV", guarded<GetIDFV>},
      {"App_GetKYDevInfo", guarded<App_GetKYDevInfo>},
      {"App_EncodeKYInfo", guarded<App_EncodeKYInfo>},
      {"App_KY_initReport", guarded<noEffect>},
      {"App_KY_userloginReport", guarded<noEffect>},
      {"App_KY_registerReport", guarded<noEffect>},
      {"App_KY_userlogoutReport", guarded<noEffect>},
      {"App_KY_makedealReport", guarded<noEffect>},
      {"CKDoLogin", guarded<noEffect>},
      {"CKDoRegister", guarded<noEffect>},
      {"CKDoGuide", guarded<noEffect>},
      {"CKDoPayed", guarded<noEffect>},
      {"CKDoCustom", guarded<noEffect>},
      {"CKDoViewBegin", guarded<noEffect>},
      {"CKDoViewEnd", guarded<noEffect>},
      {"CKDoEvent", guarded<noEffect>},
      {"WeChatIsInstalled", guarded<weChatNil>},
      {"WeChatShareText", guarded<weChatNil>},
      {"WeChatShareImage", guarded<weChatNil>},
      {"WeChatShareLink", guarded<weChatNil>},
      {"App_ShowWebByUrl", guarded<App_ShowWebByUrl>},
      {"App_ShowWeb", guarded<App_ShowWeb>},
      {"App_GetIPAddress", guarded<App_GetIPAddress>},
      {"GameApp_ExtractApp", guarded<GameApp_ExtractApp>},
      {"GameApp_GetExtractTotalCount", guarded<GameApp_GetExtractTotalCount>},
      {"GameApp_GetExtractCurrCount", guarded<GameApp_GetExtractCurrCount>},
      {"GameApp_GetCacheState", guarded<GameApp_GetCacheState>},
      {"App_StartRecordTextureCache", guarded<App_StartRecordTextureCache>},
      {"App_StopRecordTextureCache", guarded<App_StopRecordTextureCache>},
      {"App_CleanRecordTextureCache", guarded<App_CleanRecordTextureCache>},
      {"ccpLerpBySpeed", guarded<ccpLerpBySpeed>},
  };
  script_args::registerGlobals(CLuaFun::s_luaState, functions);
  registerUpdateScriptFunctions(CLuaFun::s_luaState);
}
