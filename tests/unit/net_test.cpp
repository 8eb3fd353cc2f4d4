// Decoding of HTTP bodies for scripts, the polled request's status record and
// the completion handlers' tag test and script calls. The transfers
// themselves are tested against a real server by the lua_http test.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/base/ScriptEngineProtocol.h"
#include "engine/io/HttpClient.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptCallback.h"
#include "src/net/HttpDecompress.h"
#include "src/net/NetHttpRequest.h"
#include "src/net/NetSystem.h"

namespace {

// windowBits 15 + 16 for gzip, 15 for zlib, -15 for a bare deflate stream.
std::string Deflate(const std::string& text, int windowBits) {
  // Value-initialised because deflateInit2 reads zalloc, zfree and opaque from the stream; null
  // there selects zlib's own allocator.
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound needs the initialised stream and gives the worst-case size, so the single deflate
  // call with Z_FINISH can end the stream without running out of room.
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // total_out is the length really written. Without this cut the result would carry trailing zero
  // bytes, which a decoder would see as data after the stream.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}
std::string Gzip(const std::string& text) { return Deflate(text, 15 + 16); }
std::string Zlib(const std::string& text) { return Deflate(text, 15); }

// Numbered words, so that the text compresses only moderately.
std::string Words(size_t size) {
  // Word i is i * 7919 modulo 100003, so the text starts "0 7919 15838 " and first wraps at i =
  // 13, where 102947 gives 2944. The loop runs past the size by part of a word and resize cuts it
  // back, so the length is exact.
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += std::to_string(i * 7919 % 100003) + ' ';
  text.resize(size);
  return text;
}

// Passes the length along with the bytes, so a body with a NUL inside reaches DecompressData
// whole.
std::string Decode(const std::string& body) {
  return DecompressData(std::vector<char>(body.begin(), body.end()));
}

const std::string kJson = R"({"id": 12, "name": "a b", "list": [1, 2, 3]})";

// Each row gives a body and the text a script would get for it. A body that cannot be inflated
// comes back unchanged, whereas inflated text ends at the buffer size or at its first NUL. The
// 50000-byte row shows a cut only while kHttpInflateBufferSize stays below 50000.
TEST(DecompressData, BodiesOfEachKind) {
  const std::string big = Words(50000);
  const std::string exact = Words(kHttpInflateBufferSize);
  // The explicit length of 12 (6 + 1 + 5) keeps the NUL and the word after it; the constructor
  // without a length would stop at "before".
  const std::string withNul("before\0after", 12);
  struct Case {
    const char* what;
    std::string body;
    std::string expected;
  } cases[] = {
      {"gzip", Gzip(kJson), kJson},
      {"zlib", Zlib(kJson), kJson},
      {"plain JSON, byte for byte", kJson, kJson},
      {"empty", "", ""},
      {"gzip of 50000 bytes, cut at the buffer", Gzip(big), big.substr(0, kHttpInflateBufferSize)},
      {"gzip filling the buffer exactly", Gzip(exact), exact},
      {"gzip with a NUL, cut there", Gzip(withNul), "before"},
      {"plain with a NUL, whole", withNul, withNul},
      {"gzip followed by other bytes", Gzip(kJson) + "trailing", kJson},
      {"one byte", "1", "1"},
      {"gzip of an empty text", Gzip(""), ""},
      {"gzip header alone, unchanged", Gzip(kJson).substr(0, 10), Gzip(kJson).substr(0, 10)},
      // The single retry with a zlib header cannot revive a stream that has
      // already failed its header check.
      {"bare deflate stream, unchanged", Deflate(kJson, -15), Deflate(kJson, -15)},
      {"gzip magic then junk, unchanged", std::string("\x1f\x8b\x08\x00junkjunkjunk", 15),
       std::string("\x1f\x8b\x08\x00junkjunkjunk", 15)},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.body), c.expected) << c.what;
}

// A body cut off in transfer still gives its beginning: half of the gzip bytes must decode to a
// non-empty, shorter prefix of the text, neither to nothing nor to the compressed bytes.
TEST(DecompressData, TruncatedStreamGivesWhatInflatedSoFar) {
  const std::string text = Words(20000);
  const std::string compressed = Gzip(text);
  std::string decoded = Decode(compressed.substr(0, compressed.size() / 2));
  EXPECT_FALSE(decoded.empty());
  EXPECT_LT(decoded.size(), text.size());
  EXPECT_EQ(text.compare(0, decoded.size(), decoded), 0) << "a prefix of the text";
}

TEST(Httpgzdecompress, WritesNoMoreThanTheBufferHolds) {
  const std::string compressed = Zlib(kJson);
  // The buffer has 16 bytes but the call is told 10, so the last six act as guards: any byte there
  // that is no longer 0xEE was written past the stated length.
  std::vector<unsigned char> buffer(16, 0xEE);
  // In and out: the room available before the call, the number of bytes written after it. It must
  // be set again before each call.
  size_t length = 10;
  ASSERT_EQ(Httpgzdecompress(reinterpret_cast<const unsigned char*>(compressed.data()), compressed.size(),
                             buffer.data(), &length),
            0);
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 10), kJson.substr(0, 10));
  for (size_t i = 10; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << "byte " << i;

  const std::string junk = "not compressed";
  length = buffer.size();
  EXPECT_EQ(Httpgzdecompress(reinterpret_cast<const unsigned char*>(junk.data()), junk.size(), buffer.data(),
                             &length),
            -1);
  EXPECT_EQ(length, buffer.size()) << "length untouched on failure";
}

