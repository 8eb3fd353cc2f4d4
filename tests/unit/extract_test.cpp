// Package extraction over real zip packages: what lands in the cache, the
// stamp, the counters, and entries that must not be written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/FileUtils.h"
#include "src/app/GameApp.h"
#include "src/update/VersionUpdateMgr.h"
#include "tests/unit/TestSupport.h"
#include "tests/unit/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

using Entries = test_support::ZipEntries;

using test_support::readFile;
using test_support::writeFile;
using test_support::writeZip;

// Replaces every occurrence of `from` in the file by `to` (same length).
void patchBytes(const fs::path& path, const std::string& from, const std::string& to) {
  // A zip records offsets and lengths, so a replacement of another length would shift everything
  // behind it. An entry's name stands in both its local header and the central directory, which is
  // why every occurrence is replaced. The assertions leave only this helper, not the calling test.
  ASSERT_EQ(from.size(), to.size());
  std::string bytes = readFile(path);
  size_t found = 0;
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1), ++found)
    bytes.replace(at, to.size(), to);
  // Without a match the package would stay intact and the test would check nothing.
  ASSERT_GT(found, 0u) << from;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A temporary root with the package, the writable folder and, beside the
// cache, an "outside" folder that extraction must never touch.
class ExtractTest : public ::testing::Test {
 protected:
  // The cache folder itself is left to start(), so a test may delete it between two starts.
  void SetUp() override {
    fs::create_directories(root / "writable");
    fs::create_directories(root / "outside");
    package = root / "game.zip";
    cache = root / "writable" / "cache";
  }

  void TearDown() override { finish(); }

  // One start of the application with the package: a fresh GameApp whose
  // cache folder is `cache`.
  void start(const fs::path& packagePath) {
    // The previous application must be gone, and its worker joined, before the package and the
    // update manager are replaced under it.
    finish();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    ASSERT_TRUE(files->openPackage(packagePath.string()));
    files->setWritablePath((root / "writable").string());
    app = new GameApp();
    VersionUpdateMgr::ms_pInstance = new VersionUpdateMgr();
    // Needs the package already open, as the version comes from assets/VerisonPack.cfg inside it:
    // "3 1" later gives the stamp 3, and a package without that file gives 1.
    VersionUpdateMgr::ms_pInstance->LoadPackVerison();
    app->m_cachePath = cache.string() + "/";
    fs::create_directories(cache);
  }

  void startZip(const Entries& entries) {
    writeZip(package, entries);
    start(package);
  }

  // GameApp_ExtractApp and a wait for the worker's end.
  void extract() {
    // The call also returns true when there is nothing to copy and no worker was started; joining
    // a thread that is not joinable would throw, hence the check. The cache becomes ready even
    // when the walk stopped early, so tests tell success from failure by check.ver and the files.
    EXPECT_TRUE(app->StartExtractToCacheFolder());
    if (app->m_extractThread.joinable()) app->m_extractThread.join();
    EXPECT_TRUE(app->m_cacheReady);
  }

  void finish() {
    delete app;  // joins a worker still running; releases the update manager
    // Resetting the pointer lets both start() and TearDown call this, as deleting null does
    // nothing.
    app = nullptr;
  }

  bool outsideUntouched() const { return fs::is_empty(root / "outside"); }

  // Must stay declared before `root`, which is initialised from it; members are initialised in
  // order of declaration.
  test_support::TempFolder folder{"vantor-extract"};
  fs::path root = folder.path();
  fs::path package, cache;
  GameApp* app = nullptr;
};

// Six entries, of which five contain "assets/" and are counted; the library must be left out. The
// empty file has to arrive as a file too.
const Entries kGame = {
    {"assets/VerisonPack.cfg", "3 1"},
    // Deep before shallow, as a byte-ordered package lists them.
    {"assets/CCB/GameRes/x.png", "png bytes"},
    {"assets/CCB/y.png", "y"},
    {"assets/script/main.lua", "print('main')"},
    {"lib/arm64/libgame.so", "not a resource"},
    {"assets/empty.txt", ""},
};

void expectGameExtracted(const fs::path& cache) {
  for (const auto& [name, content] : kGame) {
    // Finding the text at position 0 is a prefix test.
    if (name.rfind("assets/", 0) == 0)
      EXPECT_EQ(readFile(cache / name), content) << name;
    else
      EXPECT_FALSE(fs::exists(cache / name)) << name;
  }
}

