/*
 * Runs HttpClient end to end, over real sockets to a loopback server and over file addresses, and
 * checks what reaches the caller. A request goes from the test to the client's worker, whose
 * response waits in the main-thread queue until the test drains it; the Recorder then copies it
 * for the checks. Because of that, tests wait with deliver, which drains, or with waitUntil, which
 * does not and so can look at the state before delivery. The server counts connections, stalls and
 * ranges under one mutex, so a test can tell when the client has reached a given state. The last
 * tests run in child processes, since they judge what happens at process exit or which libraries
 * are loaded.
 */
#include "engine/io/HttpClient.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/MainThreadQueue.h"
#include "engine/io/Crypto.h"
#include "tests/unit/TestSupport.h"

namespace {

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

// Byte i depends on i alone, so a shorter pattern is the beginning of a longer one; the resume
// tests join pieces on that basis. The i / 251 term breaks the period of 256: byte 0 is 0 but byte
// 256 is 1, so a block that is shifted or repeated shows in a comparison.
std::string patternBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

// A small HTTP/1.1 server on 127.0.0.1, one thread per connection, every
// answer but /keep's with "Connection: close". Paths:
//   /bytes/N      200, N bytes of patternBytes
//   /ranged/N     as /bytes/N, but "Range: bytes=S-" gets 206 with bytes S on
//                 (416 when S is past the end); /ranged-wrong/N answers a
//                 range with a 206 from byte 0
//   /keep/N       200, N bytes of patternBytes, the connection kept open for
//                 the next request
//   /status/N     status N with the body "status N"
//   /echo         200, the request body back; the method is recorded
//   /chunked      200 in three chunks
//   /stall        reads the request, then answers nothing until stopped
//   /stall-body   200 with a Content-Length, half the body, then nothing
//   /gate/K       body K, held until kGateWidth requests are inside at once
//                 (or none are left to come); records the peak
//   /endless      200 without a length, bytes for as long as the client reads
//   /trickle      200 with a length of 1 MB, one byte every 50 ms
class TestServer {
 public:
  // Tied to the client's own limit, so the gate fills only when the client uses every slot at
  // once.
  static constexpr int kGateWidth = HttpClient::kMaxConcurrentTransfers;

  TestServer() {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 in the zeroed address, so the system picks a free one and getsockname reads
    // it back below. The socket listens before the acceptor thread starts, so a client that
    // connects early waits in the backlog and is not refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int yes = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 512) != 0) {
      ADD_FAILURE() << "test server cannot listen";
      return;
    }
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
  }

