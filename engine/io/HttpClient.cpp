#include "engine/io/HttpClient.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/io/Crypto.h"
#include "engine/io/CurlLibrary.h"

namespace engine {

// --- request and response -------------------------------------------------

HttpRequest::~HttpRequest() {
  if (m_target) m_target->release();
}

void HttpRequest::setRequestData(const char* data, size_t size) {
  if (data && size > 0) {
    m_data.assign(data, data + size);
  } else {
    m_data.clear();
  }
}

void HttpRequest::setResponseCallback(Ref* target, HttpResponseCallback callback) {
  if (target) target->retain();
  if (m_target) m_target->release();
  m_target = target;
  m_callback = std::move(callback);
}

HttpResponse::HttpResponse(HttpRequest* request) : m_request(request) {
  if (m_request) m_request->retain();
}

HttpResponse::~HttpResponse() {
  if (m_request) m_request->release();
}

// --- client ---------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

// Reference operations are main-thread only, so a response crosses back from
// the worker in this holder and is released wherever the queue disposes of
// the delivery: after the call in a drain, or unrun at the queue's end.
struct ResponseHold {
  explicit ResponseHold(HttpResponse* response) : response(response) {}
  ~ResponseHold() {
    if (response) response->release();
  }
  ResponseHold(const ResponseHold&) = delete;
  ResponseHold& operator=(const ResponseHold&) = delete;
  HttpResponse* response;
};

// The read time-out: fail a transfer after `limit` seconds in which not one
// byte went up or down once connected (connecting has its own time-out).
// curl's low-speed check averages over a window and would let a stall after
// a burst run on for several seconds more.
// The transfer deadline counts from the start, whatever arrives.
struct ProgressWatch {
  CURL* easy = nullptr;
  int limit = 0;
  int deadline = 0;
  Clock::time_point started = Clock::now();
  Clock::time_point lastActivity = Clock::now();
  curl_off_t lastBytes = -1;
  bool stalled = false;
  bool late = false;
};

int watchProgress(void* userdata, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow) {
  auto* watch = static_cast<ProgressWatch*>(userdata);
  Clock::time_point now = Clock::now();
  if (watch->deadline > 0 && now - watch->started >= std::chrono::seconds(watch->deadline)) {
    watch->late = true;
    return 1;
  }
  curl_off_t connectedAfter = 0;
  curl().curl_easy_getinfo(watch->easy, CURLINFO_CONNECT_TIME_T, &connectedAfter);
  curl_off_t bytes = downNow + upNow;
  if (connectedAfter == 0 || bytes != watch->lastBytes) {
    watch->lastBytes = bytes;
    watch->lastActivity = now;
    return 0;
  }
  if (watch->limit > 0 && now - watch->lastActivity >= std::chrono::seconds(watch->limit)) {
    watch->stalled = true;
    return 1;
  }
  return 0;
}

// Scheme, name and port of an address, lower case, without any user part:
// the requests that share a server's capacity.
std::string hostKey(const std::string& url) {
  const size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return "";
  const size_t authorityStart = schemeEnd + 3;
  size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string::npos) authorityEnd = url.size();
  std::string key = url.substr(0, authorityStart);
  std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  key += authority;
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  return key;
}

}  // namespace

// Lets deliveries that are still queued find out whether their client is gone.
struct HttpClient::Gate {
  std::atomic<HttpClient*> client;
  explicit Gate(HttpClient* owner) : client(owner) {}
};