TEST_F(ExtractTest, FirstStartCopiesAssetsAndWritesTheStamp) {
  startZip(kGame);
  EXPECT_FALSE(app->m_cacheReady);
  EXPECT_TRUE(app->DoesNeedExtractAppPackageToCache());
  extract();
  EXPECT_EQ(app->m_extractTotal, 5);
  EXPECT_EQ(app->m_extractedCount, 5);
  expectGameExtracted(cache);
  EXPECT_EQ(readFile(cache / "check.ver"), "3");
  // No temporary `.part` file may remain anywhere in the cache once the run is complete.
  for (const auto& item : fs::recursive_directory_iterator(cache))
    EXPECT_EQ(item.path().filename().string().find(".part"), std::string::npos) << item.path();
}

TEST_F(ExtractTest, SecondStartIsReadyAtOnce) {
  startZip(kGame);
  extract();
  start(package);
  EXPECT_FALSE(app->DoesNeedExtractAppPackageToCache());
  EXPECT_TRUE(app->StartExtractToCacheFolder());
  EXPECT_TRUE(app->m_cacheReady);
  EXPECT_FALSE(app->m_extractThread.joinable());
  // Both counters of the fresh GameApp stay at 0, which shows that the package was not walked
  // again.
  EXPECT_EQ(app->m_extractTotal, 0);
  EXPECT_EQ(app->m_extractedCount, 0);
}

TEST_F(ExtractTest, CacheThatNoLongerMatchesIsFilledAgain) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
  } cases[] = {
      {"stale stamp", [](const fs::path& c) { writeFile(c / "check.ver", "2"); }},
      {"stamp without a number", [](const fs::path& c) { writeFile(c / "check.ver", "three"); }},
      {"stamp missing", [](const fs::path& c) { fs::remove(c / "check.ver"); }},
      {"assets folder deleted", [](const fs::path& c) { fs::remove_all(c / "assets"); }},
  };
  for (const Case& c : cases) {
    startZip(kGame);
    extract();
    // Shows that refilling also overwrites a file that is already there, rather than adding only
    // what is missing.
    writeFile(cache / "assets/script/main.lua", "edited");
    c.spoil(cache);
    start(package);
    EXPECT_TRUE(app->DoesNeedExtractAppPackageToCache()) << c.name;
    extract();
    EXPECT_EQ(app->m_extractedCount, 5) << c.name;
    expectGameExtracted(cache);
    EXPECT_EQ(readFile(cache / "check.ver"), "3") << c.name;
    // Each case begins from an empty cache, which the next start() creates again.
    fs::remove_all(cache);
  }
}

TEST_F(ExtractTest, NameContainingAssetsAnywhereIsCopiedUnderItsFullName) {
  // The test is for "assets/" anywhere in the name, so "myassets/y.png" matches, while
  // "res/asset/no.png" and "assets.txt" lack that exact text. Two of the four entries are counted.
  startZip({{"res/assets/x.png", "x"}, {"myassets/y.png", "y"}, {"res/asset/no.png", "no"}, {"assets.txt", "no"}});
  extract();
  EXPECT_EQ(app->m_extractTotal, 2);
  EXPECT_EQ(readFile(cache / "res/assets/x.png"), "x");
  EXPECT_EQ(readFile(cache / "myassets/y.png"), "y");
  EXPECT_FALSE(fs::exists(cache / "res/asset"));
  EXPECT_FALSE(fs::exists(cache / "assets.txt"));
  EXPECT_EQ(readFile(cache / "check.ver"), "1");
}

TEST_F(ExtractTest, FolderEntryStopsTheWalkWithoutStamp) {
  startZip({{"assets/a.txt", "a"}, {"assets/sub/", ""}, {"assets/sub/b.txt", "b"}});
  extract();
  // The total covers all matching entries, even those the walk never reaches. The extracted count
  // includes the entry that stopped it: a.txt is 1, the folder entry is 2, and b.txt is not
  // reached.
  EXPECT_EQ(app->m_extractTotal, 3);
  EXPECT_EQ(app->m_extractedCount, 2);
  EXPECT_EQ(readFile(cache / "assets/a.txt"), "a");
  EXPECT_FALSE(fs::exists(cache / "assets/sub/b.txt"));
  EXPECT_FALSE(fs::exists(cache / "check.ver"));
  // The next start tries again.
  start(package);
  EXPECT_TRUE(app->DoesNeedExtractAppPackageToCache());
}