  // The order matters: set the flag, wake the waiting handlers, break off blocked reads, end the
  // acceptor, and join the handlers last. A handler still blocked in recv or in a wait would hang
  // its join.
  ~TestServer() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Set under the mutex, so that a handler which has just found the flag false cannot go to
      // sleep after the notify and miss it.
      m_stopping = true;
    }
    m_changed.notify_all();
    {
      // Kept-open connections wait in recv for a next request.
      std::lock_guard<std::mutex> lock(m_mutex);
      for (int connection : m_open) shutdown(connection, SHUT_RDWR);
    }
    // The shutdown wakes the acceptor from a blocking accept on Linux; closing the descriptor from
    // another thread would not do so reliably.
    shutdown(m_listener, SHUT_RDWR);
    close(m_listener);
    if (m_acceptor.joinable()) m_acceptor.join();
    // The acceptor has ended, so nothing is appended to the list any more. The mutex must not be
    // held here, because each handler takes it before it finishes.
    for (std::thread& handler : m_handlers) handler.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }

  // Call this before the first /gate request is sent. With the count left at 0, the first request
  // already makes it negative and passes straight through, and the peak says nothing about the
  // client.
  void expectGateRequests(int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gateExpected = count;
  }
  int gatePeak() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_gatePeak;
  }
  // This count only grows: a request the client has given up on stays in it, because its handler
  // waits until the server stops.
  int stalling() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stalling;
  }
  std::string lastMethod() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastMethod;
  }
  // The Range header of each request, "" for none, in arrival order.
  std::vector<std::string> ranges() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ranges;
  }
  int acceptedConnections() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accepted;
  }

 private:
  void acceptLoop() {
    for (;;) {
      int connection = accept(m_listener, nullptr, nullptr);
      if (connection < 0) return;
      // One lock covers the check of the flag, the entry in m_open and the new handler. The
      // destructor therefore either finds the connection in m_open and shuts it down, or the flag
      // is seen here and the connection is closed at once.
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stopping) {
        close(connection);
        return;
      }
      ++m_accepted;
      m_open.insert(connection);
      m_handlers.emplace_back([this, connection] {
        while (handle(connection)) {
        }
        // Erasing and closing happen under one lock. Otherwise the destructor could shut down a
        // descriptor number that is already closed and in use for something else.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.erase(connection);
        close(connection);
      });
    }
  }

  // Reads one request, or returns false when the peer closes or the read fails first. Bytes that
  // arrived behind the header begin the body, and the rest is read up to Content-Length. Nothing
  // is carried over to the next call, so on a kept connection the client has to wait for its
  // answer before it sends again.
  static bool readRequest(int connection, std::string& method, std::string& path,
                          std::string& body, std::string& range) {
    std::string data;
    char chunk[4096];
    size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t got = recv(connection, chunk, sizeof chunk, 0);
      if (got <= 0) return false;
      data.append(chunk, static_cast<size_t>(got));
    }
    size_t firstSpace = data.find(' ');
    size_t secondSpace = data.find(' ', firstSpace + 1);
    method = data.substr(0, firstSpace);
    path = data.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    size_t rangeField = data.find("Range: bytes=");
    // The 7 skips "Range: " and leaves the unit in, so "Range: bytes=500-" is recorded as
    // "bytes=500-". The comparison with headerEnd keeps text in a body from passing for a header.
    range = rangeField != std::string::npos && rangeField < headerEnd
                ? data.substr(rangeField + 7, data.find("\r\n", rangeField) - rangeField - 7)
                : "";
    size_t contentLength = 0;
    size_t field = data.find("Content-Length: ");
    if (field != std::string::npos && field < headerEnd) {
      // 16 is the length of "Content-Length: ".
      contentLength = std::strtoul(data.c_str() + field + 16, nullptr, 10);
    }
    body = data.substr(headerEnd + 4);
    while (body.size() < contentLength) {
      ssize_t got = recv(connection, chunk, sizeof chunk, 0);
      if (got <= 0) return false;
      body.append(chunk, static_cast<size_t>(got));
    }
    return true;
  }

  // Loops because send may take only a part. MSG_NOSIGNAL turns a write to a closed connection
  // into an error instead of a SIGPIPE that would end the test process. The error is dropped,
  // since clients here break off transfers on purpose.
  static void sendAll(int connection, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  static std::string answer(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }

  bool stopping() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopping;
  }

  // The count goes up under the same lock that begins the wait, so a test that sees it knows the
  // request was read and, for /stall-body, that the half body has been sent.
  void waitUntilStopped() {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_stalling;
    m_changed.wait(lock, [this] { return m_stopping; });
  }

  // True when the connection stays open for another request.
  bool handle(int connection) {
    std::string method, path, body, range;
    if (!readRequest(connection, method, path, body, range)) return false;
    {
      // Recorded before any answer goes out, so a test that holds the delivery can read the method
      // and the ranges of that request.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_lastMethod = method;
      m_ranges.push_back(range);
    }
    if (path.rfind("/ranged/", 0) == 0 || path.rfind("/ranged-wrong/", 0) == 0) {
      // Honours "bytes=N-"; the wrong kind answers with a range from 0.
      const bool wrong = path.rfind("/ranged-wrong/", 0) == 0;
      // 14 and 8 are the lengths of the two path prefixes; the number behind them is the size.
      const std::string bytes = patternBytes(std::strtoul(path.c_str() + (wrong ? 14 : 8), nullptr, 10));
      // Skips "bytes=", so "bytes=500-" gives 500; strtoul stops at the dash.
      const size_t from = range.empty() ? 0 : std::strtoul(range.c_str() + 6, nullptr, 10);
      // For a range from 500, /ranged/400 answers 416 with an empty body, while /ranged/1000 goes
      // on to a 206 with "bytes 500-999/1000" and 500 bytes.
      if (range.empty() || from >= bytes.size()) {
        sendAll(connection, answer(range.empty() ? 200 : 416, range.empty() ? bytes : ""));
      } else {
        const size_t start = wrong ? 0 : from;
        sendAll(connection, "HTTP/1.1 206 Partial\r\nContent-Range: bytes " + std::to_string(start) + "-" +
                                std::to_string(bytes.size() - 1) + "/" + std::to_string(bytes.size()) +
                                "\r\nContent-Length: " + std::to_string(bytes.size() - start) +
                                "\r\nConnection: close\r\n\r\n" + bytes.substr(start));
      }
    } else if (path.rfind("/bytes/", 0) == 0) {
      sendAll(connection, answer(200, patternBytes(std::strtoul(path.c_str() + 7, nullptr, 10))));
    } else if (path.rfind("/keep/", 0) == 0) {
      std::string bytes = patternBytes(std::strtoul(path.c_str() + 6, nullptr, 10));
      // Content-Length alone tells the client where the body ends, as the connection does not
      // close. Returning true sends the handler back to readRequest.
      sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + bytes);
      return true;
    } else if (path.rfind("/status/", 0) == 0) {
      int status = std::atoi(path.c_str() + 8);
      std::string text = "status " + std::to_string(status);
      // Location is sent with every status, so a client that followed the 301 would show it by a
      // 200 with the one byte of /bytes/1.
      sendAll(connection, "HTTP/1.1 " + std::to_string(status) + " X\r\nLocation: /bytes/1\r\n" +
                              "Content-Length: " + std::to_string(text.size()) +
                              "\r\nConnection: close\r\n\r\n" + text);
    } else if (path == "/echo") {
      sendAll(connection, answer(200, body));
    } else if (path == "/chunked") {
      // Chunk sizes are hexadecimal: 5 for "first", 1 for "-", c (12) for "second chunk", and 0
      // for the end.
      sendAll(connection,
              "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
              "5\r\nfirst\r\n1\r\n-\r\nc\r\nsecond chunk\r\n0\r\n\r\n");
    } else if (path == "/stall") {
      waitUntilStopped();
    } else if (path == "/stall-body") {
      // Promises 100 bytes and sends 50, so the client sees a good status and then silence in the
      // middle of the body.
      sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(50, 'x'));
      waitUntilStopped();
    } else if (path == "/endless") {
      sendAll(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
      std::string block(64 * 1024, 'e');
      // Ends when the client closes its side, which makes send fail, or when the server stops.
      while (!stopping() && ::send(connection, block.data(), block.size(), MSG_NOSIGNAL) > 0) {
      }
    } else if (path == "/trickle") {
      sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
      // At about 20 bytes a second the million bytes would take some 14 hours, while the gaps are
      // far too short for a read time-out of a second.
      while (!stopping() && ::send(connection, "t", 1, MSG_NOSIGNAL) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } else if (path.rfind("/gate/", 0) == 0) {
      enterGate();
      // Out of the gate before the answer: once it is sent, the client may
      // start the next request before this thread runs again.
      leaveGate();
      // The 6 skips "/gate/", so the body is the request's own number and a response handed to the
      // wrong request would show.
      sendAll(connection, answer(200, path.substr(6)));
    } else {
      sendAll(connection, answer(404, "no route"));
    }
    return false;
  }

  // Holds each request until kGateWidth are inside at once, or until no more
  // are to come; a request stays inside until its answer is sent.
  void enterGate() {
    // A request that fills the gate, or the last one expected, opens it for all who wait; the
    // others wait. The peak is taken on entry, before anyone leaves, so it also shows a client
    // that runs more than kGateWidth at once.
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_gateInside;
    --m_gateExpected;
    m_gatePeak = std::max(m_gatePeak, m_gateInside);
    if (m_gateInside >= kGateWidth || m_gateExpected <= 0) {
      // Waiters look for a new generation and not at m_gateInside, which may have dropped again
      // before they wake.
      ++m_gateGeneration;
      m_changed.notify_all();
      return;
    }
    // The bound keeps a client that runs too few at once from hanging the
    // test; the peak then shows the fault.
    int generation = m_gateGeneration;
    m_changed.wait_for(lock, std::chrono::seconds(5),
                       [&] { return m_stopping || m_gateGeneration != generation; });
  }
  void leaveGate() {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_gateInside;
  }

  int m_listener = -1;
  int m_port = 0;
  std::thread m_acceptor;
  std::vector<std::thread> m_handlers;  // guarded by m_mutex until the acceptor ends
  // Guards the counters, flags and lists that handler threads share with the test. m_changed
  // serves both the gate and the stop, so wake-ups go to all waiters and each checks its own
  // condition.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_stopping = false;
  int m_stalling = 0;
  int m_gateInside = 0;
  int m_gateExpected = 0;
  int m_gatePeak = 0;
  int m_gateGeneration = 0;
  int m_accepted = 0;
  std::set<int> m_open;  // connections whose handler still runs
  std::string m_lastMethod;
  std::vector<std::string> m_ranges;
};

