// The downloader and the update manager over file:// server folders built by
// the test: every run is stepped frame by frame as the engine would.
#include "src/update/VersionUpdateMgr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/base/MainThreadQueue.h"
#include "engine/base/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/script/LuaEngine.h"
#include "src/script/LuaFun.h"
#include "src/update/FileDownloader.h"
#include "src/update/Md5.h"
#include "tests/unit/TestSupport.h"
#include "tests/unit/ZipWriter.h"

namespace {

using test_support::readFile;
using test_support::writeFile;

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string digestOf(const std::string& bytes) {
  char out[33];
  CMd5().MDBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), out);
  return out;
}

// One published resource version: files added or changed, files removed.
struct Release {
  int version;
  std::map<std::string, std::string> files;
  std::vector<std::string> removed;
};

// Writes a server folder the way the file server lays it out.
class ServerFolder {
 public:
  // With root R/, base 1 and operator cn the folder is R/vantor/cn/1/; with no operator the middle
  // part drops out. The root has to end in a slash.
  ServerFolder(std::string root, int base, std::string op = "")
      : m_folder(root + "vantor/" + (op.empty() ? "" : op + "/") + std::to_string(base) + "/") {}

  // Writes the pair so that it agrees. A test that wants a digest error overwrites version.ver
  // alone; one that wants a content error goes through here, so the digest check passes first.
  void versionFile(const std::string& content) {
    writeFile(m_folder + "version.ver", content);
    writeFile(m_folder + "version_md5.ver", digestOf(content) + "\n");
  }
  // The version file holds the newest version, the lowest base still served and the news address,
  // divided by spaces. Each release then gets a folder named by its version, with its files and a
  // patch list. Leaving a version out of the releases makes a request for its patch list fail.
  void publish(int newest, int minBase, const std::vector<Release>& releases) {
    versionFile(std::to_string(newest) + " " + std::to_string(minBase) + " http://example.invalid/news\n");
    for (const Release& release : releases) {
      std::string dir = m_folder + std::to_string(release.version) + "/";
      std::string line;
      for (const auto& [path, content] : release.files) {
        writeFile(dir + path, content);
        line += "+,f," + digestOf(content) + "," + std::to_string(content.size()) + " " + path + "|";
      }
      for (const std::string& path : release.removed)
        line += "-,f," + std::string(32, '0') + ",0 " + path + "|";
      // Written for a release without changes too, as just a line end with its digest, so a
      // version that changes nothing still has a list to fetch.
      patchList(release.version, line + "\n");
    }
  }
  void patchList(int version, const std::string& content) {
    std::string dir = m_folder + std::to_string(version) + "/";
    writeFile(dir + "patchlist.ver", content);
    writeFile(dir + "patchlist_md5.ver", digestOf(content));
  }
  const std::string& folder() const { return m_folder; }

 private:
  std::string m_folder;
};

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::MainThreadQueue::markMainThread();
    m_dir = m_folder.dir();
    m_server = m_dir + "server/";
    m_cache = m_dir + "cache/";
    m_package = m_dir + "package/";
    engine::FileUtils::getInstance()->createDirectory(m_cache);
    engine::FileUtils::getInstance()->createDirectory(m_package);
    m_savedPaths = engine::FileUtils::getInstance()->getSearchPaths();
    engine::FileUtils::getInstance()->setSearchPaths({m_package});
    OssDownload::BASE_URL = "file://" + m_server;
    FileDownloader::ms_pInstance = new FileDownloader();
    // Files that fail for good fail at once here; the back-off has its test.
    FileDownloader::ms_pInstance->SetRetryDelay(0);
    NewManager();
  }
  void TearDown() override {
    m_manager->release();
    VersionUpdateMgr::ms_pInstance = nullptr;
    // Responses still under way hold the downloader; let them land first.
    for (int i = 0; i < 100 && FileDownloader::ms_pInstance->getReferenceCount() > 1; ++i) Frame();
    FileDownloader::ms_pInstance->release();
    FileDownloader::ms_pInstance = nullptr;
    engine::FileUtils::getInstance()->setSearchPaths(m_savedPaths);
  }

  // Releases the old manager, if there is one, then repeats the start-up order: package versions
  // first, then the folders, then the starter whose calls count as the end of a run. The list and
  // the fetched files in the cache are left for the new manager to find.
  void NewManager() {
    if (m_manager) m_manager->release();
    m_manager = new VersionUpdateMgr();
    VersionUpdateMgr::ms_pInstance = m_manager;
    m_manager->LoadPackVerison();
    m_manager->Initialize(m_cache, m_cache);
    m_manager->SetGameStarter([this] { ++m_gameStarts; });
  }
  // The versions are read while a manager starts, so the file needs a new manager. The purge comes
  // first because a lookup made before the file existed may be cached.
  void PackVersions(const std::string& content) {
    writeFile(m_package + "VerisonPack.cfg", content);
    engine::FileUtils::getInstance()->purgeCachedEntries();
    NewManager();
  }

  // Work posted to the main thread is run first, then the scheduled steps, so a step sees what has
  // arrived. With nothing waiting, a pause of 200 microseconds leaves time for the transfers
  // instead of using up the frame limit of the callers.
  void Frame() {
    engine::MainThreadQueue::getInstance()->drain();
    engine::Director::getInstance()->getScheduler()->update(1.0f / 30);
    if (engine::MainThreadQueue::getInstance()->pending() == 0) usleep(200);
  }
  // One run to its end; the states seen after each frame, repeats dropped.
  std::vector<int> Run() {
    // The state right after BeginUpdate is recorded before the first frame; otherwise that frame
    // could already have moved on from 1. After that one sample is taken per frame, so a state
    // entered and left within one frame would not be seen.
    std::vector<int> states;
    m_gameStarts = 0;
    m_manager->BeginUpdate();
    states.push_back(m_manager->GetCurState());
    for (int frame = 0; frame < 20000 && m_gameStarts == 0; ++frame) {
      Frame();
      if (states.back() != m_manager->GetCurState()) states.push_back(m_manager->GetCurState());
    }
    EXPECT_EQ(m_gameStarts, 1);
    EXPECT_EQ(m_manager->GetCurState(), VersionUpdateMgr::UpdateEnded);
    return states;
  }

  // Every entry of the list on disk matches the cache, and the pair is whole.
  void ExpectCacheMatchesList() {
    VersionUpdateList list(m_cache + "VersionUpdateList.ver", m_cache + "VersionUpdateList_md5.ver");
    ASSERT_TRUE(list.SelfFileIntegrityTesting());
    ASSERT_TRUE(list.Load());
    for (const auto& [path, info] : list.files) {
      EXPECT_TRUE(info.done) << path;
      // A removal stays in the list as a finished entry, and its file must be absent. Other
      // entries are compared by the digest of the file's bytes.
      if (info.updateType == FileDelete)
        EXPECT_FALSE(exists(m_cache + path)) << path;
      else
        EXPECT_EQ(CMd5().MDFile((m_cache + path).c_str()), info.md5) << path;
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_cache + kPartialFolderName)) << "a partial download was left";
  }
  std::string LocalListText() { return readFile(m_cache + "VersionUpdateList.ver"); }

  test_support::TempFolder m_folder{"update-mgr"};
  std::string m_dir, m_server, m_cache, m_package;
  std::vector<std::string> m_savedPaths;
  VersionUpdateMgr* m_manager = nullptr;
  int m_gameStarts = 0;
};