TEST_F(ExtractTest, EntryAboveTheSizeBoundStopsTheWalkWithoutStamp) {
  startZip({{"assets/a.txt", "a"}, {"assets/big.bin", std::string(101, 'b')}, {"assets/c.txt", "c"}});
  // Set after startZip, because each start makes a new GameApp. The entry has 101 bytes, one more
  // than allowed.
  app->m_maxExtractEntryBytes = 100;
  extract();
  EXPECT_EQ(app->m_extractedCount, 2);
  EXPECT_FALSE(fs::exists(cache / "assets/big.bin"));
  EXPECT_FALSE(fs::exists(cache / "assets/c.txt"));
  EXPECT_FALSE(fs::exists(cache / "check.ver"));
  start(package);
  // The bound is inclusive: an entry of exactly 101 bytes now passes. With no stamp from the first
  // run, this start extracts everything again.
  app->m_maxExtractEntryBytes = 101;
  extract();
  EXPECT_EQ(readFile(cache / "assets/big.bin"), std::string(101, 'b'));
  EXPECT_TRUE(fs::exists(cache / "check.ver"));
}

TEST_F(ExtractTest, EntriesThatWouldLeaveTheCacheStopTheWalk) {
  struct Case {
    const char* name;
    std::string entry;
    // Empty when the entry's name can be written directly. The NUL case goes in with '@' in place
    // of the zero byte. Its entry is built with an explicit length of 32, since a plain C string
    // would end at the NUL after "assets/x.txt".
    std::string stored;  // the name as written into the zip, patched to `entry`
  } cases[] = {
      {"parent segments", "assets/../../outside/escape.txt", ""},
      {"absolute", (fs::temp_directory_path() / "assets/escape.txt").string(), ""},
      {"backslash", "assets/..\\..\\..\\outside\\escape.txt", ""},
      {"only dot dot", "assets/..", ""},
      {"dot segment", "assets/./x.txt", ""},
      {"NUL byte", std::string("assets/x.txt\0/../../../outside/e", 32), "assets/x.txt@/../../../outside/e"},
  };
  for (const Case& c : cases) {
    std::string stored = c.stored.empty() ? c.entry : c.stored;
    writeZip(package, {{"assets/first.txt", "1"}, {stored, "evil"}, {"assets/last.txt", "2"}});
    // Changes the name in the local header and in the central directory alike, so the two still
    // agree.
    if (!c.stored.empty()) patchBytes(package, c.stored, c.entry);
    start(package);
    extract();
    EXPECT_EQ(app->m_extractTotal, 3) << c.name;
    // The first file and the refused entry are counted. The last one is harmless in itself but
    // comes after the stop.
    EXPECT_EQ(app->m_extractedCount, 2) << c.name;
    EXPECT_EQ(readFile(cache / "assets/first.txt"), "1") << c.name;
    EXPECT_FALSE(fs::exists(cache / "assets/last.txt")) << c.name;
    EXPECT_FALSE(fs::exists(cache / "check.ver")) << c.name;
    EXPECT_TRUE(outsideUntouched()) << c.name;
    // The absolute name points beside the test's root, where outsideUntouched() would not notice a
    // file.
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "assets/escape.txt")) << c.name;
    fs::remove_all(cache);
  }
}

TEST_F(ExtractTest, SymbolicLinkInTheCacheIsNotFollowed) {
  startZip({{"assets/a.txt", "a"}, {"assets/sub/b.txt", "b"}});
  // With `assets` linked to the outside folder, simply opening assets/a.txt for writing would
  // create the file out there.
  fs::create_directory_symlink(root / "outside", cache / "assets");
  extract();
  EXPECT_TRUE(outsideUntouched());
  // The walk ends at its first entry, which is still counted.
  EXPECT_EQ(app->m_extractedCount, 1);
  EXPECT_FALSE(fs::exists(cache / "check.ver"));

  // Removes the link itself, not the folder it points to.
  fs::remove(cache / "assets");
  fs::create_directories(cache / "assets");
  // The link's target does not exist, so a write that followed the link would create it and
  // outsideUntouched() would fail.
  fs::create_symlink(root / "outside" / "a.txt", cache / "assets" / "a.txt");
  start(package);
  extract();
  // The link itself is replaced by the file; its target is never created.
  EXPECT_TRUE(outsideUntouched());
  EXPECT_FALSE(fs::is_symlink(cache / "assets/a.txt"));
  EXPECT_EQ(readFile(cache / "assets/a.txt"), "a");
  EXPECT_EQ(readFile(cache / "assets/sub/b.txt"), "b");
}

