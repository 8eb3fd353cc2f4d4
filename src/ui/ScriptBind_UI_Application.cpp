// The application rows of the UI module: the clock, the exit and update
// rows, device identity, web pages, films and the network address helper.
#include "src/ui/ScriptBind_UI.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "engine/jni/Device.h"
#include "engine/scene/Director.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "src/net/NetAddress.h"
#include "src/platform/DeviceServices.h"
#include "src/ui/Script_UIBind.h"
#include "src/util/CurrentTime.h"

namespace ui_bind {

using script_args::pushText;

namespace {

std::function<void()>& updateRunner() {
  static std::function<void()> runner;
  return runner;
}

}  // namespace

int GetCurrentTime(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(getCurrentTime() / 1000));
  return 1;
}

int ExitGame(lua_State*) {
  engine::Director* director = engine::Director::getInstance();
  const int status = director->getExitStatus();
  director->end();
  std::fflush(nullptr);
  std::exit(status);
}

int DoVesionUpdate(lua_State*) {
  if (updateRunner()) updateRunner()();
  return 0;
}

int GetUdId(lua_State* L) {
  std::string udid = CUDID::ms_pInstance ? CUDID::ms_pInstance->GetUDID() : "";
  lua_pushlstring(L, udid.data(), udid.size());
  return 1;
}

int IsUseAppStore(lua_State* L) {
  lua_pushboolean(L, 0);
  return 1;
}

int App_ShowWebByUrl(lua_State* L) {
  if (const char* url = script_args::text(L, 1)) engine::Device::openUrl(url);
  return 0;
}

// The function is kept for the film's end even when playback cannot start.
int PlayGameMovie(lua_State* L) {
  std::string path = script_args::textOr(L, 1);
  bool started = CGameVideoPlay::ms_pInstance &&
                 CGameVideoPlay::ms_pInstance->PlayMovieByFile(path, engine::ScriptCallback::take(L, 2),
                                                               script_args::boolean(L, 3));
  lua_pushboolean(L, started);
  return 1;
}

int changeIpAddrByNet(lua_State* L) {
  pushText(L, net_address::GetIpv6ByIpv4(script_args::textOr(L, 1)));
  return 1;
}

}  // namespace ui_bind

void Script_UIBind::SetUpdateRunner(std::function<void()> runner) { ui_bind::updateRunner() = std::move(runner); }