// A response target that keeps what it was given.
class Recorder : public engine::Ref {
 public:
  // Holds copies of everything, so the checks can run after the callback has returned without
  // touching the response again.
  struct Delivery {
    std::string tag;
    bool succeed;
    int code;
    std::string data;
    std::string error;
    // The thread the callback ran on, to prove that delivery happens on the main thread.
    std::thread::id thread;
    bool writeFailed;
  };

  Recorder() = default;

  void receive(HttpClient* client, HttpResponse* response) {
    m_client = client;
    Delivery delivery{response->getHttpRequest()->getTag(),
                      response->isSucceed(),
                      response->getResponseCode(),
                      std::string(response->getResponseData().begin(),
                                  response->getResponseData().end()),
                      response->getErrorBuffer(),
                      std::this_thread::get_id(),
                      response->isWriteFailed()};
    m_deliveries.push_back(delivery);
  }

  // A reference to an element lasts until the next delivery, when the vector may move its
  // elements.
  const std::vector<Delivery>& deliveries() const { return m_deliveries; }
  HttpClient* client() const { return m_client; }

 private:
  std::vector<Delivery> m_deliveries;
  HttpClient* m_client = nullptr;
};

// Gives each test its own server, recorder and client. The test's own reference is the recorder's
// first, so its count shows how many requests still hold it.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::MainThreadQueue::markMainThread();
    m_recorder = new Recorder();
    m_client = HttpClient::getInstance();
  }

  // The client goes first, then the drain runs whatever is still queued; after that no request may
  // hold the recorder, and a count above 1 means one was leaked. Tests that have already destroyed
  // the client come through here too.
  void TearDown() override {
    HttpClient::destroyInstance();
    engine::MainThreadQueue::getInstance()->drain();
    EXPECT_EQ(m_recorder->getReferenceCount(), 1u) << "a request still holds the target";
    m_recorder->release();
  }

  // Gives up its own reference right after sending; from then on the request lives by the
  // client's. An empty body leaves the request data unset.
  void send(const std::string& url, const std::string& tag,
            HttpRequest::Type type = HttpRequest::Type::Get, const std::string& body = "") {
    auto* request = makeRequest(url, tag, m_recorder);
    request->setRequestType(type);
    if (!body.empty()) request->setRequestData(body.data(), body.size());
    m_client->send(request);
    request->release();
  }
  static HttpRequest* makeRequest(const std::string& url, const std::string& tag, Recorder* recorder) {
    auto* request = new HttpRequest();
    request->setUrl(url);
    request->setTag(tag);
    // The lambda captures a plain pointer. What keeps the recorder alive until the callback is the
    // request's hold on its target, passed as the first argument.
    request->setResponseCallback(recorder, [recorder](HttpClient* client, HttpResponse* response) {
      recorder->receive(client, response);
    });
    return request;
  }
  // For tests whose responses may arrive in any order. A missing tag is recorded as a failure and
  // answered with an empty delivery, so the caller's remaining checks still run.
  const Recorder::Delivery& deliveryOf(const std::string& tag) {
    static const Recorder::Delivery none{};
    for (const Recorder::Delivery& d : m_recorder->deliveries())
      if (d.tag == tag) return d;
    ADD_FAILURE() << "no delivery " << tag;
    return none;
  }
  // Takes every script slot with a request that stalls until its read time-out.
  void fillScriptSlots(const std::string& prefix) {
    // Returns before the requests have reached the server, so tests wait for stalling() to show
    // the full number before they rely on the slots being taken.
    for (int i = 0; i < HttpClient::kMaxConcurrentTransfers; ++i)
      send(m_server.url("/stall"), prefix + std::to_string(i));
  }

  // Drains the main-thread queue, as the director does each frame, until
  // `count` responses have arrived. The bound only stops a hung test.
  void deliver(size_t count) {
    // `count` is the total since the test began, not the number still to come, and more deliveries
    // than that fail as well. The ASSERT leaves only this function: the calling test goes on,
    // which lets it put back what it has changed.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_recorder->deliveries().size() < count && std::chrono::steady_clock::now() < giveUp) {
      engine::MainThreadQueue::getInstance()->drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(m_recorder->deliveries().size(), count);
  }

  // Polls without draining the queue, so a test can watch a response stay pending. On giving up it
  // returns false and leaves the verdict to the caller.
  template <typename Condition>
  static bool waitUntil(Condition condition) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Requires that exactly one response has arrived in the whole test; a second call returns the
  // same one.
  const Recorder::Delivery& only() {
    deliver(1);
    return m_recorder->deliveries().front();
  }

  // As a member it lives past TearDown, so the client is destroyed while the server still runs,
  // and only then are the handlers stopped and joined.
  TestServer m_server;
  Recorder* m_recorder = nullptr;
  HttpClient* m_client = nullptr;
};

TEST_F(HttpClientTest, GetDeliversTheBodyByteForByte) {
  send(m_server.url("/bytes/300001"), "big");
  const Recorder::Delivery& d = only();
  EXPECT_TRUE(d.succeed);
  EXPECT_EQ(d.code, 200);
  EXPECT_EQ(d.tag, "big");
  // Compared inside EXPECT_TRUE so that a mismatch does not print 300 KB of bytes.
  EXPECT_TRUE(d.data == patternBytes(300001));
  EXPECT_EQ(d.error, "");
  EXPECT_EQ(m_server.lastMethod(), "GET");
  EXPECT_EQ(m_recorder->client(), m_client);
}

TEST_F(HttpClientTest, EveryStatusButTwoHundredFailsWithThatStatus) {
  // 301 is not followed; 204 is a success class but not the verdict's 200.
  const int statuses[] = {404, 500, 301, 204};
  for (int status : statuses) send(m_server.url("/status/" + std::to_string(status)), std::to_string(status));
  deliver(std::size(statuses));
  for (const Recorder::Delivery& d : m_recorder->deliveries()) {
    int status = std::atoi(d.tag.c_str());
    EXPECT_FALSE(d.succeed) << status;
    EXPECT_EQ(d.code, status);
    EXPECT_EQ(d.error, "HTTP status " + std::to_string(status));
    // HTTP gives a 204 no body, so the text the server sends after its header is not checked for.
    if (status != 204) {
      EXPECT_EQ(d.data, "status " + std::to_string(status));
    }
  }
}

TEST_F(HttpClientTest, PostSendsItsBodyExactly) {
  std::string body = patternBytes(70000);  // NUL bytes, high bytes, beyond one buffer
  send(m_server.url("/echo"), "post", HttpRequest::Type::Post, body);
  const Recorder::Delivery& d = only();
  EXPECT_TRUE(d.succeed);
  EXPECT_EQ(m_server.lastMethod(), "POST");
  EXPECT_TRUE(d.data == body);
}

