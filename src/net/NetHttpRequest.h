#pragma once
// HTTP requests made for scripts. Each object tags its engine request and
// answers only a response carrying its own tag; the engine's client keeps the
// object alive until it has delivered the response on the main thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Ref.h"

namespace engine {
class HttpClient;
class HttpResponse;
class ScriptCallback;
}  // namespace engine

class CNetHttpRequestBase : public engine::Ref {
 public:
  void HttpGetRequest(const std::string& url);
  void HttpPostRequest(const std::string& url, const char* body, uint32_t length);

  const std::string& GetTag() const { return m_tag; }

  virtual void OnHttpRequestCompleted(engine::HttpClient* client, engine::HttpResponse* response) = 0;

 protected:
  // The tag is the time of creation as ctime gives it.
  CNetHttpRequestBase();
  bool IsOwnResponse(engine::HttpResponse* response) const;

 private:
  void Send(const std::string& url, bool post, const char* body, size_t length);

  std::string m_tag;
};

// The single polled request: its answer goes into CNetSystem's record.
class COnceHttpRequest : public CNetHttpRequestBase {
 public:
  COnceHttpRequest() = default;
  void OnHttpRequestCompleted(engine::HttpClient* client, engine::HttpResponse* response) override;
};

// A request with a success and a failure script function (null: none), both
// let go once the answer has been handed over.
class CMutilHttpRequest : public CNetHttpRequestBase {
 public:
  using Callback = std::shared_ptr<engine::ScriptCallback>;
  CMutilHttpRequest(Callback onSuccess, Callback onFailure);
  ~CMutilHttpRequest() override;
  void OnHttpRequestCompleted(engine::HttpClient* client, engine::HttpResponse* response) override;

 private:
  Callback m_successHandler;
  Callback m_failureHandler;
};