TEST(Httpgzdecompress, PaddingPastTheInputBoundIsNoStream) {
  // A zlib header, then empty stored blocks that inflate to nothing; text
  // after them inflates only when it comes within the bound.
  auto padded = [](size_t blocks) {
    std::string stream = "\x78\x01";
    // An empty stored block takes five bytes: a zero header byte, length 0 and its complement
    // 0xFFFF. The length argument is needed because the literal begins with NULs.
    for (size_t i = 0; i < blocks; ++i) stream += std::string("\0\0\0\xff\xff", 5);
    // The last block is seven bytes: the final-block flag, length 2, its complement 0xFFFD and
    // "ok". No Adler-32 checksum follows, so a result of 0 does not require inflate to reach the
    // end of the stream.
    return stream + std::string("\x01\x02\x00\xfd\xff" "ok", 7);
  };
  // The whole stream is 2 + 5 * blocks + 7 bytes. With limit / 5 - 2 blocks that is at most the
  // limit minus one, so "ok" still lies inside the bound.
  const size_t within = kHttpInflateInputLimit / 5 - 2;
  // With limit / 5 + 1 blocks the padding alone passes the bound, so the text is out of reach and
  // the call must fail. The last case is about six times the bound, to show that more input
  // changes nothing.
  struct Case {
    size_t blocks;
    int result;
  } cases[] = {{0, 0}, {within, 0}, {kHttpInflateInputLimit / 5 + 1, -1}, {6 * kHttpInflateInputLimit / 5, -1}};
  for (const Case& c : cases) {
    std::string stream = padded(c.blocks);
    std::vector<unsigned char> buffer(kHttpInflateBufferSize);
    size_t length = buffer.size();
    EXPECT_EQ(Httpgzdecompress(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), buffer.data(),
                               &length),
              c.result)
        << c.blocks;
    if (c.result == 0) EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), "ok") << c.blocks;
  }
}

// Reads the record back through QueryNetInfo and compares all four fields; `what` names the step
// in a failure message.
void ExpectRecord(CNetSystem& system, int32_t state, int32_t code, const std::string& message,
                  const std::string& body, const char* what) {
  SNetInfo info;
  system.QueryNetInfo(info);
  EXPECT_EQ(info.state, state) << what;
  EXPECT_EQ(info.code, code) << what;
  EXPECT_EQ(info.message, message) << what;
  EXPECT_EQ(info.body, body) << what;
}