TEST_F(HttpClientTest, PostWithoutBodySendsAnEmptyOne) {
  // send leaves the data unset for an empty body; the method must still be POST, and the server
  // must get a request it can read to the end.
  send(m_server.url("/echo"), "empty", HttpRequest::Type::Post);
  const Recorder::Delivery& d = only();
  EXPECT_TRUE(d.succeed);
  EXPECT_EQ(m_server.lastMethod(), "POST");
  EXPECT_EQ(d.data, "");
}

TEST_F(HttpClientTest, RefusedConnectionHasNoStatusButAnErrorText) {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);  // bound, never listened: nothing answers on this port

  send("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/", "refused");
  const Recorder::Delivery& d = only();
  EXPECT_FALSE(d.succeed);
  EXPECT_EQ(d.code, -1);
  EXPECT_NE(d.error, "");
}

TEST_F(HttpClientTest, StallPastTheReadTimeOutFailsWithoutStatus) {
  // A status line and half the body before the stall are no verdict either.
  m_client->setTimeoutForRead(1);
  send(m_server.url("/stall"), "silent");
  send(m_server.url("/stall-body"), "half");
  deliver(2);
  for (const Recorder::Delivery& d : m_recorder->deliveries()) {
    EXPECT_FALSE(d.succeed) << d.tag;
    EXPECT_EQ(d.code, -1) << d.tag;
    // The seconds in the text are the value set above.
    EXPECT_EQ(d.error, "Read time-out: nothing received for 1 s") << d.tag;
  }
}

TEST_F(HttpClientTest, ChunkedBodyArrivesJoined) {
  send(m_server.url("/chunked"), "chunked");
  const Recorder::Delivery& d = only();
  EXPECT_TRUE(d.succeed);
  EXPECT_EQ(d.data, "first-second chunk");
}

TEST_F(HttpClientTest, HundredsOfRequestsRunConcurrentlyWithinTheBoundEachDeliveredOnce) {
  const int count = 300;
  // Set before the first send, since each arrival counts it down. It lets the last, smaller group
  // through without waiting for a full gate.
  m_server.expectGateRequests(count);
  for (int i = 0; i < count; ++i) send(m_server.url("/gate/" + std::to_string(i)), std::to_string(i));
  deliver(count);
  std::map<std::string, int> seen;
  for (const Recorder::Delivery& d : m_recorder->deliveries()) {
    EXPECT_TRUE(d.succeed) << d.tag << ": " << d.error;
    EXPECT_EQ(d.data, d.tag);
    ++seen[d.tag];
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(count));
  for (const auto& entry : seen) EXPECT_EQ(entry.second, 1) << entry.first;
  // An exact match catches both faults: too many at once raises the peak, too few never fill the
  // gate and leave it lower.
  EXPECT_EQ(m_server.gatePeak(), HttpClient::kMaxConcurrentTransfers);
}

TEST_F(HttpClientTest, RequestsOneAfterAnotherShareTheServersKeptOpenConnection) {
  // A connection per file would cost every small update file a handshake.
  const int count = 5;
  for (int i = 0; i < count; ++i) {
    send(m_server.url("/keep/" + std::to_string(1000 + i)), std::to_string(i));
    // Waiting for each answer before the next send makes the requests strictly sequential; sent
    // together they would need several connections.
    deliver(static_cast<size_t>(i) + 1);
  }
  for (const Recorder::Delivery& d : m_recorder->deliveries()) {
    EXPECT_TRUE(d.succeed) << d.tag << ": " << d.error;
    EXPECT_TRUE(d.data == patternBytes(1000 + std::atoi(d.tag.c_str()))) << d.tag;
  }
  EXPECT_EQ(m_server.acceptedConnections(), 1);
}

TEST_F(HttpClientTest, DeliveryWaitsForTheMainThreadQueueAndHoldsTheTarget) {
  send(m_server.url("/bytes/10"), "held");
  // One reference is the test's and one the request's, which holds its target from the send until
  // the callback is over.
  EXPECT_EQ(m_recorder->getReferenceCount(), 2u);
  ASSERT_TRUE(waitUntil([] { return engine::MainThreadQueue::getInstance()->pending() == 1; }));
  EXPECT_TRUE(m_recorder->deliveries().empty()) << "delivered without a drain";
  EXPECT_EQ(m_recorder->getReferenceCount(), 2u);
  const Recorder::Delivery& d = only();
  EXPECT_EQ(d.thread, std::this_thread::get_id());
  EXPECT_EQ(m_recorder->getReferenceCount(), 1u);
}

// Adds a temporary folder, so that a test can compare the complete list of names left in it and
// catch stray partial files.
class HttpClientFileTest : public HttpClientTest {
 protected:
  void SetUp() override {
    HttpClientTest::SetUp();
    m_dir = m_folder.path().string();
  }
  test_support::TempFolder m_folder{"http_test"};
  std::string m_dir;
};