// One request on its way. The response is filled by the worker and read on
// the main thread only after it has been handed over through the queue.
struct HttpClient::Transfer {
  HttpResponse* response = nullptr;
  std::string url;
  bool post = false;
  bool isFile = false;
  int channel = 0;
  std::string host;
  Clock::time_point notBefore;  // a resend backing off starts no sooner
  const Ref* target = nullptr;  // compared only, never used
  std::vector<char> body;
  std::function<void(std::vector<char>&)> bodyFilter;
  int64_t maxBody = 0;
  bool tooLarge = false;
  long connectTimeout = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  std::vector<char> received;
  ProgressWatch watch;
  // The response file, when the body goes to disk; the partial file holds
  // it until the transfer has succeeded.
  std::string responseFile;
  std::string partialFolder;
  std::function<int()> openResponseFolder;
  std::string partialPath;
  int partialFd = -1;
  bool sinkChosen = false;
  bool toFile = false;
  int64_t written = 0;
  bool writeFailed = false;
  std::string writeError;
  // Resuming: the kept partial, the full size expected, the bytes asked to
  // follow it (0: the whole body), and what the answer said of its range.
  std::string resumePartial;
  int64_t expectedSize = 0;
  std::string expectedMd5;
  int64_t resumeFrom = 0;
  bool wholeBody = false;  // asked again without a range: no second restart
  bool rangeMismatch = false;
  int64_t rangeStart = -1;
  int64_t rangeTotal = -1;

  ~Transfer() {
    discardPartial();
    if (easy) curl().curl_easy_cleanup(easy);
    if (headers) curl().curl_slist_free_all(headers);
  }

  void failWrite(int error) {
    writeFailed = true;
    writeError = "Cannot write " + responseFile + ": " + std::strerror(error);
  }
  void discardPartial() {
    if (partialFd >= 0) ::close(partialFd);
    partialFd = -1;
    // A resumable partial stays for the next request, unless it is known
    // to be of no use: a body longer than its bound, or one not stored.
    if (!partialPath.empty() && (resumePartial.empty() || writeFailed || tooLarge)) ::unlink(partialPath.c_str());
    partialPath.clear();
  }
  void dropResumePartial() {
    if (partialFd >= 0) ::close(partialFd);
    partialFd = -1;
    partialPath.clear();
    if (!resumePartial.empty()) ::unlink(resumePartial.c_str());
  }
  // The kept partial, appended to when `append`, else emptied.
  bool openResumePartial(bool append) {
    partialFd = ::open(resumePartial.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC),
                       0644);
    if (partialFd < 0) {
      failWrite(errno);
      return false;
    }
    partialPath = resumePartial;
    written = append ? resumeFrom : 0;
    return true;
  }
  bool openPartial() {
    std::string pattern = partialFolder.empty() ? responseFile + ".part-XXXXXX"
                          : partialFolder.back() == '/' ? partialFolder + "XXXXXX"
                                                        : partialFolder + "/XXXXXX";
    partialFd = mkostemp(&pattern[0], O_CLOEXEC);
    if (partialFd < 0) {
      failWrite(errno);
      return false;
    }
    partialPath = pattern;
    fchmod(partialFd, 0644);  // what a cache file written in one piece gets
    return true;
  }
  bool writePartial(const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = ::write(partialFd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failWrite(n < 0 ? errno : ENOSPC);
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
      written += n;
    }
    return true;
  }
  // Closes the partial file (creating it for an empty body) and moves it
  // over the response file.
  bool finishPartial() {
    if (partialFd < 0 && !openPartial()) return false;
    int closed = ::close(partialFd);
    partialFd = -1;
    int moved = -1;
    if (closed == 0 && !openResponseFolder) {
      moved = ::rename(partialPath.c_str(), responseFile.c_str());
    } else if (const int folder = closed == 0 ? openResponseFolder() : -1; folder >= 0) {
      const char* name = responseFile.c_str() + (responseFile.rfind('/') + 1);  // npos + 1 is 0
      moved = ::renameat(AT_FDCWD, partialPath.c_str(), folder, name);
      const int error = errno;
      ::close(folder);
      errno = error;
    }
    if (moved != 0) {
      failWrite(errno);
      discardPartial();
      return false;
    }
    partialPath.clear();
    return true;
  }
};