// The steps share one system, so each row starts from the record the row before it left. States 1
// and 2 replace the whole record, 3 and -1 leave it alone, and 0 restores the values from creation
// while ignoring the code and texts passed with it.
TEST(CNetSystem, UpdateByState) {
  CNetSystem system;
  ExpectRecord(system, 0, 0, "no response", "no request", "at creation");
  struct Step {
    SNetInfo update;
    SNetInfo expected;
  } steps[] = {
      {{1, 0, "m1", "b1"}, {1, 0, "m1", "b1"}},
      {{2, 200, "ok", "body"}, {2, 200, "ok", "body"}},
      {{3, 7, "x", "y"}, {2, 200, "ok", "body"}},
      {{-1, 7, "x", "y"}, {2, 200, "ok", "body"}},
      {{0, 404, "ignored", "ignored"}, {0, 0, "no response", "no request"}},
  };
  for (const Step& s : steps) {
    system.UpdateNetInfo(s.update);
    ExpectRecord(system, s.expected.state, s.expected.code, s.expected.message, s.expected.body,
                 ("after an update with state " + std::to_string(s.update.state)).c_str());
  }
}

// A failed response (the client's verdict before any transfer) to a request
// carrying `tag`.
class TaggedResponse {
 public:
  explicit TaggedResponse(const std::string& tag) : m_request(new engine::HttpRequest()) {
    m_request->setTag(tag);
    m_response = new engine::HttpResponse(m_request);
  }
  // The test holds a reference of its own to both objects. The response goes first, so that the
  // request it was made from is still there while it is torn down.
  ~TaggedResponse() {
    m_response->release();
    m_request->release();
  }
  engine::HttpResponse* get() const { return m_response; }

 private:
  engine::HttpRequest* m_request;
  engine::HttpResponse* m_response;
};

TEST(COnceHttpRequest, AnswersOnlyItsOwnTag) {
  CNetSystem system;
  // The handler reports to the system found through this pointer, so the local one is put in its
  // place for the length of the test.
  CNetSystem::ms_pInstance = &system;
  auto* request = new COnceHttpRequest();
  ASSERT_EQ(request->GetTag().size(), 25u) << "ctime's 24 characters and a line feed";
  EXPECT_EQ(request->GetTag().back(), '\n');

  TaggedResponse other("another tag\n");
  // Completion is called directly, with no client. The tag differs, so the record must stay as it
  // was at creation.
  request->OnHttpRequestCompleted(nullptr, other.get());
  ExpectRecord(system, 0, 0, "no response", "no request", "a response for another request");

  TaggedResponse own(request->GetTag());
  request->OnHttpRequestCompleted(nullptr, own.get());
  // A failed response also moves the record to state 2; the failure shows only in the code -1 and
  // the body text.
  ExpectRecord(system, 2, -1, "", "response erro", "its own failed response");

  request->release();
  // The system lives on this function's stack, so the pointer must not outlast it.
  CNetSystem::ms_pInstance = nullptr;
}

class CMutilHttpRequestTest : public ::testing::Test {
 protected:
  // The reload gives each test a fresh Lua state, and the stack is fetched after it so that it
  // belongs to that state. The script functions append to one string, which shows how often and in
  // what order they were called.
  void SetUp() override {
    engine::LuaEngine::getInstance()->reload();
    stack = engine::LuaEngine::getInstance()->getLuaStack();
    engine::ScriptEngineManager::getInstance()->setScriptEngine(engine::LuaEngine::getInstance());
    ASSERT_EQ(stack->executeString(
                  "calls = '' "
                  "function ok(body) calls = calls .. 'ok(' .. body .. ')' end "
                  "function fail(code, err) calls = calls .. 'fail(' .. code .. ',' .. err .. ')' end"),
              0);
  }
  void TearDown() override { engine::ScriptEngineManager::getInstance()->removeScriptEngine(); }