TEST_F(HttpClientFileTest, FileAddressesGiveTwoHundredOrFourHundredFour) {
  std::string bytes = patternBytes(5000);
  FILE* file = std::fopen((m_dir + "/a file.bin").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  mkdir((m_dir + "/folder").c_str(), 0700);
  // Neither is a file that exists: a FIFO would hold the transfer until a
  // writer came, a device would never end.
  ASSERT_EQ(mkfifo((m_dir + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (m_dir + "/zero").c_str()), 0);

  // The first path checks that %20 is decoded to the space in the file's name. The others exist as
  // something other than a regular file, or not at all, and count as missing.
  struct Case {
    std::string path;
    int code;
  } cases[] = {{"/a%20file.bin", 200}, {"/missing.bin", 404}, {"/gone/missing.bin", 404},
                  {"/folder", 404}, {"/fifo", 404}, {"/zero", 404}};
  for (const Case& c : cases) send("file://" + m_dir + c.path, c.path);
  deliver(std::size(cases));
  for (const Case& c : cases) {
    auto d = std::find_if(m_recorder->deliveries().begin(), m_recorder->deliveries().end(),
                          [&](const Recorder::Delivery& d) { return d.tag == c.path; });
    ASSERT_NE(d, m_recorder->deliveries().end()) << c.path;
    EXPECT_EQ(d->code, c.code) << c.path;
    EXPECT_EQ(d->succeed, c.code == 200) << c.path;
    if (c.code == 200) {
      EXPECT_TRUE(d->data == bytes);
    } else {
      EXPECT_NE(d->error, "") << c.path;
    }
  }
}

// The names in a folder.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  // With the error code, a folder that cannot be opened gives an empty set and no exception. An
  // empty result therefore does not prove that the folder exists.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) names.insert(entry.path().filename().string());
  return names;
}

TEST_F(HttpClientFileTest, AKeptPartialIsResumedWhereTheServerAllowsAndStartedAgainWhereNot) {
  const std::string whole = patternBytes(1000);
  const struct {
    const char* name;
    std::string kept;
    std::string path;
    // "" stands for a request without a Range header. In the /ranged/400 case the client asks from
    // 500, gets a 416, and asks again without a range for the 400 bytes. With a kept half of 'z'
    // the range is served, but the joined body fails the digest, so a second plain request
    // follows.
    std::vector<std::string> ranges;  // what the server was asked, request by request
    std::string body;
    std::string md5 = "";  // the whole body's, when the request knows it
  } cases[] = {
      {"the rest of a kept half", whole.substr(0, 500), "/ranged/1000", {"bytes=500-"}, whole},
      {"a server without ranges sends it all", whole.substr(0, 500), "/bytes/1000", {"bytes=500-"}, whole},
      {"a range from elsewhere starts again", whole.substr(0, 500), "/ranged-wrong/1000", {"bytes=500-", ""}, whole},
      {"a partial as long as the file is not resumed", std::string(1000, 'z'), "/ranged/1000", {""}, whole},
      {"a file now shorter than the partial starts again", whole.substr(0, 500), "/ranged/400", {"bytes=500-", ""},
       patternBytes(400)},
      {"nothing kept", "", "/ranged/1000", {""}, whole},
      {"a kept part of other bytes fails the digest and starts again", std::string(500, 'z'), "/ranged/1000",
       {"bytes=500-", ""}, whole, engine::crypto::hexDigest(engine::crypto::Digest::MD5, whole)},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = m_dir + "/target" + std::to_string(index);
    // The increment comes after the target's name is built, so both names share a number, and
    // index then equals the number of requests sent, which deliver needs.
    const std::string partial = m_dir + "/partial" + std::to_string(index++);
    if (!c.kept.empty()) test_support::writeFile(partial, c.kept);
    // The server's list runs over all cases; its length before the send marks where this case
    // begins.
    const size_t asked = m_server.ranges().size();
    auto* request = makeRequest(m_server.url(c.path), c.name, m_recorder);
    request->setResponseFile(target);
    // The size given is 1000 even where the server has 400 bytes. It decides whether resuming
    // makes sense: 500 kept bytes are fewer and lead to a range, 1000 are not and lead to a fresh
    // start.
    request->setResumePartial(partial, 1000, c.md5);
    m_client->send(request);
    request->release();
    deliver(index);
    EXPECT_TRUE(m_recorder->deliveries().back().succeed) << m_recorder->deliveries().back().error;
    // The caller sees 200 even where the server answered the range with a 206.
    EXPECT_EQ(m_recorder->deliveries().back().code, 200);
    EXPECT_TRUE(test_support::readFile(target) == c.body);
    EXPECT_FALSE(std::filesystem::exists(partial));
    const std::vector<std::string> all = m_server.ranges();
    EXPECT_EQ(std::vector<std::string>(all.begin() + asked, all.end()), c.ranges);
  }
}

TEST_F(HttpClientFileTest, ACutBodyStaysAsItsPartialAndTheNextRequestGoesOnFromIt) {
  m_client->setTimeoutForRead(1);
  const std::string target = m_dir + "/target";
  const std::string partial = m_dir + "/kept";
  // The first round leaves 50 of the 100 promised bytes when the read time-out cuts it. The second
  // asks for a file of the same size and must go on from byte 50.
  for (const char* path : {"/stall-body", "/ranged/100"}) {
    auto* request = makeRequest(m_server.url(path), path, m_recorder);
    request->setResponseFile(target);
    request->setResumePartial(partial, 100);
    m_client->send(request);
    request->release();
    // 's' is the second character of "/stall-body" and so marks the first round; deliver wants the
    // running total.
    deliver(path[1] == 's' ? 1 : 2);
    if (path[1] == 's') {
      EXPECT_FALSE(m_recorder->deliveries().back().succeed);
      EXPECT_EQ(test_support::readFile(partial), std::string(50, 'x'));
      EXPECT_FALSE(std::filesystem::exists(target));
    }
  }
  EXPECT_TRUE(m_recorder->deliveries().back().succeed);
  // The two halves come from different bodies on purpose: 50 'x' followed by pattern bytes 50 to
  // 99 can come about only if the kept bytes were used. No digest is given here, so the mixture is
  // accepted.
  EXPECT_TRUE(test_support::readFile(target) == std::string(50, 'x') + patternBytes(100).substr(50));
  EXPECT_EQ(m_server.ranges().back(), "bytes=50-");
}

TEST_F(HttpClientFileTest, FileBodiesArriveWholeOrLeaveTheTargetAsItWas) {
  const std::string source = m_dir + "/source.bin";
  test_support::writeFile(source, patternBytes(70000));
  const std::string partials = m_dir + "/partial";
  mkdir(partials.c_str(), 0700);
  m_client->setTimeoutForRead(1);
  struct Case {
    std::string url;
    // 0 leaves the client's own bound in force. 5001 bytes against a bound of 5000 is one too
    // many, and /endless shows that the bound also works without an announced length.
    int64_t bound;
    int code;  // 200: the body is the file's new content
    std::string body;
  } cases[] = {
      {m_server.url("/bytes/300001"), 0, 200, patternBytes(300001)},
      {m_server.url("/bytes/0"), 0, 200, ""},
      {"file://" + source, 0, 200, patternBytes(70000)},
      // An error page is no file: it stays in memory.
      {m_server.url("/status/404"), 0, 404, "status 404"},
      {"file://" + m_dir + "/missing.bin", 0, 404, ""},
      {m_server.url("/bytes/5001"), 5000, -1, ""},
      {m_server.url("/endless"), 200000, -1, ""},
      {m_server.url("/stall-body"), 0, -1, ""},
  };
  std::vector<std::string> targets;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Half of them beside their targets, half in a folder of partial files.
    targets.push_back(m_dir + "/targets" + std::to_string(i % 2) + "/" + std::to_string(i));
    // Every target has content beforehand, so a failed transfer that truncated or removed it would
    // be noticed.
    test_support::writeFile(targets[i], "old");
    auto* request = makeRequest(cases[i].url, std::to_string(i), m_recorder);
    request->setMaxBodySize(cases[i].bound);
    request->setResponseFile(targets[i], i % 2 ? partials : "");
    m_client->send(request);
    request->release();
  }
  deliver(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Recorder::Delivery& d = deliveryOf(std::to_string(i));
    EXPECT_EQ(d.code, c.code) << c.url << ": " << d.error;
    EXPECT_EQ(d.succeed, c.code == 200) << c.url;
    EXPECT_FALSE(d.writeFailed) << c.url;
    // Only a 200 replaces the old content; an error status, an exceeded bound and a stall all
    // leave it.
    EXPECT_TRUE(test_support::readFile(targets[i]) == (c.code == 200 ? c.body : "old")) << c.url;
    // A body stored in the file is not also handed over in memory, so data is empty on success.
    // Where a failed case names no body, data is not checked.
    if (c.code == 200 || !c.body.empty()) EXPECT_EQ(d.data, c.code == 200 ? "" : c.body) << c.url;
  }
  EXPECT_EQ(entries(partials), std::set<std::string>{});
  // Even numbers keep their partial file beside the target, so a leftover would appear as an extra
  // name here; odd numbers use the partial folder checked above.
  EXPECT_EQ(entries(m_dir + "/targets0"), (std::set<std::string>{"0", "2", "4", "6"}));
  EXPECT_EQ(entries(m_dir + "/targets1"), (std::set<std::string>{"1", "3", "5", "7"}));
}