TEST_F(ExtractTest, DamagedEntryLeavesThePreviousFileAndNoPartialOne) {
  writeZip(package, {{"assets/a.txt", "good a"}, {"assets/b.txt", "good b content"}});
  // Finds the text only because the content lies uncompressed in the package; patchBytes fails
  // otherwise.
  patchBytes(package, "good b content", "evil b content");  // CRC no longer matches
  start(package);
  // Stands for a file from an earlier extraction. It must survive, so the damaged content may not
  // be written straight over it.
  writeFile(cache / "assets/b.txt", "previous b");
  extract();
  EXPECT_EQ(readFile(cache / "assets/a.txt"), "good a");
  EXPECT_EQ(readFile(cache / "assets/b.txt"), "previous b");
  EXPECT_FALSE(fs::exists(cache / "assets/.b.txt.part"));
  EXPECT_FALSE(fs::exists(cache / "check.ver"));
  // The damaged entry is counted although its file was not replaced.
  EXPECT_EQ(app->m_extractedCount, 2);
}

TEST_F(ExtractTest, DamagedDirectoryStopsTheWalkWithoutStamp) {
  writeZip(package, {{"assets/a.txt", "a"}, {"assets/b.txt", "b"}, {"assets/c.txt", "c"}});
  // The second central-directory header loses its signature.
  std::string bytes = readFile(package);
  // These four bytes open each central-directory header, so the second match belongs to
  // assets/b.txt.
  size_t first = bytes.find("PK\x01\x02");
  size_t second = bytes.find("PK\x01\x02", first + 1);
  ASSERT_NE(second, std::string::npos);
  // Changes the last signature byte from 2 to 9. The entry before it can still be read, but the
  // walk cannot get past it to c.txt.
  bytes[second + 3] = '\x09';
  std::ofstream(package, std::ios::binary | std::ios::trunc) << bytes;
  start(package);
  extract();
  EXPECT_EQ(readFile(cache / "assets/a.txt"), "a");
  EXPECT_FALSE(fs::exists(cache / "assets/c.txt"));
  EXPECT_FALSE(fs::exists(cache / "check.ver"));
}

TEST_F(ExtractTest, SecondCallWhileTheWorkerRunsStartsNothing) {
  startZip(kGame);
  {
    // The worker holds the mutex for its whole run; holding it here keeps
    // the worker waiting at its start.
    std::lock_guard<std::mutex> hold(app->m_extractMutex);
    // Called on the thread that holds the mutex, so it must not lock it itself: a std::mutex
    // cannot be taken twice by one thread.
    EXPECT_TRUE(app->StartExtractToCacheFolder());
    std::thread::id worker = app->m_extractThread.get_id();
    EXPECT_TRUE(app->StartExtractToCacheFolder());
    // The same id means that the second call left the running thread alone instead of replacing
    // it.
    EXPECT_EQ(app->m_extractThread.get_id(), worker);
    EXPECT_EQ(app->m_extractTotal, 5);
    EXPECT_FALSE(app->m_cacheReady);
  }
  // The lock has to be released by the end of the block above, or this join would wait for a
  // worker that is itself waiting for the mutex.
  app->m_extractThread.join();
  EXPECT_TRUE(app->m_cacheReady);
  EXPECT_EQ(app->m_extractedCount, 5);
  expectGameExtracted(cache);
}

TEST_F(ExtractTest, UnreadablePackageCountsNothingAndStamps) {
  writeZip(package, kGame);
  start(package);
  // The version was read in start(), before the removal, which is why the stamp can still be 3.
  fs::remove(package);  // the file utilities keep their handle; the worker opens by path
  extract();
  EXPECT_EQ(app->m_extractTotal, 0);
  EXPECT_EQ(app->m_extractedCount, 0);
  // With nothing counted the walk is not treated as stopped, so the stamp is written, unlike after
  // a refused or damaged entry.
  EXPECT_EQ(readFile(cache / "check.ver"), "3");
  EXPECT_FALSE(fs::exists(cache / "assets"));
}

TEST_F(ExtractTest, FolderPackageHasNothingToCopy) {
  writeFile(root / "game" / "script/update.lua", "");
  // The package is a plain folder here, not a zip: the cache is ready at once, with no worker and
  // no stamp.
  start(root / "game");
  EXPECT_TRUE(app->StartExtractToCacheFolder());
  EXPECT_TRUE(app->m_cacheReady);
  EXPECT_FALSE(app->m_extractThread.joinable());
  EXPECT_EQ(app->m_extractTotal, 0);
  EXPECT_FALSE(fs::exists(cache / "check.ver"));
}

}  // namespace
