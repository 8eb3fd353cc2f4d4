#pragma once
// Asynchronous HTTP (and file://) GET and POST. Callers rely on the verdict:
// success only for a completed transfer with status 200, else the status or
// -1 when none came; and on delivery through the main-thread queue with the
// request and its target kept alive until then.
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class HttpClient;
class HttpResponse;

using HttpResponseCallback = std::function<void(HttpClient*, HttpResponse*)>;

class HttpRequest : public Ref {
 public:
  enum class Type { Get, Post };

  HttpRequest() = default;
  ~HttpRequest() override;

  void setRequestType(Type type) { m_type = type; }
  Type getRequestType() const { return m_type; }
  void setUrl(const std::string& url) { m_url = url; }
  const std::string& getUrl() const { return m_url; }
  // The POST body, copied; sent byte for byte.
  void setRequestData(const char* data, size_t size);
  const std::vector<char>& getRequestData() const { return m_data; }
  void setTag(const std::string& tag) { m_tag = tag; }
  const std::string& getTag() const { return m_tag; }

  // The request keeps a reference on the target until the request itself
  // goes, which is after its response has been delivered.
  void setResponseCallback(Ref* target, HttpResponseCallback callback);
  Ref* getTarget() const { return m_target; }
  const HttpResponseCallback& getCallback() const { return m_callback; }

 private:
  Type m_type = Type::Get;
  std::string m_url;
  std::vector<char> m_data;
  std::string m_tag;
  Ref* m_target = nullptr;
  HttpResponseCallback m_callback;
};

class HttpResponse : public Ref {
 public:
  explicit HttpResponse(HttpRequest* request);
  ~HttpResponse() override;

  HttpRequest* getHttpRequest() const { return m_request; }
  bool isSucceed() const { return m_succeed; }
  // The HTTP status (200 for a file that was read, 404 for one that is
  // missing), or -1 when the transfer produced none.
  int getResponseCode() const { return m_code; }
  // The body as received, also for failures.
  const std::vector<char>& getResponseData() const { return m_data; }
  // Empty on success; curl's error text, or "HTTP status N".
  const std::string& getErrorBuffer() const { return m_error; }

 private:
  friend class HttpClient;

  HttpRequest* m_request;
  bool m_succeed = false;
  int m_code = -1;
  std::vector<char> m_data;
  std::string m_error;
};

class HttpClient {
 public:
  static constexpr int kMaxConcurrentTransfers = 8;
  static constexpr int kDefaultConnectTimeout = 30;
  static constexpr int kDefaultReadTimeout = 60;

  static HttpClient* getInstance();
  // Stops the worker and waits for it; transfers under way are cut and
  // responses not yet delivered are dropped without calling back.
  static void destroyInstance();

  // Queues the request; transfers start in the order sent, at most
  // kMaxConcurrentTransfers at once. Main thread only.
  void send(HttpRequest* request);
  // Requests sent whose transfer has not ended yet (0 without a client); a
  // response waiting for the main thread no longer counts.
  static int unfinishedTransfers();

  // Seconds, for requests sent afterwards; negative counts as 0. A connect
  // time-out of 0 leaves curl's own (300 s).
  void setTimeoutForConnect(int seconds);
  int getTimeoutForConnect() const { return m_connectTimeout; }
  // A transfer that moves no byte for this long fails; 0 waits for ever.
  void setTimeoutForRead(int seconds);
  int getTimeoutForRead() const { return m_readTimeout; }

 private:
  struct Transfer;
  struct Gate;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void run();
  void start(std::unique_ptr<Transfer> transfer);
  void complete(std::unique_ptr<Transfer> transfer, int result);

  static HttpClient* s_instance;

  std::atomic<int> m_connectTimeout{kDefaultConnectTimeout};
  std::atomic<int> m_readTimeout{kDefaultReadTimeout};
  std::atomic<int> m_unfinished{0};
  void* m_multi;  // CURLM, kept out of this header
  std::shared_ptr<Gate> m_gate;

  std::mutex m_mutex;
  std::deque<std::unique_ptr<Transfer>> m_queued;  // guarded by m_mutex
  bool m_stopping = false;                         // guarded by m_mutex

  std::map<void*, std::unique_ptr<Transfer>> m_active;  // the worker's own
  std::thread m_worker;
};

}  // namespace engine