TEST_F(HttpClientFileTest, BodyThatCannotBeStoredFailsWithTheServersStatusAndTheReason) {
  const std::string partials = m_dir + "/partial";
  mkdir(partials.c_str(), 0700);
  mkdir((m_dir + "/in the way").c_str(), 0700);
  test_support::writeFile(m_dir + "/no folder", "a file");
  mkdir((m_dir + "/read-only").c_str(), 0500);
  struct Case {
    std::string target;
    std::string partialFolder;
    std::string url;
    bool needsNonRoot;  // permissions do not bind root
  } cases[] = {
      {m_dir + "/absent/x", "", m_server.url("/bytes/1000"), false},
      {m_dir + "/in the way", partials, m_server.url("/bytes/1000"), false},
      {m_dir + "/y", m_dir + "/no folder", m_server.url("/bytes/1000"), false},
      {m_dir + "/read-only/x", "", m_server.url("/bytes/1000"), true},
      // Past the file size limit below, as on a disk that fills up.
      {m_dir + "/full", partials, m_server.url("/bytes/300001"), false},
      {m_dir + "/full from a file", "", "file://" + m_dir + "/big.bin", false},
  };
  // Written before the limit is lowered, because it is itself larger than the limit.
  test_support::writeFile(m_dir + "/big.bin", patternBytes(300001));
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 100000;
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error, which the client can report.
  auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
  // The limit holds for the whole process, the client's worker included: a body of 300001 bytes
  // fails once its file reaches 100000.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  size_t sent = 0;
  for (const Case& c : cases) {
    if (c.needsNonRoot && geteuid() == 0) continue;
    auto* request = makeRequest(c.url, c.target, m_recorder);
    request->setResponseFile(c.target, c.partialFolder);
    m_client->send(request);
    request->release();
    // Counts what was really sent, as a case may be skipped for root, and deliver needs the exact
    // number.
    ++sent;
  }
  deliver(sent);
  // Put back before the checks, so that neither they nor later tests write under the small limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedSignal);
  for (const Recorder::Delivery& d : m_recorder->deliveries()) {
    EXPECT_FALSE(d.succeed) << d.tag;
    EXPECT_TRUE(d.writeFailed) << d.tag;
    // The transfer itself went well, so the status stays 200; writeFailed and the error text tell
    // a storage fault from a server's refusal.
    EXPECT_EQ(d.code, 200) << d.tag;
    EXPECT_EQ(d.error.rfind("Cannot write " + d.tag + ": ", 0), 0u) << d.error;
  }
  EXPECT_TRUE(std::filesystem::is_directory(m_dir + "/in the way"));
  EXPECT_EQ(entries(partials), std::set<std::string>{});
  // The complete list shows that no target was created, no missing folder made, and no partial
  // file left beside a target.
  EXPECT_EQ(entries(m_dir), (std::set<std::string>{"partial", "in the way", "no folder", "read-only", "big.bin"}));
}

