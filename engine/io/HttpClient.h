#pragma once
// Asynchronous HTTP (and file://) GET and POST. Callers rely on the verdict:
// success only for a completed transfer with status 200, else the status or
// -1 when none came; and on delivery through the main-thread queue with the
// request and its target kept alive until then.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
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
  // Each channel has its own transfer slots, so requests of one kind waiting
  // on a slow server never hold back the other kind.
  enum class Channel { Script, Update };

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
  void setChannel(Channel channel) { m_channel = channel; }
  Channel getChannel() const { return m_channel; }
  // The transfer starts no sooner than this many milliseconds after it is
  // sent (a resend backing off); it counts as unfinished meanwhile.
  void setStartDelay(int milliseconds) { m_startDelayMs = milliseconds > 0 ? milliseconds : 0; }
  int getStartDelay() const { return m_startDelayMs; }
  // The largest body accepted; a longer one fails the transfer as soon as it
  // passes the bound. 0 takes the client's setting.
  void setMaxBodySize(int64_t bytes) { m_maxBodySize = bytes > 0 ? bytes : 0; }
  int64_t getMaxBodySize() const { return m_maxBodySize; }
  // Runs on the transfer worker on a successful body before delivery, so
  // slow decoding keeps off the main thread. It must not touch engine objects.
  void setBodyFilter(std::function<void(std::vector<char>&)> filter) { m_bodyFilter = std::move(filter); }
  const std::function<void(std::vector<char>&)>& getBodyFilter() const { return m_bodyFilter; }
  // Receives a status-200 body (or a file:// body) into the file at `path`
  // instead of memory: the worker writes each piece as it arrives to a
  // partial file and moves it over `path` before the response is delivered.
  // On any failure `path` is left as it was and no partial file remains.
  // Partial files go into `partialFolder` (which must exist, on the file
  // system of `path`) under names of their own, else beside `path` with
  // ".part-" and six characters appended. The body bound still applies; the
  // body filter does not. Bodies of other statuses stay in memory.
  void setResponseFile(const std::string& path, const std::string& partialFolder = "") {
    m_responseFile = path;
    m_partialFolder = partialFolder;
  }
  const std::string& getResponseFile() const { return m_responseFile; }
  const std::string& getPartialFolder() const { return m_partialFolder; }
  // Makes an http(s) response file resumable: its partial file is `path`
  // (on the file system of the response file), kept when the transfer fails
  // or is cut, and a later request with the same partial asks only for the
  // bytes after it ("Range: bytes=N-"). A 206 whose range does not start at
  // the partial's end or whose total is not `expectedSize` (0: not known),
  // a 416, or a partial that is not shorter than `expectedSize` starts the
  // body again from its first byte; a 200 replaces the partial. A resumed
  // body must end at `expectedSize` bytes and, when `expectedMd5` is given
  // (lower-case hex), have that MD5, or it is fetched again whole. The
  // partial goes once the body is moved into place or could not be stored.
  void setResumePartial(const std::string& path, int64_t expectedSize, const std::string& expectedMd5 = "") {
    m_resumePartial = path;
    m_expectedSize = expectedSize > 0 ? expectedSize : 0;
    m_expectedMd5 = expectedMd5;
  }
  const std::string& getExpectedMd5() const { return m_expectedMd5; }
  const std::string& getResumePartial() const { return m_resumePartial; }
  int64_t getExpectedSize() const { return m_expectedSize; }
  // Opens the response file's folder when the body is moved in (on the
  // worker, so it must touch no engine object): the body goes into the
  // folder that descriptor names, by the file's last name, and the body
  // cannot be stored when it gives -1. A link put on the path after the
  // caller checked the folder is then not followed. Unset, the body is moved
  // by the whole path.
  void setResponseFolderOpener(std::function<int()> open) { m_responseFolderOpener = std::move(open); }
  const std::function<int()>& getResponseFolderOpener() const { return m_responseFolderOpener; }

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
  Channel m_channel = Channel::Script;
  int m_startDelayMs = 0;
  int64_t m_maxBodySize = 0;
  std::function<void(std::vector<char>&)> m_bodyFilter;
  std::string m_responseFile;
  std::string m_partialFolder;
  std::string m_resumePartial;
  int64_t m_expectedSize = 0;
  std::string m_expectedMd5;
  std::function<int()> m_responseFolderOpener;
  Ref* m_target = nullptr;
  HttpResponseCallback m_callback;
};

class HttpResponse : public Ref {
 public:
  // Which of the client's bounds ended the transfer, if any.
  enum class Limit { None, BodySize, Deadline };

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
  // A transfer cut by a bound has status -1 and says which bound.
  Limit getLimitHit() const { return m_limit; }
  // The body could not be stored in the request's response file (full
  // disk, read-only or missing folder, a folder at the path): a failure that
  // keeps the server's status, with the reason in the error text.
  bool isWriteFailed() const { return m_writeFailed; }