namespace {

size_t appendBody(char* data, size_t size, size_t count, void* userdata) {
  auto* transfer = static_cast<HttpClient::Transfer*>(userdata);
  size_t bytes = size * count;
  const uint64_t stored = static_cast<uint64_t>(transfer->written) + transfer->received.size();
  if (stored + bytes > static_cast<uint64_t>(transfer->maxBody)) {
    transfer->tooLarge = true;
    return 0;  // curl ends the transfer with a write error
  }
  if (!transfer->sinkChosen && !transfer->responseFile.empty()) {
    // Only a body that can succeed goes to disk; an error page stays in
    // memory, where its status and text are read.
    long status = 0;
    curl().curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    const bool resumed = transfer->resumeFrom > 0 && status == 206;
    if (resumed && (transfer->rangeStart != transfer->resumeFrom ||
                    (transfer->expectedSize > 0 && transfer->rangeTotal != transfer->expectedSize))) {
      transfer->rangeMismatch = true;
      return 0;  // curl ends the transfer; it starts again without a range
    }
    transfer->toFile = transfer->isFile || status == 200 || resumed;
    if (transfer->toFile) {
      const bool opened = transfer->resumePartial.empty() ? transfer->openPartial()
                                                          : transfer->openResumePartial(resumed);
      if (!opened) return 0;
    }
  }
  transfer->sinkChosen = true;
  if (transfer->toFile) return transfer->writePartial(data, bytes) ? bytes : 0;
  try {
    transfer->received.insert(transfer->received.end(), data, data + bytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return bytes;
}

// Reads the range of a 206: "Content-Range: bytes START-END/TOTAL".
size_t readHeader(char* data, size_t size, size_t count, void* userdata) {
  auto* transfer = static_cast<HttpClient::Transfer*>(userdata);
  const size_t bytes = size * count;
  const std::string line(data, bytes);
  if (line.rfind("HTTP/", 0) == 0) {
    transfer->rangeStart = transfer->rangeTotal = -1;
  } else if (strncasecmp(line.c_str(), "content-range:", 14) == 0) {
    long long start = -1, end = -1, total = -1;
    if (std::sscanf(line.c_str() + 14, " bytes %lld-%lld/%lld", &start, &end, &total) >= 2) {
      transfer->rangeStart = start;
      transfer->rangeTotal = total;
    }
  }
  return bytes;
}

}  // namespace

HttpClient* HttpClient::s_instance = nullptr;

HttpClient* HttpClient::getInstance() {
  if (!s_instance) s_instance = new HttpClient();
  return s_instance;
}

void HttpClient::destroyInstance() {
  delete s_instance;
  s_instance = nullptr;
}

HttpClient::HttpClient() : m_gate(std::make_shared<Gate>(this)) {
  MainThreadQueue::getInstance();  // exists before the worker posts to it
}

HttpClient::~HttpClient() {
  m_gate->client = nullptr;
  void* multi;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    multi = m_multi;
  }
  if (multi) curl().curl_multi_wakeup(multi);
  if (m_worker.joinable()) m_worker.join();
  // The worker has stopped: what it left behind is released here, on the
  // caller's (main) thread.
  for (auto& entry : m_active) {
    curl().curl_multi_remove_handle(m_multi, entry.second->easy);
    entry.second->response->release();
  }
  m_active.clear();
  for (auto& queue : m_queued) {
    for (auto& host : queue.hosts)
      for (auto& transfer : host.second) transfer->response->release();
    queue.hosts.clear();
  }
  for (auto& transfer : m_delayed) transfer->response->release();
  m_delayed.clear();
  if (m_multi) curl().curl_multi_cleanup(m_multi);
}

void HttpClient::setTimeoutForConnect(int seconds) { m_connectTimeout = seconds > 0 ? seconds : 0; }

void HttpClient::setTimeoutForRead(int seconds) { m_readTimeout = seconds > 0 ? seconds : 0; }

void HttpClient::setTimeoutForTransfer(int seconds) { m_transferTimeout = seconds > 0 ? seconds : 0; }

void HttpClient::setMaxBodySize(int64_t bytes) { m_maxBodySize = bytes > 0 ? bytes : kDefaultMaxBodySize; }

int HttpClient::unfinishedTransfers() { return s_instance ? s_instance->m_unfinished.load() : 0; }

void HttpClient::send(HttpRequest* request) { enqueue(request, false); }

void HttpClient::sendFirst(HttpRequest* request) { enqueue(request, true); }

void HttpClient::enqueue(HttpRequest* request, bool first) {
  if (!request) return;
  ++m_unfinished;
  auto transfer = std::make_unique<Transfer>();
  transfer->response = new HttpResponse(request);
  transfer->url = request->getUrl();
  transfer->post = request->getRequestType() == HttpRequest::Type::Post;
  transfer->channel = request->getChannel() == HttpRequest::Channel::Update ? 1 : 0;
  transfer->host = hostKey(transfer->url);
  const int delayMs = request->getStartDelay();
  if (delayMs > 0) transfer->notBefore = Clock::now() + std::chrono::milliseconds(delayMs);
  transfer->target = request->getTarget();
  transfer->body = request->getRequestData();
  transfer->bodyFilter = request->getBodyFilter();
  transfer->responseFile = request->getResponseFile();
  transfer->partialFolder = request->getPartialFolder();
  if (!transfer->responseFile.empty()) transfer->resumePartial = request->getResumePartial();
  transfer->expectedSize = request->getExpectedSize();
  transfer->expectedMd5 = request->getExpectedMd5();
  transfer->openResponseFolder = request->getResponseFolderOpener();
  transfer->maxBody = request->getMaxBodySize() > 0 ? request->getMaxBodySize() : m_maxBodySize.load();
  transfer->connectTimeout = m_connectTimeout;
  transfer->watch.limit = m_readTimeout;
  transfer->watch.deadline = m_transferTimeout;
  void* multi;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    multi = m_multi;
    if (m_startError.empty()) {
      if (delayMs > 0) {
        m_delayed.push_back(std::move(transfer));
      } else {
        auto& queue = m_queued[transfer->channel].hosts[transfer->host];
        if (first)
          queue.push_front(std::move(transfer));
        else
          queue.push_back(std::move(transfer));
      }
    }
  }
  if (transfer) {
    fail(std::move(transfer));
    return;
  }
  // The worker, and with it curl and its libraries, comes with the first
  // request: a game that sends none never loads them, and loading them
  // cannot hold up the start of one that does.
  if (!m_worker.joinable()) {
    expectCurlLoad();
    m_worker = std::thread(&HttpClient::run, this);
    return;
  }
  // Before the worker has its handle it has not looked at the queue yet.
  if (multi) curl().curl_multi_wakeup(multi);
}