TEST_F(HttpClientFileTest, TheBodyGoesIntoTheFolderTheOpenerGives) {
  // The caller opens the folder by its own rule when the body is moved in;
  // by then the path may lead elsewhere.
  test_support::writeFile(m_dir + "/source.bin", "body");
  for (const char* folder : {"/checked", "/elsewhere", "/partial"}) mkdir((m_dir + folder).c_str(), 0700);
  // The descriptor refers to the folder itself, so it still leads there after the rename below,
  // while the path "/checked" then leads through the link to "/elsewhere".
  const int checked = open((m_dir + "/checked").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(checked, 0);
  ASSERT_EQ(rename((m_dir + "/checked").c_str(), (m_dir + "/moved").c_str()), 0);
  ASSERT_EQ(symlink((m_dir + "/elsewhere").c_str(), (m_dir + "/checked").c_str()), 0);
  struct Case {
    const char* tag;
    std::function<int()> open;
    bool stored;
  } cases[] = {
      {"a.bin", [checked] { return dup(checked); }, true},
      {"b.bin", [] { return -1; }, false},  // the rule refused the folder
  };
  for (const Case& c : cases) {
    auto* request = makeRequest("file://" + m_dir + "/source.bin", c.tag, m_recorder);
    request->setResponseFile(m_dir + "/checked/" + c.tag, m_dir + "/partial");
    request->setResponseFolderOpener(c.open);
    m_client->send(request);
    request->release();
  }
  deliver(std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const Recorder::Delivery& d = deliveryOf(c.tag);
    EXPECT_EQ(d.succeed, c.stored) << d.error;
    EXPECT_EQ(d.writeFailed, !c.stored);
  }
  close(checked);
  // The body follows the opener's descriptor into the renamed folder. A client that used the
  // target's path again would have put it in "/elsewhere", and the refused body must leave nothing
  // in "/partial".
  EXPECT_EQ(entries(m_dir + "/moved"), std::set<std::string>{"a.bin"});
  EXPECT_EQ(test_support::readFile(m_dir + "/moved/a.bin"), "body");
  EXPECT_EQ(entries(m_dir + "/elsewhere"), std::set<std::string>{});
  EXPECT_EQ(entries(m_dir + "/partial"), std::set<std::string>{});
}

TEST_F(HttpClientFileTest, DestroyRemovesThePartialFileOfACutTransfer) {
  // 0 switches the read time-out off, so the stalled transfer is still running when the client is
  // destroyed.
  m_client->setTimeoutForRead(0);
  auto* request = makeRequest(m_server.url("/stall-body"), "cut", m_recorder);
  request->setResponseFile(m_dir + "/target");
  m_client->send(request);
  request->release();
  // Half the body is on disk once the server stalls.
  ASSERT_TRUE(waitUntil([this] { return m_server.stalling() == 1 && entries(m_dir).size() == 1; }));
  HttpClient::destroyInstance();
  // The old pointer is dead after the destroy; TearDown goes through the static call and does not
  // use it.
  m_client = nullptr;
  EXPECT_EQ(entries(m_dir), std::set<std::string>{});
}

TEST_F(HttpClientTest, DestroyCutsTransfersAndDropsUndeliveredResponses) {
  m_client->setTimeoutForRead(0);  // the stall would otherwise end by itself
  send(m_server.url("/stall"), "in flight");
  send(m_server.url("/bytes/10"), "finished");
  // Waits until one transfer is held at the server and the other's response is queued, so the
  // destroy meets both kinds at once.
  ASSERT_TRUE(waitUntil([this] {
    return m_server.stalling() == 1 && engine::MainThreadQueue::getInstance()->pending() == 1;
  }));
  HttpClient::destroyInstance();
  // Even with the queue drained, the finished response must not reach the callback, and both
  // requests must have let go of the recorder.
  engine::MainThreadQueue::getInstance()->drain();
  EXPECT_TRUE(m_recorder->deliveries().empty());
  EXPECT_EQ(m_recorder->getReferenceCount(), 1u);
  m_client = HttpClient::getInstance();  // a fresh client works after the old one
  send(m_server.url("/bytes/3"), "again");
  EXPECT_EQ(only().tag, "again");
}

TEST_F(HttpClientTest, BodyBoundAndTransferDeadlineEndHostileTransfers) {
  m_client->setMaxBodySize(5000);
  m_client->setTimeoutForTransfer(1);
  // The bound is inclusive: 5000 bytes pass and 5001 do not. A request's own bound replaces the
  // client's in either direction, so 300000 bytes pass although the client allows 5000.
  struct Case {
    std::string path;
    int64_t bound;  // 0: the client's
    HttpResponse::Limit limit;
    std::string error;
  } cases[] = {
      {"/bytes/5000", 0, HttpResponse::Limit::None, ""},
      {"/bytes/5001", 0, HttpResponse::Limit::BodySize, "Body larger than 5000 bytes"},
      {"/bytes/300000", 300000, HttpResponse::Limit::None, ""},
      {"/endless", 200000, HttpResponse::Limit::BodySize, "Body larger than 200000 bytes"},
      // Bytes keep coming, so only the overall deadline ends it.
      {"/trickle", 0, HttpResponse::Limit::Deadline, "Transfer time-out: not complete after 1 s"},
  };
  std::map<std::string, HttpResponse::Limit> limits;
  for (const Case& c : cases) {
    auto* request = makeRequest(m_server.url(c.path), c.path, m_recorder);
    request->setMaxBodySize(c.bound);
    // Replaces the callback set by makeRequest, to note which limit was hit before the response is
    // recorded as usual.
    request->setResponseCallback(m_recorder, [this, &limits](HttpClient* client, HttpResponse* response) {
      limits[response->getHttpRequest()->getTag()] = response->getLimitHit();
      m_recorder->receive(client, response);
    });
    m_client->send(request);
    request->release();
  }
  deliver(std::size(cases));
  for (const Case& c : cases) {
    const Recorder::Delivery& d = deliveryOf(c.path);
    EXPECT_EQ(limits[c.path], c.limit) << c.path;
    EXPECT_EQ(d.succeed, c.limit == HttpResponse::Limit::None) << c.path << ": " << d.error;
    if (c.limit == HttpResponse::Limit::None) continue;
    EXPECT_EQ(d.code, -1) << c.path;
    EXPECT_EQ(d.error, c.error) << c.path;
    // What was received before the bound was hit is discarded, not handed over as a cut body.
    if (c.limit == HttpResponse::Limit::BodySize) EXPECT_EQ(d.data, "") << c.path;
  }
}

TEST_F(HttpClientTest, BodyFilterRunsOnTheWorkerForSuccessesOnly) {
  std::mutex mutex;
  std::vector<std::thread::id> filteredOn;
  for (const char* path : {"/bytes/5", "/status/500"}) {
    auto* request = makeRequest(m_server.url(path), path, m_recorder);
    // Replaces the whole body, so the delivered data shows whether the filter ran: the 200 arrives
    // as "filtered", the 500 with its original text. The lock is needed because the filter runs
    // off the test's thread.
    request->setBodyFilter([&](std::vector<char>& body) {
      std::lock_guard<std::mutex> lock(mutex);
      filteredOn.push_back(std::this_thread::get_id());
      body.assign({'f', 'i', 'l', 't', 'e', 'r', 'e', 'd'});
    });
    m_client->send(request);
    request->release();
  }
  deliver(2);
  EXPECT_EQ(deliveryOf("/bytes/5").data, "filtered");
  EXPECT_EQ(deliveryOf("/status/500").data, "status 500");
  ASSERT_EQ(filteredOn.size(), 1u);
  EXPECT_NE(filteredOn[0], std::this_thread::get_id());
}

TEST_F(HttpClientTest, UpdateChannelIsNotHeldBackByStalledScriptRequests) {
  m_client->setTimeoutForRead(5);
  fillScriptSlots("stall");
  // Proves that every script slot is taken before the update request is sent; otherwise it might
  // simply have found a free one.
  ASSERT_TRUE(waitUntil([this] { return m_server.stalling() == HttpClient::kMaxConcurrentTransfers; }));
  auto* update = makeRequest(m_server.url("/bytes/10"), "update", m_recorder);
  update->setChannel(HttpRequest::Channel::Update);
  m_client->send(update);
  update->release();
  // only() demands a single delivery, so the update must be answered before the first stalled
  // request runs into its 5 s time-out.
  EXPECT_TRUE(only().succeed);
  EXPECT_EQ(only().tag, "update");
}

TEST_F(HttpClientTest, AHungHostHoldsBackOnlyItsOwnRequests) {
  m_client->setTimeoutForRead(20);
  TestServer healthy;
  for (int i = 0; i < 40; ++i) send(m_server.url("/stall"), "hung " + std::to_string(i));
  // The count stops at the client's limit although 40 were sent; the rest wait in the queue ahead
  // of the healthy request, which must get past them.
  ASSERT_TRUE(waitUntil([this] { return m_server.stalling() == HttpClient::kMaxConcurrentTransfers; }));
  send(healthy.url("/bytes/10"), "healthy");
  EXPECT_TRUE(only().succeed);
  EXPECT_EQ(only().tag, "healthy");
  // The hung host still has no more than its share.
  EXPECT_EQ(m_server.stalling(), HttpClient::kMaxConcurrentTransfers);
}

TEST_F(HttpClientTest, ADelayedStartWaitsWithoutHoldingOthersAndCountsAsUnfinished) {
  auto* later = makeRequest(m_server.url("/bytes/3"), "later", m_recorder);
  later->setStartDelay(300);
  m_client->send(later);
  later->release();
  send(m_server.url("/bytes/4"), "now");
  deliver(1);
  EXPECT_EQ(m_recorder->deliveries()[0].tag, "now");
  // The delayed request counts as unfinished while it waits, so code that watches this number does
  // not take the client for idle.
  EXPECT_EQ(HttpClient::unfinishedTransfers(), 1);
  deliver(2);
  EXPECT_TRUE(deliveryOf("later").succeed);
}

TEST_F(HttpClientTest, SendFirstJumpsTheQueueAndCancelDropsWaitingRequests) {
  m_client->setTimeoutForRead(1);
  fillScriptSlots("first batch ");
  ASSERT_TRUE(waitUntil([this] { return m_server.stalling() == HttpClient::kMaxConcurrentTransfers; }));
  // All slots are taken, so this batch has to wait, and sendFirst must put the urgent request
  // ahead of it. The slots come free when the first batch times out after a second.
  fillScriptSlots("second batch ");
  auto* urgent = makeRequest(m_server.url("/bytes/10"), "urgent", m_recorder);
  m_client->sendFirst(urgent);
  urgent->release();
  auto* other = new Recorder();
  for (int i = 0; i < 3; ++i) {
    auto* dropped = makeRequest(m_server.url("/bytes/10"), "dropped", other);
    m_client->send(dropped);
    dropped->release();
  }
  // The test's own reference and one for each of the three queued requests. Cancelling gives the
  // three back without running a callback.
  EXPECT_EQ(other->getReferenceCount(), 4u);
  EXPECT_EQ(m_client->cancelQueued(other), 3u);
  EXPECT_EQ(other->getReferenceCount(), 1u);

  // Both batches and the urgent request; the three cancelled ones are not part of it.
  deliver(2 * HttpClient::kMaxConcurrentTransfers + 1);
  const auto& all = m_recorder->deliveries();
  auto urgentAt = std::find_if(all.begin(), all.end(), [](const Recorder::Delivery& d) { return d.tag == "urgent"; });
  auto secondAt = std::find_if(all.begin(), all.end(),
                               [](const Recorder::Delivery& d) { return d.tag.rfind("second", 0) == 0; });
  EXPECT_LT(urgentAt - all.begin(), secondAt - all.begin()) << "the resend waited behind the queue";
  EXPECT_TRUE(other->deliveries().empty());
  other->release();
}

TEST(HttpClientSettingsTest, TimeOutsDefaultAndClamp) {
  HttpClient* client = HttpClient::getInstance();
  EXPECT_EQ(client->getTimeoutForConnect(), 30);
  EXPECT_EQ(client->getTimeoutForRead(), 60);
  client->setTimeoutForConnect(10);
  client->setTimeoutForRead(-5);
  EXPECT_EQ(client->getTimeoutForConnect(), 10);
  // A negative time-out is clamped to 0. A body bound of 0, in contrast, is ignored below and the
  // default of 16 MiB (16777216 bytes) stays.
  EXPECT_EQ(client->getTimeoutForRead(), 0);
  EXPECT_EQ(client->getTimeoutForTransfer(), 300);
  EXPECT_EQ(client->getMaxBodySize(), int64_t{16} << 20);
  client->setTimeoutForTransfer(-1);
  client->setMaxBodySize(0);
  EXPECT_EQ(client->getTimeoutForTransfer(), 0);
  EXPECT_EQ(client->getMaxBodySize(), int64_t{16} << 20);
  // The settings belong to the shared instance; destroying it gives later tests the defaults
  // again.
  HttpClient::destroyInstance();
}

// RTLD_NOLOAD only asks whether the library is already in the process, so the question does not
// itself load it.
bool curlIsLoaded() { return dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD) != nullptr; }

