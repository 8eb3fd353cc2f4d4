#include "src/net/NetHttpRequest.h"

#include <ctime>
#include <string>
#include <vector>

#include "engine/base/ScriptEngineProtocol.h"
#include "engine/io/HttpClient.h"
#include "engine/script/LuaEngine.h"
#include "src/net/HttpDecompress.h"
#include "src/net/NetSystem.h"

CNetHttpRequestBase::CNetHttpRequestBase() {
  std::time_t now = std::time(nullptr);
  char text[64] = {};  // ctime_r writes at most 26 bytes
  if (ctime_r(&now, text)) m_tag = text;
}

void CNetHttpRequestBase::HttpGetRequest(const std::string& url) { Send(url, false, nullptr, 0); }

void CNetHttpRequestBase::HttpPostRequest(const std::string& url, const char* body, uint32_t length) {
  Send(url, true, body, length);
}

void CNetHttpRequestBase::Send(const std::string& url, bool post, const char* body, size_t length) {
  auto* request = new engine::HttpRequest();
  request->setRequestType(post ? engine::HttpRequest::Type::Post : engine::HttpRequest::Type::Get);
  if (post) request->setRequestData(body, length);
  request->setUrl(url);
  request->setTag(m_tag);
  // Decoded on the transfer worker, so a hostile body costs no frame time.
  request->setBodyFilter([](std::vector<char>& body) {
    std::string decoded = DecompressData(body);
    body.assign(decoded.begin(), decoded.end());
  });
  request->setResponseCallback(this, [this](engine::HttpClient* client, engine::HttpResponse* response) {
    OnHttpRequestCompleted(client, response);
  });
  engine::HttpClient::getInstance()->send(request);
  request->release();
}

bool CNetHttpRequestBase::IsOwnResponse(engine::HttpResponse* response) const {
  return response && response->getHttpRequest() && response->getHttpRequest()->getTag() == m_tag;
}

void COnceHttpRequest::OnHttpRequestCompleted(engine::HttpClient*, engine::HttpResponse* response) {
  if (!IsOwnResponse(response)) return;
  CNetSystem* system = CNetSystem::ms_pInstance;
  if (!system) return;
  SNetInfo info;
  info.state = 2;
  if (response->isSucceed()) {
    info.code = 200;
    info.message = ConstStrTable::data[2];
    const std::vector<char>& body = response->getResponseData();
    info.body.assign(body.begin(), body.end());
  } else {
    info.code = response->getResponseCode();
    info.message = response->getErrorBuffer();
    info.body = ConstStrTable::data[3];
  }
  system->UpdateNetInfo(info);
}

namespace {

// An id taken before a reload names nothing in the new state: the answer to
// a request of a game that has restarted is dropped, not reported as a
// script error.
bool Callable(engine::LuaStack* stack, int32_t handler) {
  if (handler < 1 || !stack->pushFunctionByHandler(handler)) return false;
  stack->clean();
  return true;
}

}  // namespace

CMutilHttpRequest::CMutilHttpRequest(int32_t successHandler, int32_t failureHandler)
    : m_successHandler(successHandler), m_failureHandler(failureHandler) {}

void CMutilHttpRequest::OnHttpRequestCompleted(engine::HttpClient*, engine::HttpResponse* response) {
  if (!IsOwnResponse(response)) return;
  engine::ScriptEngineProtocol* active = engine::ScriptEngineManager::getInstance()->getScriptEngine();
  auto* luaEngine = dynamic_cast<engine::LuaEngine*>(active);
  engine::LuaStack* stack = luaEngine ? luaEngine->getLuaStack() : nullptr;
  if (!stack) return;
  if (response->isSucceed()) {
    if (Callable(stack, m_successHandler)) {
      const std::vector<char>& body = response->getResponseData();
      stack->pushString(body.data(), body.size());
      stack->executeFunctionByHandler(m_successHandler, 1);
    }
  } else if (Callable(stack, m_failureHandler)) {
    stack->pushInt(response->getResponseCode());
    stack->pushString(response->getErrorBuffer().c_str());
    stack->executeFunctionByHandler(m_failureHandler, 2);
  }
  stack->clean();
  // Each request answers once, so its functions would otherwise stay in the
  // registry for the life of the state. Handler ids never repeat across
  // reloads, so removing an id from a newer state touches nothing.
  stack->removeScriptHandler(m_successHandler);
  stack->removeScriptHandler(m_failureHandler);
  m_successHandler = 0;
  m_failureHandler = 0;
}
