/*
 * Lets Lua scripts configure, start and watch the resource update. Setters pass names, the server
 * address and time-outs on; the getters are meant for polling, as none of them waits for the
 * update. Most handlers go through VersionUpdateMgr::ms_pInstance and fall back to a fixed value
 * or do nothing while it is null. The server address and the time-outs are kept outside that
 * manager, so they can be set before it exists.
 */
#include "src/app/ScriptBind_Update.h"

#include "engine/base/Log.h"
#include "engine/io/HttpClient.h"
#include "engine/script/ScriptArgs.h"
#include "src/update/FileDownloader.h"
#include "src/update/VersionUpdateMgr.h"

namespace {

// Reads the static pointer afresh on each call; the result may be null and has to be tested.
VersionUpdateMgr* manager() { return VersionUpdateMgr::ms_pInstance; }

int VersionMgr_Start(lua_State*) {
  if (manager()) manager()->BeginUpdate();
  return 0;
}

int VersionMg_ModuleName(lua_State* L) {
  const char* name = script_args::text(L, 1);
  if (name && manager()) manager()->SetModuleName(name);
  return 0;
}

int VersionMgr_OperatorName(lua_State* L) {
  const char* name = script_args::text(L, 1);
  if (name && manager()) manager()->SetOperatorName(name);
  return 0;
}

int VersionMgr_FileServer(lua_State* L) {
  if (const char* address = script_args::text(L, 1)) {
    std::string note;
    // The static base address is replaced even when normalizing leaves a note, which is only
    // logged. Without a readable argument the former address stays.
    OssDownload::BASE_URL = OssDownload::NormalizeBaseUrl(address, &note);
    if (!note.empty()) engine::log("VersionMgr_FileServer: %s", note.c_str());
  }
  return 0;
}

int Net_TimeoutForRead(lua_State* L) {
  engine::HttpClient::getInstance()->setTimeoutForRead(script_args::integer(L, 1));
  return 0;
}

// Beyond the read time-out, which only counts silence: a whole transfer,
// however steadily a server trickles, ends after this long.
int Net_TimeoutForTransfer(lua_State* L) {
  engine::HttpClient::getInstance()->setTimeoutForTransfer(script_args::integer(L, 1));
  return 0;
}

// False while no manager exists, so a script that polls before then simply goes on waiting.
int VersionMgr_UpdateEnd(lua_State* L) {
  lua_pushboolean(L, manager() && manager()->IsCheckFinished());
  return 1;
}

// Three results: kilobytes left, files received, files requested. With 300 KB to go and 2 of 5
// files in, the script gets 300, 2, 5; without a manager, three zeros.
int VersionMgr_GetLeftFileSize(lua_State* L) {
  VersionUpdateMgr* m = manager();
  lua_pushnumber(L, m ? static_cast<double>(m->GetLeftKBytes()) : 0);
  lua_pushnumber(L, m ? m->GetReceivedFileCount() : 0);
  lua_pushnumber(L, m ? m->GetRequestedFileCount() : 0);
  return 3;
}

int VersionMgr_HasAnyErro(lua_State* L) {
  lua_pushnumber(L, manager() ? manager()->GetErrorCode() : 0);
  return 1;
}

// Pushes the number 1 or 0, not a boolean. Lua treats 0 as true, so scripts must compare the
// result with 1.
int VersionMgr_IsSkiped(lua_State* L) {
  lua_pushnumber(L, manager() && manager()->IsSkipped() ? 1 : 0);
  return 1;
}

int VersionMgr_GetCurState(lua_State* L) {
  lua_pushnumber(L, manager() ? manager()->GetCurState() : VersionUpdateMgr::UpdateIdle);
  return 1;
}

// The fallback 1 matches the one packageBaseVersion uses for the cache stamp.
int VersionMgr_GetBaseVersion(lua_State* L) {
  lua_pushnumber(L, manager() ? manager()->GetBaseVersion() : 1);
  return 1;
}

int VersionMgr_GetCurrVersion(lua_State* L) {
  // Either the manager or its local list may be missing; both cases report version 1.
  const VersionUpdateList* list = manager() ? manager()->GetLocalList() : nullptr;
  lua_pushnumber(L, list ? list->version : 1);
  return 1;
}

}  // namespace

// Called from ScriptBind_GameApp::Create with the state that receives the other application
// functions.
void registerUpdateScriptFunctions(lua_State* L) {
  using script_args::guarded;
  static const script_args::Function functions[] = {
      {"VersionMgr_Start", guarded<VersionMgr_Start>},
      {"VersionMg_ModuleName", guarded<VersionMg_ModuleName>},
      {"VersionMgr_OperatorName", guarded<VersionMgr_OperatorName>},
      {"VersionMgr_FileServer", guarded<VersionMgr_FileServer>},
      {"Net_TimeoutForRead", guarded<Net_TimeoutForRead>},
      {"Net_TimeoutForTransfer", guarded<Net_TimeoutForTransfer>},
      {"VersionMgr_UpdateEnd", guarded<VersionMgr_UpdateEnd>},
      {"VersionMgr_GetLeftFileSize", guarded<VersionMgr_GetLeftFileSize>},
      {"VersionMgr_HasAnyErro", guarded<VersionMgr_HasAnyErro>},
      {"VersionMgr_IsSkiped", guarded<VersionMgr_IsSkiped>},
      {"VersionMgr_GetCurState", guarded<VersionMgr_GetCurState>},
      {"VersionMgr_GetBaseVersion", guarded<VersionMgr_GetBaseVersion>},
      {"VersionMgr_GetCurrVersion", guarded<VersionMgr_GetCurrVersion>},
  };
  script_args::registerGlobals(L, functions);
}
