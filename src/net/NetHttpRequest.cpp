/*
 * Sends GET and POST requests through the engine's HTTP client and hands each answer to the
 * network system or to script functions. The shared base builds the request, has the body decoded
 * before delivery and tags it. Each subclass checks that tag before it acts on an answer: one
 * fills a SNetInfo record for CNetSystem, the other calls its success or failure function.
 */
#include "src/net/NetHttpRequest.h"

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/HttpClient.h"
#include "engine/script/ScriptCallback.h"
#include "src/net/HttpDecompress.h"
#include "src/net/NetSystem.h"

// The tag is the construction time as text, including the line break ctime_r ends with. Send puts
// the same tag on every request of this object.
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
  // The lambda holds a bare pointer, so this object must still exist when the answer arrives.
  request->setResponseCallback(this, [this](engine::HttpClient* client, engine::HttpResponse* response) {
    OnHttpRequestCompleted(client, response);
  });
  engine::HttpClient::getInstance()->send(request);
  // Gives up the reference that new created; from here the request lives on the client's own hold.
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
    // A success is reported as 200 without reading the response's own code; only the failure
    // branch passes that on.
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

CMutilHttpRequest::CMutilHttpRequest(Callback onSuccess, Callback onFailure)
    : m_successHandler(std::move(onSuccess)), m_failureHandler(std::move(onFailure)) {}

CMutilHttpRequest::~CMutilHttpRequest() = default;

void CMutilHttpRequest::OnHttpRequestCompleted(engine::HttpClient*, engine::HttpResponse* response) {
  if (!IsOwnResponse(response)) return;
  // Each request answers once: both functions are let go whichever is
  // called, so they do not stay in the registry for the life of the state.
  // A function of a state that has been reloaded since calls nothing.
  const Callback success = std::move(m_successHandler);
  // Both functions are now held by locals, which let go of them on return, after the chosen one
  // has run.
  const Callback failure = std::move(m_failureHandler);
  if (response->isSucceed()) {
    if (success)
      success->call("HTTP success", [response](lua_State* L) {
        const std::vector<char>& body = response->getResponseData();
        // Pushed with its length, so a body containing NUL bytes reaches the script whole.
        lua_pushlstring(L, body.data(), body.size());
        return 1;
      });
  } else if (failure) {
    // The script receives two arguments, the response code and then the error text.
    failure->call("HTTP failure", [response](lua_State* L) {
      lua_pushinteger(L, response->getResponseCode());
      const std::string& error = response->getErrorBuffer();
      lua_pushstring(L, error.c_str());
      return 2;
    });
  }
}