void HttpClient::fail(std::unique_ptr<Transfer> transfer) {
  std::snprintf(transfer->error, sizeof transfer->error, "HTTP client could not start: %s", m_startError.c_str());
  complete(std::move(transfer), CURLE_FAILED_INIT);
}

size_t HttpClient::cancelQueued(const Ref* target) {
  std::vector<std::unique_ptr<Transfer>> dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto take = [&](auto& transfers) {
      for (auto it = transfers.begin(); it != transfers.end();) {
        if ((*it)->target == target) {
          dropped.push_back(std::move(*it));
          it = transfers.erase(it);
        } else {
          ++it;
        }
      }
    };
    for (auto& queue : m_queued) {
      for (auto host = queue.hosts.begin(); host != queue.hosts.end();) {
        take(host->second);
        host = host->second.empty() ? queue.hosts.erase(host) : std::next(host);
      }
    }
    take(m_delayed);
  }
  // On the main thread already, so the references go here.
  for (auto& transfer : dropped) {
    transfer->response->release();
    --m_unfinished;
  }
  return dropped.size();
}

bool HttpClient::startTransport() {
  std::string error;
  void* multi = loadCurl(&error) ? curl().curl_multi_init() : nullptr;
  if (!multi && error.empty()) error = "curl_multi_init failed";
  std::deque<std::unique_ptr<Transfer>> waiting;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_multi = multi;
    if (multi) return true;
    m_startError = error;
    for (auto& queue : m_queued) {
      for (auto& host : queue.hosts)
        for (auto& transfer : host.second) waiting.push_back(std::move(transfer));
      queue.hosts.clear();
    }
    for (auto& transfer : m_delayed) waiting.push_back(std::move(transfer));
    m_delayed.clear();
  }
  log("HttpClient: no HTTP transport (%s); every request will fail", error.c_str());
  for (auto& transfer : waiting) fail(std::move(transfer));
  return false;
}