using States = std::vector<int>;

TEST_F(UpdateTest, FirstRunFetchesEveryVersionThenSkips) {
  ServerFolder server(m_server, 1);
  server.publish(3, 1, {{2, {{"a.png", "a2"}, {"dir/b c.lua", "b2"}}, {}},
                        {3, {{"a.png", "a3"}, {"new/d.png", "d3"}}, {"dir/b c.lua"}}});
  EXPECT_EQ(Run(), (States{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(m_manager->GetErrorCode(), 0);
  EXPECT_FALSE(m_manager->IsSkipped());
  EXPECT_EQ(readFile(m_cache + "a.png"), "a3");
  EXPECT_EQ(readFile(m_cache + "new/d.png"), "d3");
  EXPECT_FALSE(exists(m_cache + "dir/b c.lua"));
  // The two patch lists are merged before anything is requested: a.png is asked for once, at
  // version 3, and new/d.png once. dir/b c.lua, added in 2 and removed in 3, has become a removal
  // by then and is not fetched.
  EXPECT_EQ(m_manager->GetRequestedFileCount(), 2);
  EXPECT_EQ(m_manager->GetReceivedFileCount(), 2);
  EXPECT_EQ(m_manager->GetLeftKBytes(), 0);
  EXPECT_EQ(m_manager->GetVersion(), 3);
  EXPECT_EQ(m_manager->GetWebPageUrl(), "http://example.invalid/news");
  // The version files and the patch lists are gone; the list is the record.
  EXPECT_FALSE(exists(m_cache + "version.ver"));
  EXPECT_FALSE(exists(m_cache + "version_md5.ver"));
  EXPECT_FALSE(exists(m_cache + "3/patchlist.ver"));
  ExpectCacheMatchesList();

  NewManager();
  // Nothing to fetch: after the check in state 6 the run goes straight to 15.
  EXPECT_EQ(Run(), (States{1, 2, 3, 4, 5, 6, 15, 16}));
  EXPECT_EQ(m_manager->GetErrorCode(), 0);
  EXPECT_TRUE(m_manager->IsSkipped());
}

TEST_F(UpdateTest, ChangedTwiceEndsAtTheLaterVersion) {
  ServerFolder server(m_server, 1);
  // The three contents of x.png merge into the entry of version 5. Version 4 changes nothing, and
  // its empty list must not stop the walk.
  server.publish(5, 1, {{2, {{"x.png", "old"}}, {}}, {3, {{"x.png", "three"}}, {}}, {4, {}, {}},
                        {5, {{"x.png", "five"}}, {}}});
  Run();
  EXPECT_EQ(m_manager->GetErrorCode(), 0);
  const auto& entry = m_manager->GetLocalList()->files.at("x.png");
  EXPECT_EQ(entry.fileVersion, 5);
  EXPECT_EQ(entry.md5, digestOf("five"));
  EXPECT_EQ(readFile(m_cache + "x.png"), "five");
}

TEST_F(UpdateTest, PackageVersionsChooseTheStartAndTheServerFolder) {
  // Base 2 picks the server folder, package version 7 the point to start from: 8 and 9 are
  // fetched.
  PackVersions("2 7");
  EXPECT_EQ(m_manager->GetServerFilePath(), "vantor/2/");
  ServerFolder server(m_server, 2);
  // Only the versions above the package's exist: asking for any other fails.
  server.publish(9, 2, {{8, {{"eight.png", "8"}}, {}}, {9, {{"nine.png", "9"}}, {}}});
  Run();
  EXPECT_EQ(m_manager->GetErrorCode(), 0);
  EXPECT_EQ(m_manager->GetVersion(), 9);
  EXPECT_EQ(readFile(m_cache + "eight.png"), "8");
  EXPECT_EQ(readFile(m_cache + "nine.png"), "9");
}

TEST_F(UpdateTest, OperatorFolder) {
  m_manager->SetOperatorName("cn");
  EXPECT_EQ(m_manager->GetServerFilePath(), "vantor/cn/1/");
  ServerFolder server(m_server, 1, "cn");
  server.publish(2, 1, {{2, {{"op.png", "cn"}}, {}}});
  Run();
  EXPECT_EQ(m_manager->GetErrorCode(), 0);
  EXPECT_EQ(readFile(m_cache + "op.png"), "cn");
}

TEST_F(UpdateTest, DeleteEntriesWithAndWithoutTheirFile) {
  ServerFolder server(m_server, 1);
  // gone.png was never in the cache and present.png is put there beforehand; both removals have to
  // end as done, so a missing file is no error.
  server.publish(2, 1, {{2, {{"keep.png", "k"}}, {"gone.png", "present.png"}}});
  writeFile(m_cache + "present.png", "stale");
  Run();
  EXPECT_EQ(m_manager->GetErrorCode(), 0);
  EXPECT_FALSE(exists(m_cache + "present.png"));
  ExpectCacheMatchesList();
}

struct ErrorCase {
  const char* name;
  int error;
  bool listReset;
};

TEST_F(UpdateTest, VersionFileErrorsAndTheirResetRule) {
  const std::string healthyList = [&] {
    ServerFolder server(m_server, 1);
    server.publish(2, 1, {{2, {{"a.png", "a"}}, {}}});
    Run();
    EXPECT_EQ(m_manager->GetErrorCode(), 0);
    return LocalListText();
  }();
  ServerFolder server(m_server, 1);
  const ErrorCase cases[] = {
      {"version file missing", VersionUpdateMgr::ErrorVersionNotFound, false},
      {"version file a FIFO", VersionUpdateMgr::ErrorVersionNotFound, false},
      {"digest mismatch", VersionUpdateMgr::ErrorVersionDigest, true},
      {"no newest version", VersionUpdateMgr::ErrorVersionContent, true},
      {"base too old", VersionUpdateMgr::ErrorBaseTooOld, true},
      {"newest in hexadecimal", VersionUpdateMgr::ErrorVersionContent, true},
      {"negative newest", VersionUpdateMgr::ErrorVersionContent, true},
      {"lowest base in hexadecimal", VersionUpdateMgr::ErrorVersionContent, true},
      {"negative lowest base", VersionUpdateMgr::ErrorVersionContent, true},
  };
  for (const ErrorCase& c : cases) {
    std::string name = c.name;
    std::filesystem::remove_all(m_server);
    server.publish(2, 1, {{2, {{"a.png", "a"}}, {}}});
    if (name == "version file missing") std::remove((server.folder() + "version.ver").c_str());
    if (name == "version file a FIFO") {
      std::remove((server.folder() + "version.ver").c_str());
      ASSERT_EQ(mkfifo((server.folder() + "version.ver").c_str(), 0600), 0);
    }
    if (name == "digest mismatch") writeFile(server.folder() + "version.ver", "3 1 x\n");
    if (name == "no newest version") server.versionFile("none\n");
    if (name == "base too old") server.versionFile("2 3 x\n");
    if (name == "newest in hexadecimal") server.versionFile("0x10 1 x\n");
    if (name == "negative newest") server.versionFile("-5 1 x\n");
    if (name == "lowest base in hexadecimal") server.versionFile("2 0x1 x\n");
    if (name == "negative lowest base") server.versionFile("2 -5 x\n");
    NewManager();
    Run();
    EXPECT_EQ(m_manager->GetErrorCode(), c.error) << c.name;
    EXPECT_EQ(LocalListText(), c.listReset ? "-1\n" : healthyList) << c.name;
  }
  // A healthy server afterwards repairs whatever was reset.
  std::filesystem::remove_all(m_server);
  server.publish(2, 1, {{2, {{"a.png", "a"}}, {}}});
  NewManager();
  Run();
  EXPECT_EQ(m_manager->GetErrorCode(), 0);
  ExpectCacheMatchesList();
}

TEST_F(UpdateTest, PatchListAndResourceErrorsResetTheList) {
  ServerFolder server(m_server, 1);
  const ErrorCase cases[] = {
      {"patch list missing", VersionUpdateMgr::ErrorPatchListDownload, true},
      {"patch list digest", VersionUpdateMgr::ErrorPatchListDigest, true},
      {"patch list path leaves the cache", VersionUpdateMgr::ErrorPatchListContent, true},
      {"patch list record of no known type", VersionUpdateMgr::ErrorPatchListContent, true},
      {"resource missing", VersionUpdateMgr::ErrorResourceDownload, true},
      {"resource corrupted", VersionUpdateMgr::ErrorResourceIntegrity, true},
  };
  for (const ErrorCase& c : cases) {
    std::string name = c.name;
    std::filesystem::remove_all(m_server);
    server.publish(3, 1, {{2, {{"a.png", "a"}, {"b.png", "b"}}, {}}, {3, {{"c.png", "c"}}, {}}});
    if (name == "patch list missing") std::remove((server.folder() + "3/patchlist.ver").c_str());
    if (name == "patch list digest") writeFile(server.folder() + "3/patchlist_md5.ver", std::string(32, 'a'));
    if (name == "patch list path leaves the cache")
      server.patchList(3, "+,f," + digestOf("c") + ",1 ../../escape.png|\n");
    if (name == "patch list record of no known type") server.patchList(3, "?,f," + digestOf("c") + ",1 c.png|\n");
    if (name == "resource missing") std::remove((server.folder() + "3/c.png").c_str());
    if (name == "resource corrupted") writeFile(server.folder() + "3/c.png", "not c");
    NewManager();
    Run();
    EXPECT_EQ(m_manager->GetErrorCode(), c.error) << c.name;
    EXPECT_EQ(LocalListText(), "-1\n") << c.name;
    EXPECT_FALSE(exists(m_dir + "escape.png")) << c.name;
  }
  // Files fetched before the failure stay; the healthy run keeps them.
  EXPECT_EQ(readFile(m_cache + "a.png"), "a");
  std::filesystem::remove_all(m_server);
  server.publish(3, 1, {{2, {{"a.png", "a"}, {"b.png", "b"}}, {}}, {3, {{"c.png", "c"}}, {}}});
  NewManager();
  Run();
  EXPECT_EQ(m_manager->GetErrorCode(), 0);
  ExpectCacheMatchesList();
}

TEST_F(UpdateTest, NoResponseKeepsTheListInTheVersionPhase) {
  ServerFolder server(m_server, 1);
  server.publish(2, 1, {{2, {{"a.png", "a"}}, {}}});
  Run();
  const std::string before = LocalListText();
  OssDownload::BASE_URL = "http://127.0.0.1:1/";  // nothing listens there
  NewManager();
  Run();
  // No answer at all is its own error, apart from a server that answers without the file. The list
  // of the good cache must survive it.
  EXPECT_EQ(m_manager->GetErrorCode(), VersionUpdateMgr::ErrorNoResponse);
  EXPECT_EQ(LocalListText(), before);
}

TEST_F(UpdateTest, DamagedLocalListIsResetAndRebuilt) {
  ServerFolder server(m_server, 1);
  server.publish(3, 1, {{2, {{"a.png", "a"}}, {}}, {3, {{"b.png", "b"}}, {}}});
  Run();
  const std::string good = LocalListText();
  struct Damage {
    const char* name;
    std::string list;
    bool fixCompanion;
  };
  // The rows fail at different points: the first on its digest, the second on its path and the
  // third on an entry of version 3 under header 2. The last two carry a fitting digest, which lets
  // them get as far as the loading.
  const Damage damages[] = {
      {"edited after its digest", "3\n", false},
      {"unsafe path with a matching digest", "3\nO\t+\t3\t1\t" + digestOf("b") + "\t../../b.png\n", true},
      {"entry above the list version", "2\nO\t+\t3\t1\t" + digestOf("b") + "\tb.png\n", true},
  };
  for (const Damage& d : damages) {
    writeFile(m_cache + "VersionUpdateList.ver", d.list);
    if (d.fixCompanion) writeFile(m_cache + "VersionUpdateList_md5.ver", digestOf(d.list));
    std::remove((m_cache + "b.png").c_str());
    NewManager();
    Run();
    EXPECT_EQ(m_manager->GetErrorCode(), 0) << d.name;
    EXPECT_EQ(LocalListText(), good) << d.name;
    ExpectCacheMatchesList();
  }
}

TEST_F(UpdateTest, MissingFileAtTheNewestVersionIsFetchedAgain) {
  ServerFolder server(m_server, 1);
  server.publish(2, 1, {{2, {{"a.png", "a"}, {"b.png", "b"}}, {}}});
  Run();
  std::remove((m_cache + "b.png").c_str());
  // Present but with other bytes, so a check for existence alone would miss it.
  writeFile(m_cache + "a.png", "damaged");
  NewManager();
  // No newer version means no patch lists: the run goes from 6 to 11 and repairs from the list it
  // already has.
  EXPECT_EQ(Run(), (States{1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(m_manager->GetErrorCode(), 0);
  EXPECT_EQ(m_manager->GetRequestedFileCount(), 2);
  ExpectCacheMatchesList();
}

TEST_F(UpdateTest, LeftKilobytesFromTheExpectedSizes) {
  ServerFolder server(m_server, 1);
  server.publish(2, 1, {{2, {{"big.bin", std::string(1500, 'x')}, {"small.bin", std::string(600, 'y')}}, {}}});
  m_manager->BeginUpdate();
  while (m_manager->GetCurState() != VersionUpdateMgr::WaitResources && m_gameStarts == 0) Frame();
  // 1500 + 600 = 2100 bytes, and 2100 / 1024 gives 2. Rounding each file down first would give 1 +
  // 0 = 1, so the sizes are added in bytes.
  EXPECT_EQ(m_manager->GetLeftKBytes(), 2);
  EXPECT_EQ(m_manager->GetRequestedFileCount(), 2);
  while (m_gameStarts == 0) Frame();
  EXPECT_EQ(m_manager->GetLeftKBytes(), 0);
  EXPECT_EQ(m_manager->GetReceivedFileCount(), 2);
}

TEST_F(UpdateTest, BeginUpdateDuringARunStartsOver) {
  ServerFolder server(m_server, 1);
  server.publish(2, 1, {{2, {{"a.png", "a"}}, {}}});
  m_manager->BeginUpdate();
  // A full run shows each of its states after some frame, so four frames cannot bring it to the
  // end.
  for (int i = 0; i < 4; ++i) Frame();
  m_manager->BeginUpdate();
  EXPECT_EQ(m_manager->GetCurState(), VersionUpdateMgr::LoadLocalList);
  while (m_gameStarts == 0) Frame();
  // The abandoned run must not start the game as well as the new one.
  EXPECT_EQ(m_gameStarts, 1);
  EXPECT_EQ(m_manager->GetErrorCode(), 0);
  ExpectCacheMatchesList();
}

TEST_F(UpdateTest, NotificationsReachTheScriptModule) {
  engine::LuaEngine::getInstance()->reload();
  engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
  // Points the notices at a state the test can read; it is cleared at the end so that later tests
  // do not call into it.
  CLuaFun::s_luaState = stack->getLuaState();
  ASSERT_EQ(stack->executeString("calls = '' Upd = {ShowCheckVersion = function() calls = calls .. 'C' end,"
                                 " ShowBeginUpdate = function() calls = calls .. 'B' end}"),
            0);
  m_manager->SetModuleName("Upd");
  ServerFolder server(m_server, 1);
  server.publish(2, 1, {{2, {{"a.png", "a"}}, {}}});
  Run();
  Run();  // up to date: neither is called
  lua_getglobal(CLuaFun::s_luaState, "calls");
  // One letter per notice in the order of the calls: the check is announced before the update, and
  // the second run adds nothing.
  EXPECT_STREQ(lua_tostring(CLuaFun::s_luaState, -1), "CB");
  lua_pop(CLuaFun::s_luaState, 1);
  CLuaFun::s_luaState = nullptr;
}

// How many files the process has open.
size_t OpenFiles() {
  // Listing the folder opens a descriptor that counts itself. It is in each result alike, so
  // differences between two counts are still exact.
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// The integrity checks, the check and the merge of the patch lists, the
// resource requests, the deletions and the saves of the local list spread
// over many steps (a budget of nothing: one read, one piece of a list or one
// entry per step) against each done in one step: the same states, errors,
// notifications, counts and list, from the same cache; the request count is
// whole from its first showing.
TEST_F(UpdateTest, ChecksSpreadOverStepsGiveTheSameRun) {
  engine::LuaEngine::getInstance()->reload();
  engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
  CLuaFun::s_luaState = stack->getLuaState();
  ASSERT_EQ(stack->executeString("Upd = {ShowCheckVersion = function() calls = calls .. 'C' end,"
                                 " ShowBeginUpdate = function() calls = calls .. 'B' end}"),
            0);
  const std::string big(300 << 10, 'b'), other(200 << 10, 'o');
  ServerFolder server(m_server, 1);
  // Enough records that a list is read and merged in many pieces.
  std::map<std::string, std::string> first = {{"a.bin", big}, {"gone.bin", "g"}, {"dir/c.bin", other}};
  for (int i = 0; i < 40; ++i) first["many/f" + std::to_string(i) + ".bin"] = std::to_string(i);
  server.publish(3, 1, {{2, first, {}}, {3, {{"d.bin", other}, {"many/f7.bin", "seven"}}, {"gone.bin"}}});
  struct Case {
    const char* name;
    std::function<void()> prepare;  // the cache before the run
  };
  const Case cases[] = {
      {"first run", [] {}},
      {"up to date", [] {}},
      {"damaged and missing files",
       [this, &big] {
         writeFile(m_cache + "a.bin", big.substr(1));
         std::remove((m_cache + "dir/c.bin").c_str());
         writeFile(m_cache + "gone.bin", "back");
       }},
      {"up to date again", [] {}},
  };
  const std::string saved = m_dir + "saved-cache";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    std::filesystem::remove_all(saved);
    std::filesystem::copy(m_cache, saved, std::filesystem::copy_options::recursive);
    struct Outcome {
      States states;
      int error, requested, checkFrames, listFrames;
      bool skipped;
      std::string calls, list;
      std::set<int> requestCounts;  // shown while the requests go out and come in
    } outcome[2];
    for (int sliced = 0; sliced < 2; ++sliced) {
      std::filesystem::remove_all(m_cache);
      std::filesystem::copy(saved, m_cache, std::filesystem::copy_options::recursive);
      NewManager();
      m_manager->SetModuleName("Upd");
      m_manager->SetCheckSliceBudget(sliced ? IntegrityCheck::Duration::zero() : std::chrono::hours(1));
      ASSERT_EQ(stack->executeString("calls = ''"), 0);
      Outcome& o = outcome[sliced];
      o.checkFrames = o.listFrames = 0;
      m_gameStarts = 0;
      m_manager->BeginUpdate();
      o.states.push_back(m_manager->GetCurState());
      for (int frame = 0; frame < 20000 && m_gameStarts == 0; ++frame) {
        const int before = m_manager->GetCurState();
        Frame();
        if (m_manager->GetCurState() == before && (before == 6 || before == 11 || before == 14)) ++o.checkFrames;
        if (m_manager->GetCurState() == before && (before == 9 || before == 10 || before == 15)) ++o.listFrames;
        if (o.states.back() != m_manager->GetCurState()) o.states.push_back(m_manager->GetCurState());
        if (m_manager->GetCurState() == 11 || m_manager->GetCurState() == 12)
          o.requestCounts.insert(m_manager->GetRequestedFileCount());
      }
      ASSERT_EQ(m_gameStarts, 1);
      o.error = m_manager->GetErrorCode();
      o.requested = m_manager->GetRequestedFileCount();
      o.skipped = m_manager->IsSkipped();
      lua_getglobal(CLuaFun::s_luaState, "calls");
      o.calls = lua_tostring(CLuaFun::s_luaState, -1);
      lua_pop(CLuaFun::s_luaState, 1);
      o.list = LocalListText();
    }
    EXPECT_EQ(outcome[1].states, outcome[0].states);
    EXPECT_EQ(outcome[1].error, outcome[0].error);
    EXPECT_EQ(outcome[1].requested, outcome[0].requested);
    EXPECT_EQ(outcome[1].skipped, outcome[0].skipped);
    EXPECT_EQ(outcome[1].calls, outcome[0].calls);
    EXPECT_EQ(outcome[1].list, outcome[0].list);
    for (const Outcome& o : outcome) {
      std::set<int> whole = {0, o.requested};
      EXPECT_TRUE(std::includes(whole.begin(), whole.end(), o.requestCounts.begin(), o.requestCounts.end()))
          << "a part count was shown: " << ::testing::PrintToString(o.requestCounts);
    }
    EXPECT_EQ(outcome[0].checkFrames, 0) << "a whole check fits one step";
    EXPECT_GT(outcome[1].checkFrames, 8) << "the checks should take many steps";
    EXPECT_EQ(outcome[0].listFrames, 0) << "the lists' check, merge and save fit one step each";
    EXPECT_GT(outcome[1].listFrames, 8) << "the lists' check, merge and saves should take many steps";
    ExpectCacheMatchesList();
  }
  CLuaFun::s_luaState = nullptr;
}

// A new run, an error, or the manager's end while a check is half-way
// through a file: the check ends, its file is closed, and the next run
// (a fresh manager) is whole.
TEST_F(UpdateTest, RestartErrorOrEndDuringACheckEndsIt) {
  ServerFolder server(m_server, 1);
  server.publish(2, 1, {{2, {{"a.bin", std::string(512 << 10, 'a')}, {"b.bin", std::string(512 << 10, 'b')}}, {}}});
  Run();
  ExpectCacheMatchesList();
  struct Case {
    const char* name;
    std::function<void()> interrupt;
    // The -1 of the released manager is never compared, as no manager is left to ask.
    int error;  // of the interrupted run
  };
  // ForceEndUpdating with false leaves the list alone, which is why the run afterwards can still
  // be a skip.
  const Case cases[] = {
      {"begin again", [this] { m_manager->BeginUpdate(); }, 0},
      {"forced error", [this] { m_manager->ForceEndUpdating(VersionUpdateMgr::ErrorResourceIntegrity, false); },
       VersionUpdateMgr::ErrorResourceIntegrity},
      {"manager released", [this] {
         // The pointer is cleared next so that NewManager does not release the manager a second
         // time.
         m_manager->release();
         m_manager = nullptr;
       }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewManager();
    m_manager->SetCheckSliceBudget(IntegrityCheck::Duration::zero());
    const size_t openBefore = OpenFiles();
    m_gameStarts = 0;
    m_manager->BeginUpdate();
    while (m_manager->GetCurState() != VersionUpdateMgr::CheckSkip && m_gameStarts == 0) Frame();
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_EQ(m_manager->GetCurState(), VersionUpdateMgr::CheckSkip) << "the check should still be under way";
    EXPECT_EQ(OpenFiles(), openBefore + 1) << "the file being digested";
    c.interrupt();
    // No frame runs in between: the interruption itself has to close the file.
    EXPECT_EQ(OpenFiles(), openBefore);
    if (m_manager) {
      while (m_gameStarts == 0) Frame();
      EXPECT_EQ(m_manager->GetErrorCode(), c.error);
    }
    NewManager();
    EXPECT_EQ(Run(), (States{1, 2, 3, 4, 5, 6, 15, 16}));
    ExpectCacheMatchesList();
  }
}

TEST_F(UpdateTest, PartialDownloadsOfAKilledRunGoWhenTheManagerStarts) {
  const std::string partials = m_cache + kPartialFolderName;
  struct Case {
    const char* name;
    std::function<void()> leave;
  } cases[] = {
      {"files and a folder", [&] {
         writeFile(partials + "/Ab12Cd", "half a body");
         writeFile(partials + "/odd/x", "x");
       }},
      {"a file in the folder's place", [&] {
         // A plain file in that place would keep the folder from being made, so it has to be
         // removed first.
         std::filesystem::remove_all(partials);
         writeFile(partials, "not a folder");
       }},
  };
  ServerFolder server(m_server, 1);
  server.publish(2, 1, {{2, {{"a.png", "a"}}, {}}});
  for (const Case& c : cases) {
    c.leave();
    NewManager();
    EXPECT_TRUE(std::filesystem::is_directory(partials)) << c.name;
    EXPECT_TRUE(std::filesystem::is_empty(partials)) << c.name;
    // Makes the run download something, so the cleared folder is shown to be usable.
    std::filesystem::remove(m_cache + "a.png");
    Run();
    EXPECT_EQ(m_manager->GetErrorCode(), 0) << c.name;
    ExpectCacheMatchesList();
  }
}

TEST_F(UpdateTest, SomethingElseInTheCacheFoldersPlaceIsReplaced) {
  ServerFolder server(m_server, 1);
  server.publish(2, 1, {{2, {{"a.png", "a"}}, {}}});
  const std::string bare = m_cache.substr(0, m_cache.size() - 1);
  struct Case {
    const char* name;
    std::function<void()> put;
  } cases[] = {
      {"a file", [&] { writeFile(bare, "not a folder"); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(bare.c_str(), 0600), 0); }},
      {"a dangling link", [&] { std::filesystem::create_symlink(m_dir + "gone", bare); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(m_cache);
    c.put();
    NewManager();
    Run();
    EXPECT_EQ(m_manager->GetErrorCode(), 0);
    EXPECT_EQ(readFile(m_cache + "a.png"), "a");
    ExpectCacheMatchesList();
  }
}

TEST_F(UpdateTest, ALinkInsideTheCacheIsNeitherWrittenNorDeletedThrough) {
  // A release that adds one file and removes another, both below a folder
  // that a link in the cache replaced.
  const std::string outside = m_dir + "outside/";
  struct Case {
    const char* name;
    Release release;
    int32_t error;
    const char* logged;  // in the run's failure line
  } cases[] = {
      {"an added file", {2, {{"data/a.png", "a"}}, {}}, VersionUpdateMgr::ErrorResourceDownload,
       "data/a.png: not sent (a link or a file stands where a folder of the cache should be)"},
      {"a removed file", {2, {{"b.png", "b"}}, {"data/keep.png"}}, VersionUpdateMgr::ErrorResourceIntegrity, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(m_server);
    std::filesystem::remove_all(m_cache);
    std::filesystem::remove_all(outside);
    writeFile(outside + "keep.png", "the player's");
    ServerFolder server(m_server, 1);
    server.publish(2, 1, {c.release});
    NewManager();
    std::filesystem::create_directory_symlink(outside, m_cache + "data");
    testing::internal::CaptureStderr();
    Run();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.logged), std::string::npos) << c.logged;
    EXPECT_EQ(m_manager->GetErrorCode(), c.error);
    EXPECT_EQ(readFile(outside + "keep.png"), "the player's");
    EXPECT_FALSE(exists(outside + "a.png"));
  }
}

TEST_F(UpdateTest, APackageKeyThatCannotBeReadAcceptsNoUpdate) {
  // The server publishes without signatures: only a package without any
  // key may take its files.
  ServerFolder server(m_server, 1);
  server.publish(2, 1, {{2, {{"a.png", "a"}}, {}}});
  const std::string key = m_package + "update_public_key.pem";
  const std::string zip = m_dir + "game.zip";
  struct Case {
    const char* name;
    std::function<void()> make;  // leaves the package to open in m_package or zip
    bool zipped;
    int32_t error;
  } cases[] = {
      {"no key", [] {}, false, 0},
      {"a folder", [&] { std::filesystem::create_directory(key); }, false, VersionUpdateMgr::ErrorSignature},
      {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", key); }, false,
       VersionUpdateMgr::ErrorSignature},
      {"a dangling link", [&] { std::filesystem::create_symlink(m_dir + "gone.pem", key); }, false,
       VersionUpdateMgr::ErrorSignature},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(key.c_str(), 0600), 0); }, false, VersionUpdateMgr::ErrorSignature},
      {"no key text", [&] { writeFile(key, "not a key\n"); }, false, VersionUpdateMgr::ErrorSignature},
      {"a zip without a key", [&] { test_support::writeZip(zip, {{"assets/script/x.lua", "x"}}); }, true, 0},
      {"a damaged zip entry",
       [&] {
         test_support::writeZip(zip, {{"assets/update_public_key.pem", "-----BEGIN PUBLIC KEY-----"}});
         std::string bytes = readFile(zip);
         bytes.replace(bytes.find("BEGIN"), 5, "BEGUN");  // the entry's CRC no longer matches
         writeFile(zip, bytes);
       },
       true, VersionUpdateMgr::ErrorSignature},
      {"a folder in the zip", [&] { test_support::writeZip(zip, {{"assets/update_public_key.pem/x", "x"}}); }, true,
       VersionUpdateMgr::ErrorSignature},
  };
  engine::FileUtils* files = engine::FileUtils::getInstance();
  const std::string savedRoot = files->getDefaultResourceRootPath();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(m_package);
    std::filesystem::remove(zip);
    std::filesystem::remove_all(m_cache);
    std::filesystem::create_directories(m_package);
    c.make();
    ASSERT_TRUE(files->openPackage(c.zipped ? zip : m_package));
    NewManager();
    Run();
    EXPECT_EQ(m_manager->GetErrorCode(), c.error);
    EXPECT_EQ(exists(m_cache + "a.png"), c.error == 0);
  }
  files->openPackage(savedRoot);
}

class DownloaderTest : public UpdateTest {
 protected:
  void Settle() {
    for (int i = 0; i < 2000 && !Downloader()->IsAllFileDownloadedSuccessfully() && m_received.empty(); ++i) Frame();
    for (int i = 0; i < 20; ++i) Frame();
  }
  FileDownloader* Downloader() { return FileDownloader::ms_pInstance; }
  std::vector<FileReceivedInfo> m_received;
};


TEST_F(DownloaderTest, OneRequestPerLocalPathAndBlanksEncoded) {
  writeFile(m_server + "dir/a b.png", "spaced");
  Downloader()->SetCallBackOnFileReceived([this](const FileReceivedInfo& info) { m_received.push_back(info); });
  EXPECT_TRUE(Downloader()->IsAllFileDownloadedSuccessfully());
  EXPECT_EQ(Downloader()->RequireDataFromServer("dir/a b.png", m_cache + "a b.png", 11), m_cache + "a b.png");
  EXPECT_EQ(Downloader()->RequireDataFromServer("elsewhere", m_cache + "a b.png", 99), m_cache + "a b.png");
  EXPECT_EQ(Downloader()->GetRequests().at(m_cache + "a b.png").userValue, 11);
  EXPECT_FALSE(Downloader()->IsAllFileDownloadedSuccessfully());
  Settle();
  ASSERT_EQ(m_received.size(), 1u);
  EXPECT_TRUE(m_received[0].succeeded);
  EXPECT_EQ(m_received[0].httpCode, 200);
  EXPECT_EQ(m_received[0].userValue, 11);
  EXPECT_EQ(readFile(m_cache + "a b.png"), "spaced");
  EXPECT_TRUE(Downloader()->IsFileDownloadedSuccessfully(m_cache + "a b.png"));
  EXPECT_FALSE(Downloader()->IsFileDownloadedSuccessfully(m_cache + "never requested"));
  Downloader()->Reset();
  EXPECT_TRUE(Downloader()->IsAllFileDownloadedSuccessfully());
  Downloader()->SetCallBackOnFileReceived(nullptr);
}

TEST_F(DownloaderTest, VersionedRequestsAndNoCallback) {
  writeFile(m_server + "vantor/1/12/a/b.png", "twelve");
  EXPECT_EQ(Downloader()->GetServerFilePath(12, "a/b.png"), "12/a/b.png");
  Downloader()->SetServerFolder("vantor/1/");
  EXPECT_EQ(Downloader()->GetServerFilePath(12, "a/b.png"), "vantor/1/12/a/b.png");
  // A long name is kept whole, not cut at a buffer's end.
  const std::string longName = std::string(600, 'n') + ".png";
  EXPECT_EQ(Downloader()->GetServerFilePath(12, longName), "vantor/1/12/" + longName);
  EXPECT_EQ(Downloader()->RequireDataFromServer(12, "a/b.png", m_cache + "deep", 0), m_cache + "deep/a/b.png");
  EXPECT_EQ(Downloader()->GetRequests().at(m_cache + "deep/a/b.png").url, "vantor/1/12/a/b.png?ver12");
  Settle();
  EXPECT_TRUE(Downloader()->IsAllFileDownloadedSuccessfully());
  EXPECT_EQ(readFile(m_cache + "deep/a/b.png"), "twelve");
}

// A success that arrives after a reset is still written and still reported
// to the callback set then, with the user value 0; a failure is not.
TEST_F(DownloaderTest, AnswersAfterAResetReportOnlySuccesses) {
  writeFile(m_server + "old.png", "old");
  Downloader()->SetCallBackOnFileReceived([this](const FileReceivedInfo& info) { m_received.push_back(info); });
  Downloader()->RequireDataFromServer("gone.png", m_cache + "gone.png", 8);
  Downloader()->RequireDataFromServer("old.png", m_cache + "old.png", 7);
  Downloader()->Reset();
  for (int i = 0; i < 2000 && m_received.empty(); ++i) Frame();
  for (int i = 0; i < 50; ++i) Frame();
  ASSERT_EQ(m_received.size(), 1u);
  EXPECT_EQ(m_received[0].localPath, m_cache + "old.png");
  EXPECT_TRUE(m_received[0].succeeded);
  EXPECT_EQ(m_received[0].userValue, 0);
  EXPECT_EQ(readFile(m_cache + "old.png"), "old");
  Downloader()->SetCallBackOnFileReceived(nullptr);
}

TEST_F(DownloaderTest, FailureIsReportedOnceAfterFourTries) {
  Downloader()->SetCallBackOnFileReceived([this](const FileReceivedInfo& info) { m_received.push_back(info); });
  Downloader()->RequireDataFromServer("missing.png", m_cache + "missing.png", 5);
  Settle();
  ASSERT_EQ(m_received.size(), 1u);
  EXPECT_FALSE(m_received[0].succeeded);
  EXPECT_EQ(m_received[0].httpCode, 404);
  EXPECT_EQ(m_received[0].userValue, 5);
  EXPECT_EQ(Downloader()->GetRequests().at(m_cache + "missing.png").retries, 3);
  EXPECT_FALSE(Downloader()->IsAllFileDownloadedSuccessfully());
  EXPECT_FALSE(exists(m_cache + "missing.png"));
  Downloader()->SetCallBackOnFileReceived(nullptr);
}

TEST_F(DownloaderTest, AServerDownForASecondLosesNoFile) {
  Downloader()->SetRetryDelay(FileDownloader::kFirstRetryDelayMs);
  Downloader()->SetCallBackOnFileReceived([this](const FileReceivedInfo& info) { m_received.push_back(info); });
  Downloader()->RequireDataFromServer("late.png", m_cache + "late.png", 0);
  const auto back = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  bool written = false;
  for (int i = 0; i < 100000 && m_received.empty(); ++i) {
    if (!written && std::chrono::steady_clock::now() >= back) {
      writeFile(m_server + "late.png", "back");
      written = true;
    }
    Frame();
  }
  ASSERT_EQ(m_received.size(), 1u);
  EXPECT_TRUE(m_received[0].succeeded);
  EXPECT_GE(Downloader()->GetRequests().at(m_cache + "late.png").retries, 1);
  EXPECT_EQ(readFile(m_cache + "late.png"), "back");
  Downloader()->SetCallBackOnFileReceived(nullptr);
}

TEST(OssDownloadTest, AddressesAsScriptsGiveThemAndAsTheLogShowsThem) {
  const struct {
    const char* given;
    const char* used;
    bool noted;
  } bases[] = {
      {"http://127.0.0.1:8080/updates", "http://127.0.0.1:8080/updates/", true},
      {"http://127.0.0.1:8080/updates/", "http://127.0.0.1:8080/updates/", false},
      {"http://cdn.example/fetch?file=", "http://cdn.example/fetch?file=", false},
      {"", "", false},
  };
  for (const auto& c : bases) {
    std::string note;
    EXPECT_EQ(OssDownload::NormalizeBaseUrl(c.given, &note), c.used) << c.given;
    EXPECT_EQ(!note.empty(), c.noted) << c.given;
  }
  const struct {
    const char* url;
    const char* shown;
  } logged[] = {
      {"http://player:secret@127.0.0.1:1/vantor/1/version.ver?1767", "http://127.0.0.1:1/vantor/1/version.ver"},
      {"https://token@cdn.example/a/b.png?ver3", "https://cdn.example/a/b.png"},
      {"file:///srv/vantor/1/3/a.png?ver3", "file:///srv/vantor/1/3/a.png"},
      {"http://cdn.example/a@2x.png", "http://cdn.example/a@2x.png"},
  };
  for (const auto& c : logged) EXPECT_EQ(OssDownload::LoggableUrl(c.url), c.shown) << c.url;
}

TEST_F(DownloaderTest, KeptPartsOfResourcesWaitForTheNextRunUntilARunEndsWell) {
  const std::string kept = Downloader()->ResumePartialFor("http://127.0.0.1:1/vantor/1/2/a.png?ver2", 5000);
  ASSERT_FALSE(kept.empty());
  EXPECT_NE(kept, Downloader()->ResumePartialFor("http://127.0.0.1:1/vantor/1/3/a.png?ver3", 5000));
  EXPECT_NE(kept, Downloader()->ResumePartialFor("http://127.0.0.1:1/vantor/1/2/a.png?ver2", 5001));
  EXPECT_EQ(Downloader()->ResumePartialFor("file:///srv/vantor/1/2/a.png?ver2", 5000), "") << "local files are read whole";
  EXPECT_EQ(Downloader()->ResumePartialFor("http://127.0.0.1:1/vantor/1/version.ver?1", 0), "") << "no size, no resume";
  writeFile(kept, "half");
  writeFile(Downloader()->GetPartialFolder() + "Ab12Cd", "a list file's part");
  Downloader()->SetPartialFolder(Downloader()->GetPartialFolder());
  EXPECT_TRUE(exists(kept));
  EXPECT_FALSE(exists(Downloader()->GetPartialFolder() + "Ab12Cd"));
  Downloader()->DiscardPartials();
  EXPECT_FALSE(exists(kept));
}

TEST_F(DownloaderTest, AnUnwritableFileIsAFailure) {
  writeFile(m_server + "a.png", "a");
  writeFile(m_cache + "blocker/inside", "a folder where the file should be");
  Downloader()->SetCallBackOnFileReceived([this](const FileReceivedInfo& info) { m_received.push_back(info); });
  Downloader()->RequireDataFromServer("a.png", m_cache + "blocker", 0);
  Settle();
  ASSERT_EQ(m_received.size(), 1u);
  EXPECT_FALSE(m_received[0].succeeded);
  // The server gave the file: no resend, and the status is the server's.
  EXPECT_EQ(m_received[0].httpCode, 200);
  EXPECT_EQ(Downloader()->GetRequests().at(m_cache + "blocker").retries, 0);
  EXPECT_TRUE(std::filesystem::is_empty(m_cache + kPartialFolderName));
  EXPECT_FALSE(Downloader()->IsAllFileDownloadedSuccessfully());
  // The same failure after the phase ended is no news to the next one.
  m_received.clear();
  Downloader()->RequireDataFromServer("a.png", m_cache + "blocker", 0);
  Downloader()->Reset();
  Settle();
  EXPECT_TRUE(m_received.empty());
  Downloader()->SetCallBackOnFileReceived(nullptr);
}

TEST_F(DownloaderTest, ALinkOrAFileOnTheWayInTheCacheFailsTheFileUnsent) {
  // The rule the package extraction keeps: nothing is written through a
  // link inside the cache, wherever it points.
  writeFile(m_server + "a.png", "a");
  const std::string outside = m_dir + "outside/";
  std::filesystem::create_directories(outside);
  struct Case {
    const char* name;
    std::function<void()> put;
    std::string local;  // below the cache
  } cases[] = {
      {"a link as the folder", [&] { std::filesystem::create_directory_symlink(outside, m_cache + "data"); },
       "data/a.png"},
      {"a link further up", [&] { std::filesystem::create_directory_symlink(outside, m_cache + "data"); },
       "data/deep/a.png"},
      {"a file as the folder", [&] { writeFile(m_cache + "data", "x"); }, "data/a.png"},
      {"a link to a file", [&] { std::filesystem::create_symlink(m_dir + "victim", m_cache + "data"); },
       "data/a.png"},
  };
  writeFile(m_dir + "victim", "the player's");
  Downloader()->SetCallBackOnFileReceived([this](const FileReceivedInfo& info) { m_received.push_back(info); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(m_cache + "data");
    c.put();
    m_received.clear();
    Downloader()->Reset();
    Downloader()->RequireDataFromServer("a.png", m_cache + c.local, 7);
    EXPECT_TRUE(m_received.empty()) << "told between steps, not within the request";
    Settle();
    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_FALSE(m_received[0].succeeded);
    EXPECT_EQ(m_received[0].httpCode, 0);
    EXPECT_EQ(m_received[0].userValue, 7);
    EXPECT_EQ(Downloader()->GetRequests().at(m_cache + c.local).retries, 0);
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    EXPECT_EQ(readFile(m_dir + "victim"), "the player's");
  }
  // Folders below the cache that are missing are made as before.
  std::filesystem::remove_all(m_cache + "data");
  m_received.clear();
  Downloader()->RequireDataFromServer("a.png", m_cache + "data/new/a.png", 0);
  Settle();
  ASSERT_EQ(m_received.size(), 1u);
  EXPECT_TRUE(m_received[0].succeeded);
  EXPECT_EQ(readFile(m_cache + "data/new/a.png"), "a");
  Downloader()->SetCallBackOnFileReceived(nullptr);
}

TEST_F(DownloaderTest, ALinkPutOnTheWayAfterTheCheckIsNotFollowed) {
  // Between the check when the request is sent and the move of the body
  // into place, the folder is replaced by a link to elsewhere. A large body
  // keeps the worker busy past the swap, as a real download would be.
  const std::string body(2 << 20, 'b');
  writeFile(m_server + "big.png", body);
  const std::string outside = m_dir + "outside/";
  std::filesystem::create_directories(outside);
  std::filesystem::create_directories(m_cache + "data");
  Downloader()->SetCallBackOnFileReceived([this](const FileReceivedInfo& info) { m_received.push_back(info); });
  Downloader()->RequireDataFromServer("big.png", m_cache + "data/big.png", 0);
  std::filesystem::rename(m_cache + "data", m_cache + "checked");
  std::filesystem::create_directory_symlink(outside, m_cache + "data");
  Settle();
  ASSERT_EQ(m_received.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(outside));
  // Moved in before the swap, the body is in the folder that was checked.
  EXPECT_EQ(m_received[0].succeeded, exists(m_cache + "checked/big.png"));
  Downloader()->SetCallBackOnFileReceived(nullptr);
}

}  // namespace