  // A request whose success and failure functions are the globals ok and fail.
  CMutilHttpRequest* NewRequest() {
    // take() leaves its value on the Lua stack, hence the pop of both. "ok" was pushed first and
    // so sits at -2.
    lua_State* L = stack->getLuaState();
    lua_getglobal(L, "ok");
    lua_getglobal(L, "fail");
    auto onSuccess = engine::ScriptCallback::take(L, -2);
    auto onFailure = engine::ScriptCallback::take(L, -1);
    lua_pop(L, 2);
    // The handler numbers are read before the callbacks move into the request; afterwards they are
    // the only way for a test to ask whether the functions are still held.
    success = engine::ScriptCallback::handlerOf(onSuccess.get());
    failure = engine::ScriptCallback::handlerOf(onFailure.get());
    return new CMutilHttpRequest(std::move(onSuccess), std::move(onFailure));
  }
  std::string Calls() {
    lua_State* L = stack->getLuaState();
    lua_getglobal(L, "calls");
    // Copied before the pop, since Lua may collect the string once nothing on the stack refers to
    // it.
    std::string calls = lua_tostring(L, -1);
    lua_pop(L, 1);
    return calls;
  }
  // A known handler pushes its function, which is popped again to keep the stack level; an unknown
  // one pushes nothing, so there is nothing to pop.
  bool Referenced(int handler) {
    if (!stack->pushFunctionByHandler(handler)) return false;
    lua_pop(stack->getLuaState(), 1);
    return true;
  }

  engine::LuaStack* stack = nullptr;
  int success = 0;
  int failure = 0;
};

TEST_F(CMutilHttpRequestTest, CallsTheFailureFunctionOnceThenLetsBothGo) {
  auto* request = NewRequest();
  TaggedResponse other("another tag\n");
  request->OnHttpRequestCompleted(nullptr, other.get());
  EXPECT_EQ(Calls(), "") << "a response for another request";
  EXPECT_TRUE(Referenced(success));
  EXPECT_TRUE(Referenced(failure));

  TaggedResponse own(request->GetTag());
  request->OnHttpRequestCompleted(nullptr, own.get());
  // The code is -1 and the error text is empty, hence nothing after the comma.
  EXPECT_EQ(Calls(), "fail(-1,)");
  EXPECT_FALSE(Referenced(success));
  EXPECT_FALSE(Referenced(failure));
  EXPECT_EQ(lua_gettop(stack->getLuaState()), 0) << "stack cleaned";

  // The first matching completion has let both functions go, so a repeated one must neither call
  // nor release anything.
  request->OnHttpRequestCompleted(nullptr, own.get());
  EXPECT_EQ(Calls(), "fail(-1,)") << "nothing left to call";
  request->release();
}

TEST_F(CMutilHttpRequestTest, AfterAReloadNothingOfTheNewStateIsCalledOrLetGo) {
  auto* request = NewRequest();
  // The request still holds handler numbers of the state that is gone. Completing it must not look
  // them up in the new state, where they could stand for other functions.
  SetUp();  // a fresh state, with functions of its own
  lua_State* L = stack->getLuaState();
  lua_getglobal(L, "ok");
  // A reference made in the new state serves as the witness: it must survive the late completion
  // and the request's own release.
  const int newSuccess = stack->refFunction(-1);
  lua_pop(L, 1);
  TaggedResponse own(request->GetTag());
  request->OnHttpRequestCompleted(nullptr, own.get());
  EXPECT_EQ(Calls(), "");
  EXPECT_TRUE(Referenced(newSuccess));
  request->release();
}

TEST_F(CMutilHttpRequestTest, NoScriptStateNoCall) {
  auto* request = NewRequest();
  // The engine is taken out of the manager before it is destroyed, so the manager is not left with
  // a pointer to it. Completion and release then run with no Lua state at all.
  engine::ScriptEngineManager::getInstance()->removeScriptEngine();
  engine::LuaEngine::destroyInstance();
  TaggedResponse own(request->GetTag());
  request->OnHttpRequestCompleted(nullptr, own.get());
  request->release();
  // The old stack died with the engine. getInstance makes a new one, whose stack must be empty.
  stack = engine::LuaEngine::getInstance()->getLuaStack();
  EXPECT_EQ(lua_gettop(stack->getLuaState()), 0);
}

}  // namespace