void HttpClient::run() {
  if (!startTransport()) return;
  for (;;) {
    std::vector<std::unique_ptr<Transfer>> starting;
    Clock::time_point wake;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stopping) return;
      const Clock::time_point now = Clock::now();
      wake = std::min(releaseDelayed(now), now + std::chrono::seconds(1));
      takeStarting(starting);
    }
    for (auto& transfer : starting) start(std::move(transfer));

    int running = 0;
    curl().curl_multi_perform(m_multi, &running);
    int left = 0;
    bool freedSlot = false;
    while (CURLMsg* message = curl().curl_multi_info_read(m_multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto found = m_active.find(message->easy_handle);
      if (found == m_active.end()) continue;
      std::unique_ptr<Transfer> transfer = std::move(found->second);
      m_active.erase(found);
      CURLcode result = message->data.result;  // message dies with the removal
      curl().curl_multi_remove_handle(m_multi, transfer->easy);
      if (!restartWhole(transfer, result)) complete(std::move(transfer), result);
      freedSlot = true;
    }
    // A freed slot goes to the next queued request at once.
    if (!freedSlot) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
      curl().curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(std::max<long long>(wait, 1)), nullptr);
    }
  }
}

Clock::time_point HttpClient::releaseDelayed(Clock::time_point now) {
  Clock::time_point next = Clock::time_point::max();
  for (auto it = m_delayed.begin(); it != m_delayed.end();) {
    if ((*it)->notBefore <= now) {
      // A resend goes ahead of what waits for its host, as sendFirst does.
      auto& queue = m_queued[(*it)->channel].hosts[(*it)->host];
      queue.push_front(std::move(*it));
      it = m_delayed.erase(it);
    } else {
      next = std::min(next, (*it)->notBefore);
      ++it;
    }
  }
  return next;
}

void HttpClient::takeStarting(std::vector<std::unique_ptr<Transfer>>& starting) {
  for (int channel = 0; channel < kChannels; ++channel) {
    ChannelQueue& queue = m_queued[channel];
    int busy = 0;
    std::map<std::string, int> busyHosts;
    for (const auto& entry : m_active) {
      if (entry.second->channel != channel) continue;
      ++busy;
      ++busyHosts[entry.second->host];
    }
    // One request per host and turn, from the host after the one that went
    // last, until the channel is full or no waiting host has a free slot.
    bool took = true;
    while (took && busy < kMaxChannelTransfers && !queue.hosts.empty()) {
      took = false;
      auto host = queue.hosts.upper_bound(queue.lastStarted);
      const size_t hosts = queue.hosts.size();
      for (size_t visited = 0; visited < hosts && busy < kMaxChannelTransfers && !queue.hosts.empty(); ++visited) {
        if (host == queue.hosts.end()) host = queue.hosts.begin();
        if (busyHosts[host->first] >= kMaxConcurrentTransfers) {
          ++host;
          continue;
        }
        starting.push_back(std::move(host->second.front()));
        host->second.pop_front();
        ++busyHosts[host->first];
        ++busy;
        took = true;
        queue.lastStarted = host->first;
        host = host->second.empty() ? queue.hosts.erase(host) : std::next(host);
      }
    }
  }
}