 private:
  friend class HttpClient;

  HttpRequest* m_request;
  Limit m_limit = Limit::None;
  bool m_writeFailed = false;
  bool m_succeed = false;
  int m_code = -1;
  std::vector<char> m_data;
  std::string m_error;
};

class HttpClient {
 public:
  // Transfers at once to one host (scheme, name and port) of one channel, so
  // that a slow host holds back only its own requests...
  static constexpr int kMaxConcurrentTransfers = 8;
  // ...and to all hosts of one channel together.
  static constexpr int kMaxChannelTransfers = 64;
  static constexpr int kDefaultConnectTimeout = 30;
  static constexpr int kDefaultReadTimeout = 60;
  static constexpr int kDefaultTransferTimeout = 300;
  static constexpr int64_t kDefaultMaxBodySize = int64_t{16} << 20;

  static HttpClient* getInstance();
  // Stops the worker and waits for it; transfers under way are cut and
  // responses not yet delivered are dropped without calling back.
  static void destroyInstance();

  // Queues the request; the transfers of one host and channel start in the
  // order sent, at most kMaxConcurrentTransfers at once, and the hosts of a
  // channel take turns for its kMaxChannelTransfers. Main thread only.
  void send(HttpRequest* request);
  // Queues the request ahead of every waiting one of its host: a resend
  // learns its file's fate before the rest of a long queue has gone out.
  void sendFirst(HttpRequest* request);
  // Drops the requests whose response target is `target` and that wait for
  // a slot; they are never sent and never answered. Main thread only.
  size_t cancelQueued(const Ref* target);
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
  // Seconds a transfer may take from its start to its last byte, however
  // steadily bytes trickle in; 0 waits for ever. For requests sent afterwards.
  void setTimeoutForTransfer(int seconds);
  int getTimeoutForTransfer() const { return m_transferTimeout; }
  // The body bound of requests that set none; 0 or less restores the default.
  void setMaxBodySize(int64_t bytes);
  int64_t getMaxBodySize() const { return m_maxBodySize; }

  // One request on its way; defined with the client.
  struct Transfer;

 private:
  struct Gate;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  static constexpr int kChannels = 2;
  using Waiting = std::deque<std::unique_ptr<Transfer>>;
  // The requests of one channel waiting for a slot, by host.
  struct ChannelQueue {
    std::map<std::string, Waiting> hosts;
    std::string lastStarted;  // the host whose request started last: the next host's turn
  };

  void enqueue(HttpRequest* request, bool first);
  // Runs on the worker: opens the transport, or fails what waits for it.
  bool startTransport();
  // Answers a request the transport could not start for.
  void fail(std::unique_ptr<Transfer> transfer);
  void run();
  void start(std::unique_ptr<Transfer> transfer);
  // A resumed transfer whose partial the server's answer showed to be wrong
  // starts again from the first byte; false when it was no such transfer.
  bool restartWhole(std::unique_ptr<Transfer>& transfer, int result);
  // Moves the resends whose delay is over into their queues; gives the time
  // of the next one still waiting. Worker, under m_mutex.
  std::chrono::steady_clock::time_point releaseDelayed(std::chrono::steady_clock::time_point now);
  // Takes the requests that may start now. Worker, under m_mutex.
  void takeStarting(std::vector<std::unique_ptr<Transfer>>& starting);
  void complete(std::unique_ptr<Transfer> transfer, int result);

  static HttpClient* s_instance;

  std::atomic<int> m_connectTimeout{kDefaultConnectTimeout};
  std::atomic<int> m_readTimeout{kDefaultReadTimeout};
  std::atomic<int> m_transferTimeout{kDefaultTransferTimeout};
  std::atomic<int64_t> m_maxBodySize{kDefaultMaxBodySize};
  std::atomic<int> m_unfinished{0};
  std::shared_ptr<Gate> m_gate;

  std::mutex m_mutex;
  void* m_multi = nullptr;  // CURLM, kept out of this header; set by the worker, guarded by m_mutex
  std::string m_startError;  // why the transport could not start; guarded by m_mutex
  ChannelQueue m_queued[kChannels];                    // guarded by m_mutex
  std::vector<std::unique_ptr<Transfer>> m_delayed;  // resends backing off; guarded by m_mutex
  bool m_stopping = false;                         // guarded by m_mutex

  std::map<void*, std::unique_ptr<Transfer>> m_active;  // the worker's own
  std::thread m_worker;
};

}  // namespace engine