// The transport opens on the worker of the first request; a process may exit
// at once (a script's exit does), while that worker is still setting curl
// up, and with the crypto library already in use (as the updater's digests
// have it).
TEST(HttpClientProcessTest, ExitRightAfterTheFirstRequestEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // each child a fresh process, curl not yet open
  // The exits fall at steps across the worker's set-up.
  for (int run = 0; run < 40; ++run)
    EXPECT_EXIT(
        {
          engine::crypto::hexDigest(engine::crypto::Digest::MD5, "the updater's digests");
          auto* request = new HttpRequest();
          request->setUrl("file:///nonexistent/vantor-exit-test");
          HttpClient::getInstance()->send(request);
          request->release();
          std::this_thread::sleep_for(std::chrono::microseconds(run * 500));
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "run " << run;
}

// Whichever comes first, a digest or the first request, the crypto library's
// own exit clean-up stays off: it would free the library under transfers
// still running on the worker when the game exits.
TEST(HttpClientProcessTest, TheCryptoLibraryIsNotCleanedUpAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto digest = [] { engine::crypto::hexDigest(engine::crypto::Digest::MD5, "a script's digest"); };
  // Waits up to about a second for the transfer to finish, so the worker has set curl up before
  // the other step begins.
  auto request = [] {
    auto* r = new HttpRequest();
    r->setUrl("file:///nonexistent/vantor-crypto-test");
    HttpClient::getInstance()->send(r);
    r->release();
    // The worker sets curl (and with it the crypto library) up.
    for (int i = 0; i < 500 && HttpClient::unfinishedTransfers() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  for (bool digestFirst : {true, false}) {
    SCOPED_TRACE(digestFirst ? "digest first" : "request first");
    // The child registers an OpenSSL exit handler between the two steps that ends the process with
    // code 7. If the library's clean-up ran at exit it would call the handler, so code 0 shows
    // that it did not. The plus signs turn the lambdas into function pointers, giving both
    // branches one type.
    EXPECT_EXIT(
        {
          void (*first)() = digestFirst ? +digest : +request;
          void (*second)() = digestFirst ? +request : +digest;
          first();
          OPENSSL_atexit([] { _exit(7); });
          second();
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A client that is never asked for anything loads no transport; the first
// request loads it and is answered.
TEST(HttpClientProcessTest, CurlLoadsWithTheFirstRequestOnly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells what went wrong: 3 when curl was there from the start, 1 when merely
  // creating and configuring the client loaded it, 2 when no status arrived or curl was still
  // absent after the request. Only 0 passes.
  EXPECT_EXIT(
      {
        if (curlIsLoaded()) std::exit(3);  // linked in: nothing to show here
        engine::MainThreadQueue::markMainThread();
        HttpClient* client = HttpClient::getInstance();
        client->setTimeoutForRead(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (curlIsLoaded()) std::exit(1);
        auto* request = new HttpRequest();
        request->setUrl("file:///nonexistent/vantor-load-test");
        int code = -1;
        request->setResponseCallback(nullptr, [&code](HttpClient*, HttpResponse* r) { code = r->getResponseCode(); });
        client->send(request);
        request->release();
        for (int i = 0; i < 1000 && code < 0; ++i) {
          // The callback runs from this drain, so without it code would stay -1. The loop gives up
          // after 1000 rounds of 5 ms, about 5 s.
          engine::MainThreadQueue::getInstance()->drain();
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::exit(code >= 0 && curlIsLoaded() ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