namespace {

// The decoded path of a file:// address; false for any other address.
bool filePath(const std::string& url, std::string& path) {
  CURLU* parsed = curl().curl_url();
  if (!parsed) return false;
  bool isFile = false;
  char* scheme = nullptr;
  char* decoded = nullptr;
  if (curl().curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl().curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      strcasecmp(scheme, "file") == 0 &&
      curl().curl_url_get(parsed, CURLUPART_PATH, &decoded, CURLU_URLDECODE) == CURLUE_OK) {
    isFile = true;
    path = decoded;
  }
  curl().curl_free(scheme);
  curl().curl_free(decoded);
  curl().curl_url_cleanup(parsed);
  return isFile;
}

}  // namespace

void HttpClient::start(std::unique_ptr<Transfer> transfer) {
  Transfer* t = transfer.get();
  std::string path;
  t->isFile = filePath(t->url, path);
  // A local file is read again whole; only a kept partial of a body from a
  // server is resumed, and only while it is shorter than the whole.
  if (t->isFile) t->resumePartial.clear();
  t->resumeFrom = 0;
  if (!t->resumePartial.empty() && !t->wholeBody) {
    struct stat kept;
    if (::lstat(t->resumePartial.c_str(), &kept) == 0) {
      if (S_ISREG(kept.st_mode) && kept.st_size > 0 && (t->expectedSize == 0 || kept.st_size < t->expectedSize))
        t->resumeFrom = kept.st_size;
      else
        t->dropResumePartial();
    }
  }
  struct stat info;
  if (t->isFile && stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    // curl reads a folder as an empty body, waits on a FIFO for a writer and
    // reads a device without end: none is a file that exists.
    std::snprintf(t->error, sizeof t->error, "Not a file: %s", path.c_str());
    complete(std::move(transfer), CURLE_FILE_COULDNT_READ_FILE);
    return;
  }
  t->easy = curl().curl_easy_init();
  if (!t->easy) {
    std::snprintf(t->error, sizeof t->error, "curl_easy_init failed");
    complete(std::move(transfer), CURLE_FAILED_INIT);
    return;
  }
  CURL* easy = t->easy;
  curl().curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
  curl().curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl().curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error);
  // Only the schemes a game fetches from, and no redirects: a server must not
  // be able to point a request at a local file or another protocol.
  curl().curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl().curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl().curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, t->connectTimeout);
  curl().curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
  curl().curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
  curl().curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, readHeader);
  curl().curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
  if (t->resumeFrom > 0)
    curl().curl_easy_setopt(easy, CURLOPT_RANGE, (std::to_string(t->resumeFrom) + "-").c_str());
  t->watch.easy = easy;
  t->watch.started = t->watch.lastActivity = Clock::now();
  curl().curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl().curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, watchProgress);
  curl().curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t->watch);
  if (t->post) {
    curl().curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl().curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    curl().curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->body.empty() ? "" : t->body.data());
    // No "Expect: 100-continue" round trip before larger bodies.
    t->headers = curl().curl_slist_append(nullptr, "Expect:");
    curl().curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
  } else {
    curl().curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  CURLMcode added = curl().curl_multi_add_handle(m_multi, easy);
  if (added != CURLM_OK) {
    std::snprintf(t->error, sizeof t->error, "%s", curl().curl_multi_strerror(added));
    complete(std::move(transfer), CURLE_FAILED_INIT);
    return;
  }
  m_active.emplace(easy, std::move(transfer));
}

