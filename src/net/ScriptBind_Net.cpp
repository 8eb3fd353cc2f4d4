#include "src/net/ScriptBind_Net.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/base/RefPtr.h"
#include "engine/io/HttpClient.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"

#include "src/net/NetHttpRequest.h"
#include "src/net/NetSystem.h"
#include "src/script/LuaFun.h"
#include "src/util/StringTool.h"

namespace {

using script_args::boolean;
using script_args::textOr;

// GET gets "?" and the parameters appended, even empty ones; POST sends the
// parameters as the body.
void Send(CNetHttpRequestBase* request, bool post, const std::string& url, const std::string& params) {
  if (post)
    request->HttpPostRequest(url, params.data(), static_cast<uint32_t>(params.size()));
  else
    request->HttpGetRequest(url + "?" + params);
}

int Http_Request(lua_State* L) {
  CNetSystem* system = CNetSystem::ms_pInstance;
  if (!system) return 0;
  SNetInfo info;
  system->QueryNetInfo(info);
  lua_pushnumber(L, info.state);
  if (info.state != 0) return 1;

  info.state = 1;
  system->UpdateNetInfo(info);
  // The pending response holds the request once it is sent.
  auto request = engine::RefPtr<COnceHttpRequest>::adopt(new COnceHttpRequest());
  Send(request.get(), boolean(L, 1), textOr(L, 2), StringTool::ConvertBlankForHttp(textOr(L, 3)));
  lua_pushnumber(L, 1);
  return 2;
}

int Http_Response(lua_State* L) {
  SNetInfo info;
  CNetSystem* system = CNetSystem::ms_pInstance;
  if (system) system->QueryNetInfo(info);
  lua_pushnumber(L, info.state);
  lua_pushnumber(L, info.code);
  const std::string& text = info.code == 200 ? info.body : info.message;
  lua_pushlstring(L, text.data(), text.size());
  if (system && info.state == 2) system->UpdateNetInfo(SNetInfo());
  return 3;
}

int MultiRequest(lua_State* L, bool encodeSpaces) {
  auto success = engine::ScriptCallback::take(L, 1);
  auto failure = engine::ScriptCallback::take(L, 2);
  std::string params = textOr(L, 5);
  if (encodeSpaces) params = StringTool::ConvertBlankForHttp(params);
  auto request =
      engine::RefPtr<CMutilHttpRequest>::adopt(new CMutilHttpRequest(std::move(success), std::move(failure)));
  Send(request.get(), boolean(L, 3), textOr(L, 4), params);
  return 0;
}

int Http_Multi_Request(lua_State* L) { return MultiRequest(L, true); }

int Http_Multi_Request2(lua_State* L) { return MultiRequest(L, false); }

// The body bound of every later script request; a longer body fails the
// request (-1, "Body larger than N bytes"). 0 or less restores 16 MiB.
int Http_SetMaxBodySize(lua_State* L) {
  // Beyond what any body can be is as good as no bound at all.
  constexpr int64_t most = int64_t{1} << 52;
  const int64_t bytes = script_args::saturate<int64_t>(script_args::number(L, 1));
  engine::HttpClient::getInstance()->setMaxBodySize(std::clamp<int64_t>(bytes, 0, most));
  return 0;
}

}  // namespace

void ScriptBind_Net::Create() {
  lua_State* L = CLuaFun::s_luaState;
  if (!L) return;
  using script_args::guarded;
  static const script_args::Function functions[] = {
      {"Http_Request", guarded<Http_Request>},
      {"Http_Response", guarded<Http_Response>},
      {"Http_Multi_Request", guarded<Http_Multi_Request>},
      {"Http_Multi_Request2", guarded<Http_Multi_Request2>},
      {"Http_SetMaxBodySize", guarded<Http_SetMaxBodySize>},
  };
  script_args::registerGlobals(L, functions);
}