bool HttpClient::restartWhole(std::unique_ptr<Transfer>& transfer, int result) {
  Transfer* t = transfer.get();
  if (t->resumeFrom == 0 || t->wholeBody) return false;
  long status = 0;
  curl().curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
  // A kept part of other bytes (a power cut, another server) shows only in
  // the whole: its size, and its digest when one is known.
  bool badWhole = false;
  if (result == CURLE_OK && status == 206) {
    std::string digest;
    badWhole = !t->toFile || (t->expectedSize > 0 && t->written != t->expectedSize) ||
               (!t->expectedMd5.empty() &&
                !(crypto::hexDigestOfFile(crypto::Digest::MD5, t->partialPath, &digest) && digest == t->expectedMd5));
  }
  if (!t->rangeMismatch && status != 416 && !badWhole) return false;
  // The partial does not belong to the body the server has now.
  t->dropResumePartial();
  curl().curl_easy_cleanup(t->easy);
  t->easy = nullptr;
  if (t->headers) curl().curl_slist_free_all(t->headers);
  t->headers = nullptr;
  t->wholeBody = true;
  t->rangeMismatch = false;
  t->sinkChosen = t->toFile = false;
  t->written = 0;
  t->received.clear();
  t->error[0] = '\0';
  t->watch = ProgressWatch();
  t->watch.limit = m_readTimeout;
  t->watch.deadline = m_transferTimeout;
  start(std::move(transfer));
  return true;
}

void HttpClient::complete(std::unique_ptr<Transfer> transfer, int resultCode) {
  const CURLcode result = static_cast<CURLcode>(resultCode);
  long status = 0;
  if (transfer->easy) curl().curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
  const bool isFile = transfer->isFile;

  HttpResponse* response = transfer->response;
  transfer->response = nullptr;
  response->m_data = std::move(transfer->received);
  if (result == CURLE_OK || transfer->writeFailed) {
    // A file that was read counts as found; a completed HTTP transfer without
    // a status line has no verdict to give. A body that could not be stored
    // keeps the server's verdict: the failure is this side's.
    response->m_code = isFile ? 200 : status > 0 ? static_cast<int>(status) : -1;
  } else if (isFile && result == CURLE_FILE_COULDNT_READ_FILE) {
    response->m_code = 404;
  } else {
    // Cut short: a status that came before is no verdict on the body.
    response->m_code = -1;
  }
  // A resumed body that ran on from the kept partial is the whole body.
  if (response->m_code == 206 && transfer->resumeFrom > 0 && transfer->toFile) response->m_code = 200;
  response->m_succeed = result == CURLE_OK && response->m_code == 200;
  if (response->m_succeed && !transfer->responseFile.empty()) response->m_succeed = transfer->finishPartial();
  // Nothing of a failed body stays on disk once the main thread hears of it.
  transfer->discardPartial();
  if (response->m_succeed) {
    response->m_error.clear();
    if (transfer->bodyFilter && transfer->responseFile.empty()) transfer->bodyFilter(response->m_data);
  } else if (transfer->writeFailed) {
    response->m_writeFailed = true;
    response->m_error = transfer->writeError;
  } else if (transfer->tooLarge) {
    response->m_limit = HttpResponse::Limit::BodySize;
    response->m_data.clear();
    response->m_error = "Body larger than " + std::to_string(transfer->maxBody) + " bytes";
  } else if (transfer->watch.late) {
    response->m_limit = HttpResponse::Limit::Deadline;
    response->m_error = "Transfer time-out: not complete after " + std::to_string(transfer->watch.deadline) + " s";
  } else if (transfer->watch.stalled) {
    response->m_error =
        "Read time-out: nothing received for " + std::to_string(transfer->watch.limit) + " s";
  } else if (result != CURLE_OK) {
    response->m_error = transfer->error[0] ? transfer->error : curl().curl_easy_strerror(result);
  } else {
    response->m_error = "HTTP status " + std::to_string(response->m_code);
  }

  auto hold = std::make_shared<ResponseHold>(response);
  std::shared_ptr<Gate> gate = m_gate;
  MainThreadQueue::getInstance()->post([gate, hold] {
    HttpClient* client = gate->client;
    if (!client) return;
    HttpResponse* delivered = hold->response;
    HttpRequest* request = delivered->getHttpRequest();
    if (request && request->getCallback()) request->getCallback()(client, delivered);
  });
  --m_unfinished;
}

}  // namespace engine
