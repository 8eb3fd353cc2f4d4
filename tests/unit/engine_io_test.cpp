/*
 * Checks file lookup through FileUtils, the key/value store behind the localStorage functions and
 * the pack command, using real files in a temporary folder. FileUtils is one shared instance and
 * the store is global too, so the base fixture resets the instance around a test and closes the
 * store after it; derived fixtures run the base SetUp first and then open their own package or
 * store. The lookup tests run twice, on a plain folder and on a zip that runPackCommand builds
 * from that folder, so packing and reading are checked against each other. Some tests also change
 * the environment, a resource limit or a signal handler for the whole process and put them back
 * before they end.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "engine/io/FileUtils.h"
#include "engine/io/LocalStorage.h"
#include "host/PackCommand.h"
#include "tests/unit/TestSupport.h"

namespace fs = std::filesystem;
using engine::FileUtils;

namespace {

// The length is passed because a string built from the literal alone would stop at its first byte,
// a zero. The ten bytes hold zeros at the start, middle and end, a byte above 127 and a line feed
// before a carriage return, so text handling of any kind shows up as a difference.
const std::string kBinary("\0\x01\xff\0end\n\r\0", 10);

using test_support::readFile;
using test_support::writeFile;

// Walks the zip with minizip directly rather than through FileUtils, so the pack tests do not
// depend on the reader under test. Names come in the order stored in the zip, which lets callers
// check the order too. A zip that cannot be opened gives an empty list.
std::vector<std::string> zipEntryNames(const std::string& zipPath) {
  std::vector<std::string> names;
  unzFile zip = unzOpen64(zipPath.c_str());
  if (!zip) return names;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    // minizip ends the name with a zero only when it is shorter than the buffer, so entry names in
    // these tests must stay below 1024 bytes.
    char name[1024];
    unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0);
    names.push_back(name);
  }
  unzClose(zip);
  return names;
}

// Bytes that no file format starts with.
std::string patternText(size_t size) {
  std::string bytes(size, '\0');
  // The bytes start 7, 38, 69, 100; since 31 is odd, all 256 values occur before the sequence
  // repeats.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + 7) & 0xff);
  return bytes;
}

// Lists one level only, files and folders alike. Sorting is needed because directory_iterator
// gives no fixed order, and callers compare with whole lists.
std::vector<std::string> folderNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives a test its own folder and a fresh FileUtils instance. A derived SetUp must call this one
// before it asks for the instance, or the pointer it keeps would be to an instance that is then
// destroyed.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { FileUtils::destroyInstance(); }
  // Closes the store as well, so that the next test does not begin with a store left open in this
  // test's folder.
  void TearDown() override {
    FileUtils::destroyInstance();
    engine::localStorageFree();
  }
  // Gives no trailing slash, which is why tests add "/" where FileUtils is expected to return a
  // folder.
  std::string path(const std::string& relative) const { return (m_dir / relative).string(); }

  // Must be declared before m_dir, which is initialised from it; members are built in the order of
  // declaration.
  test_support::TempFolder m_folder{"vantor-io"};
  fs::path m_dir = m_folder.path();
};

// ---------------------------------------------------------------------------
// Folder and zip packages: the same game content, the same answers.

enum class PackageKind { Folder, Zip };
// GoogleTest uses this to print the parameter in failure messages; without it the value would
// appear as raw bytes or a number.
std::ostream& operator<<(std::ostream& out, PackageKind kind) {
  return out << (kind == PackageKind::Zip ? "zip" : "folder");
}

// Each TEST_P below runs once for each PackageKind, with the same expectations except where the
// root itself differs.
class PackageTest : public TempFolderTest, public ::testing::WithParamInterface<PackageKind> {
 protected:
  // Builds names that exist in several places with different content, so the text that is read
  // tells which copy won. The folder tree is written in both cases; for Zip it is packed first and
  // the zip is opened instead.
  void SetUp() override {
    TempFolderTest::SetUp();
    const fs::path game = m_dir / "game";
    writeFile(game / "a.txt", "package a");
    writeFile(game / "d.txt", "package d");
    writeFile(game / "c.txt", "package plain c");
    writeFile(game / "resources-iphonehd/c.txt", "package hd c");
    writeFile(game / "CCB/b.txt", "package ccb b");
    writeFile(game / "CCB/e.txt", "package ccb e");
    writeFile(game / "bin/data.bin", kBinary);
    writeFile(m_dir / "cache/a.txt", "cache a");
    writeFile(m_dir / "cache/CCB/e.txt", "cache ccb e");
    writeFile(m_dir / "cache/f.txt", "cache plain f");
    writeFile(game / "resources-iphonehd/f.txt", "package hd f");

    std::string package = game.string();
    if (GetParam() == PackageKind::Zip) {
      package = path("game.zip");
      // A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body, so the
      // tests can rely on m_files and m_root being set.
      ASSERT_EQ(runPackCommand({game.string(), "-o", package}), 0);
    }
    m_files = FileUtils::getInstance();
    ASSERT_TRUE(m_files->openPackage(package));
    m_root = m_files->getDefaultResourceRootPath();
    m_cache = path("cache") + "/";
    // The start-up order: cache folders, then the package root, then
    // package folders given relative to it.
    m_files->setSearchPaths({m_cache, m_cache + "CCB", m_root, "CCB"});
    m_files->setSearchResolutionsOrder({"resources-iphonehd"});
  }

  FileUtils* m_files = nullptr;
  std::string m_root;
  std::string m_cache;
};

// A zip's root is the prefix its entries carry, not a path on disk. The path of the zip itself is
// available separately from getApplicationFilePath.
TEST_P(PackageTest, RootDependsOnPackageKind) {
  if (GetParam() == PackageKind::Zip) {
    EXPECT_TRUE(m_files->isPackageZip());
    EXPECT_EQ(m_root, "assets/");
    EXPECT_EQ(m_files->getApplicationFilePath(), path("game.zip"));
  } else {
    EXPECT_FALSE(m_files->isPackageZip());
    EXPECT_EQ(m_root, path("game") + "/");
  }
}

// For each search path in turn, the resolution folders are tried before the plain folder. So
// "f.txt" comes from the cache: cache/resources-iphonehd/f.txt does not exist, cache/f.txt does,
// and the package's hd copy is never reached. "c.txt" is in neither cache folder, so the package
// root is tried and its hd copy wins over the plain one.
TEST_P(PackageTest, ResolvesThroughSearchPathsThenResolutions) {
  struct Case {
    const char* name;
    bool inCache;          // else in the package
    const char* location;  // "" when not found
    const char* content;
  };
  const Case cases[] = {
      {"a.txt", true, "a.txt", "cache a"},                      // cache before package
      {"e.txt", true, "CCB/e.txt", "cache ccb e"},              // cache sub-folder too
      {"b.txt", false, "CCB/b.txt", "package ccb b"},           // relative search path
      {"c.txt", false, "resources-iphonehd/c.txt", "package hd c"},  // resolution first
      {"d.txt", false, "d.txt", "package d"},                   // only in the package
      {"f.txt", true, "f.txt", "cache plain f"},  // search path order outranks resolution
      {"CCB/b.txt", false, "CCB/b.txt", "package ccb b"},
      {"missing.txt", false, "", ""},
      {"CCB", false, "", ""},  // a folder is not a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty location stands for a miss and gives an empty path. For "e.txt" the expected path
    // is the cache folder followed by "CCB/e.txt".
    std::string expected = *c.location ? (c.inCache ? m_cache : m_root) + c.location : "";
    EXPECT_EQ(m_files->fullPathForFilename(c.name), expected);
    EXPECT_EQ(m_files->isFileExist(c.name), *c.location != '\0');
    EXPECT_EQ(m_files->getStringFromFile(c.name), c.content);
    // A missing file reports -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(m_files->getFileSize(c.name), *c.location ? long(strlen(c.content)) : -1L);
  }
}

// In a zip the full path is "assets/CCB/b.txt", without a leading slash, yet it must count as
// absolute; otherwise it would be joined to the search paths again. The same file named without
// the root is relative.
TEST_P(PackageTest, FullPathsInsideThePackageAreAbsolute) {
  const std::string inPackage = m_root + "CCB/b.txt";
  EXPECT_TRUE(m_files->isAbsolutePath(inPackage));
  EXPECT_TRUE(m_files->isAbsolutePath("/anything"));
  EXPECT_FALSE(m_files->isAbsolutePath("CCB/b.txt"));
  EXPECT_FALSE(m_files->isAbsolutePath(""));
  EXPECT_EQ(m_files->fullPathForFilename(inPackage), inPackage);
  EXPECT_EQ(m_files->getStringFromFile(inPackage), "package ccb b");
  EXPECT_FALSE(m_files->isFileExist(m_root + "CCB/none.txt"));
  EXPECT_EQ(m_files->getStringFromFile(m_root + "CCB/none.txt"), "");
}

// Packing stores no entries for folders, so in a zip a folder is known only from the entries below
// it. The path may end with a slash or not, and a relative name such as "bin" goes through the
// search paths.
TEST_P(PackageTest, DirectoriesFoundInPackageAndCache) {
  EXPECT_TRUE(m_files->isDirectoryExist(m_root + "CCB"));
  EXPECT_TRUE(m_files->isDirectoryExist(m_root + "CCB/"));
  EXPECT_TRUE(m_files->isDirectoryExist(m_root));
  EXPECT_TRUE(m_files->isDirectoryExist("bin"));
  EXPECT_TRUE(m_files->isDirectoryExist(m_cache + "CCB"));
  EXPECT_FALSE(m_files->isDirectoryExist(m_root + "CCB/b.txt"));
  EXPECT_FALSE(m_files->isDirectoryExist("nothing"));
}

TEST_P(PackageTest, BinaryContentKeepsEveryByte) {
  std::string text;
  // Both values of the second argument must give the same ten bytes, with neither zeros nor line
  // endings changed.
  ASSERT_TRUE(m_files->getContents("bin/data.bin", true, &text));
  EXPECT_EQ(text, kBinary);
  ASSERT_TRUE(m_files->getContents("bin/data.bin", false, &text));
  EXPECT_EQ(text, kBinary);
  std::vector<unsigned char> data = m_files->getDataFromFile("bin/data.bin");
  EXPECT_EQ(std::string(data.begin(), data.end()), kBinary);
  EXPECT_EQ(m_files->getFileSize("bin/data.bin"), long(kBinary.size()));
  EXPECT_TRUE(m_files->getDataFromFile("bin/none.bin").empty());
  EXPECT_FALSE(m_files->getContents("bin/none.bin", true, &text));
}

// Four threads make 400 reads each from the same instance, alternating between two entries. If
// readers shared a position in the zip without a lock, one could get part of the other's entry.
TEST_P(PackageTest, ConcurrentReadsGetWholeEntries) {
  std::vector<std::thread> readers;
  // Each thread counts in its own element, so the counters need no lock; they are read only after
  // all threads are joined.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([this, t, &wrong] {
      for (int i = 0; i < 200; ++i) {
        if (m_files->getStringFromFile(m_root + "bin/data.bin") != kBinary) ++wrong[t];
        if (m_files->getStringFromFile(m_root + "CCB/b.txt") != "package ccb b") ++wrong[t];
      }
    });
  }
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PackageTest,
                         ::testing::Values(PackageKind::Folder, PackageKind::Zip),
                         [](const auto& info) {
                           // The names appear in the test's full name, for example
                           // Kinds/PackageTest.BinaryContentKeepsEveryByte/Zip, and can be used in
                           // a filter. GoogleTest accepts only letters, digits and underscores
                           // here.
                           return info.param == PackageKind::Zip ? "Zip" : "Folder";
                         });

// ---------------------------------------------------------------------------
// Search path and resolution lists.

class FileUtilsTest : public TempFolderTest {
 protected:
  // Opens a folder package that holds one file, x.txt; tests that need a zip or more files add
  // them on top.
  void SetUp() override {
    TempFolderTest::SetUp();
    writeFile(m_dir / "game/x.txt", "x");
    m_files = FileUtils::getInstance();
    ASSERT_TRUE(m_files->openPackage(path("game")));
    m_root = m_files->getDefaultResourceRootPath();
  }
  FileUtils* m_files = nullptr;
  std::string m_root;
};

// Relative paths are put under the package root, absolute ones and those already starting with the
// root are kept, and each gets exactly one trailing slash. An empty path means the root itself,
// which is also the only search path right after opening.
TEST_F(FileUtilsTest, SearchPathsAreNormalised) {
  EXPECT_EQ(m_files->getSearchPaths(), std::vector<std::string>{m_root});
  m_files->setSearchPaths({"CCB", "/abs/x", "/abs/y/", m_root + "Spine", ""});
  EXPECT_EQ(m_files->getSearchPaths(),
            (std::vector<std::string>{m_root + "CCB/", "/abs/x/", "/abs/y/", m_root + "Spine/",
                                      m_root}));
  // With true as second argument the path goes to the front of the list; without it, to the end,
  // where it is searched last.
  m_files->addSearchPath("front", true);
  m_files->addSearchPath("/back");
  std::vector<std::string> paths = m_files->getSearchPaths();
  EXPECT_EQ(paths.front(), m_root + "front/");
  EXPECT_EQ(paths.back(), "/back/");
}

// A pipe, a device or a folder where a resource should be reads as missing,
// at once: opening a pipe without a writer must not block the game.
TEST_F(FileUtilsTest, OnlyRegularFilesAreRead) {
  ASSERT_EQ(::mkfifo(path("game/pipe.bin").c_str(), 0600), 0);
  fs::create_directories(m_dir / "game/folder.bin");
  // /dev/zero never ends and /dev/null reads as empty, so code that just opened and read them
  // would hang on the first and report success on the second.
  for (const char* name : {"pipe.bin", "folder.bin", "/dev/zero", "/dev/null"}) {
    // The preset text shows that a failed read leaves the caller's string as it was.
    std::string data = "unchanged";
    EXPECT_FALSE(m_files->getContents(name, true, &data)) << name;
    EXPECT_EQ(data, "unchanged") << name;
  }
  std::string data;
  EXPECT_TRUE(m_files->getContents("x.txt", true, &data));
  EXPECT_EQ(data, "x");
}

// The empty entry stands for the plain folder. Wherever it is given it moves to the end, and it is
// added when absent, so a file without a special version is still found: {"", "hd"} is stored as
// {"hd/", ""}.
TEST_F(FileUtilsTest, PlainResolutionAlwaysLast) {
  EXPECT_EQ(m_files->getSearchResolutionsOrder(), std::vector<std::string>{""});
  struct Case {
    std::vector<std::string> given, stored;
  };
  const Case cases[] = {
      {{"resources-iphonehd"}, {"resources-iphonehd/", ""}},
      {{"hd/", "sd"}, {"hd/", "sd/", ""}},
      {{"", "hd"}, {"hd/", ""}},
      {{}, {""}},
  };
  for (const Case& c : cases) {
    m_files->setSearchResolutionsOrder(c.given);
    EXPECT_EQ(m_files->getSearchResolutionsOrder(), c.stored);
  }
}

// Opening a second package replaces the first and resets the search paths to the new root. "CCB"
// becomes "assets/CCB/", while "assets/Spine" already carries the root and does not get it twice.
TEST_F(FileUtilsTest, ZipPackageRelativePathsGoUnderAssets) {
  writeFile(m_dir / "g2/CCB/y.txt", "y");
  ASSERT_EQ(runPackCommand({path("g2"), "-o", path("g2.zip")}), 0);
  ASSERT_TRUE(m_files->openPackage(path("g2.zip")));
  EXPECT_EQ(m_files->getSearchPaths(), std::vector<std::string>{"assets/"});
  m_files->setSearchPaths({"CCB", "assets/Spine"});
  EXPECT_EQ(m_files->getSearchPaths(), (std::vector<std::string>{"assets/CCB/", "assets/Spine/"}));
  EXPECT_EQ(m_files->fullPathForFilename("y.txt"), "assets/CCB/y.txt");

  // Package paths are relative; writing through them must not reach the
  // working folder.
  EXPECT_FALSE(m_files->removeFile("assets/CCB/y.txt"));
  EXPECT_FALSE(m_files->writeStringToFile("x", "assets/new.txt"));
  EXPECT_FALSE(m_files->createDirectory("assets/newdir"));
  EXPECT_FALSE(m_files->renameFile("assets/CCB/y.txt", path("y.txt")));
  EXPECT_TRUE(m_files->isFileExist("y.txt"));
  // This path is relative to the working folder, so the check needs a working folder that has no
  // "assets" of its own.
  EXPECT_FALSE(fs::exists("assets"));
}

// An empty path, a missing file and a file that is not a zip must all fail before the current
// package is given up: the root stays and x.txt can still be read.
TEST_F(FileUtilsTest, FailedOpenKeepsCurrentPackage) {
  writeFile(m_dir / "not-a-zip", "plain text");
  for (const std::string& bad : {std::string(), path("missing"), path("not-a-zip")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(m_files->openPackage(bad));
    EXPECT_EQ(m_files->getDefaultResourceRootPath(), m_root);
    EXPECT_EQ(m_files->getStringFromFile("x.txt"), "x");
  }
}

// The engine's contract: a found path is remembered until purge, a miss is
// looked up again every time.
TEST_F(FileUtilsTest, CacheKeepsHitsUntilPurge) {
  EXPECT_EQ(m_files->fullPathForFilename("late.txt"), "");
  writeFile(m_dir / "game/late.txt", "late");
  EXPECT_EQ(m_files->fullPathForFilename("late.txt"), m_root + "late.txt");

  // Deleting behind FileUtils' back gives it no chance to drop the remembered path, so the next
  // lookup still returns it although the file is gone.
  fs::remove(m_dir / "game/late.txt");
  EXPECT_EQ(m_files->fullPathForFilename("late.txt"), m_root + "late.txt");
  m_files->purgeCachedEntries();
  EXPECT_EQ(m_files->fullPathForFilename("late.txt"), "");
}

TEST_F(FileUtilsTest, NewSearchOrderIsUsedAtOnce) {
  writeFile(m_dir / "cache/x.txt", "cached x");
  // This first read makes FileUtils remember the path in the package. Adding a search path must
  // drop it, or the second read would still give "x".
  EXPECT_EQ(m_files->getStringFromFile("x.txt"), "x");
  m_files->addSearchPath(path("cache"), true);
  EXPECT_EQ(m_files->getStringFromFile("x.txt"), "cached x");
}

// Joined to a search path, an empty name would give the folder itself, so it has to be turned down
// rather than looked up.
TEST_F(FileUtilsTest, EmptyNameResolvesToNothing) {
  EXPECT_EQ(m_files->fullPathForFilename(""), "");
  EXPECT_FALSE(m_files->isFileExist(""));
  EXPECT_EQ(m_files->getFileSize(""), -1);
}

// Missing parents are made too, and an existing folder counts as success, with or without the
// trailing slash. A file in the middle of the path makes the call fail.
TEST_F(FileUtilsTest, CreateDirectoryMakesEveryLevel) {
  const std::string nested = path("w/a/b/c");
  EXPECT_TRUE(m_files->createDirectory(nested));
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(m_files->isDirectoryExist(nested));
  EXPECT_TRUE(m_files->createDirectory(nested + "/"));  // already there
  writeFile(m_dir / "w/file", "f");
  EXPECT_FALSE(m_files->createDirectory(path("w/file/sub")));
}

TEST_F(FileUtilsTest, WritableFileOperations) {
  const std::string file = path("w/data.bin");
  ASSERT_TRUE(m_files->createDirectory(path("w")));
  ASSERT_TRUE(m_files->writeStringToFile(kBinary, file));
  EXPECT_EQ(readFile(file), kBinary);
  // The new content is shorter than the ten bytes already there, so a write that did not replace
  // the whole file would leave old bytes at the end.
  ASSERT_TRUE(m_files->writeStringToFile("short", file));
  EXPECT_EQ(m_files->getStringFromFile(file), "short");
  EXPECT_EQ(folderNames(m_dir / "w"), std::vector<std::string>{"data.bin"});  // no temp left
  EXPECT_FALSE(m_files->writeStringToFile("x", path("no/such/folder/f")));

  EXPECT_TRUE(m_files->renameFile(file, path("w/moved.bin")));
  EXPECT_FALSE(m_files->isFileExist(file));
  EXPECT_EQ(m_files->getFileSize(path("w/moved.bin")), 5);
  // The source was moved away above, so a second rename has nothing to move and must report
  // failure.
  EXPECT_FALSE(m_files->renameFile(file, path("w/again.bin")));

  EXPECT_FALSE(m_files->removeFile(path("w")));  // a folder is not a file
  EXPECT_TRUE(m_files->removeFile(path("w/moved.bin")));
  EXPECT_FALSE(m_files->removeFile(path("w/moved.bin")));

  writeFile(m_dir / "w/sub/deep/f", "f");
  // removeDirectory and removeFile each refuse the other's kind. On a folder, removeDirectory
  // takes everything below it, here w/sub/deep/f, and a second call on the missing folder fails.
  EXPECT_FALSE(m_files->removeDirectory(path("w/sub/deep/f")));
  EXPECT_TRUE(m_files->removeDirectory(path("w")));
  EXPECT_FALSE(fs::exists(path("w")));
  EXPECT_FALSE(m_files->removeDirectory(path("w")));
}

// Both missing levels are made, and the slash is added so that callers can append a file name
// directly. The inner folder gets mode 0700.
TEST_F(FileUtilsTest, WritablePathEndsWithSlashAndExists) {
  EXPECT_TRUE(m_files->setWritablePath(path("writable/inner")));
  EXPECT_EQ(m_files->getWritablePath(), path("writable/inner") + "/");
  EXPECT_TRUE(fs::is_directory(path("writable/inner")));
  EXPECT_EQ(fs::status(path("writable/inner")).permissions(), fs::perms::owner_all) << "made for the owner alone";
}

// Whether the test runs in a group no one else is a member of (as the
// superuser's, or a user's own group on most systems).
bool ownGroupIsPrivate() {
  const group* entry = getgrgid(getegid());
  // gr_mem ends with a null pointer, so a null first element means that no member is listed. A
  // group without an entry in the database counts as not private.
  return entry && (!entry->gr_mem || !entry->gr_mem[0]);
}

// Each case builds a folder, or a link to one, at the path it is given, and setWritablePath must
// accept it only if no other user could put files in it or swap it for another. Root can create
// the foreign owners and groups itself; other users reach the same refusals through links to /tmp
// and /root.
TEST_F(FileUtilsTest, AWritableFolderOthersCouldPlantFilesInIsRefused) {
  // A private folder "game" in a new folder `parent`, linked as `p`; the
  // parent's path.
  auto privateFolderIn = [this](const char* parent, const std::string& p) {
    // The folder itself is private and p is only a link to it, so whatever the caller then does to
    // the returned parent is the one reason for a refusal.
    fs::create_directories(path(parent) + "/game");
    fs::permissions(path(parent) + "/game", fs::perms::owner_all);
    fs::create_directory_symlink(path(parent) + "/game", p);
    return path(parent);
  };
  // The name doubles as part of the folder's name, such as "w-private", so it must be unique and
  // usable in a path.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    bool accepted;
  } cases[] = {
      {"private", [](const std::string& p) { fs::create_directory(p); fs::permissions(p, fs::perms::owner_all); },
       true},
      {"readable by others", [](const std::string& p) { fs::create_directory(p); fs::permissions(p, fs::perms(0755)); },
       true},
      {"open to all", [](const std::string& p) { fs::create_directory(p); fs::permissions(p, fs::perms::all); },
       false},
      {"another group may write",
       [](const std::string& p) {
         fs::create_directory(p);
         fs::permissions(p, fs::perms(0770));
         // The superuser gives it to a group of others; others test with a
         // group they are no member of, through a link to such a folder.
         if (geteuid() != 0 || chown(p.c_str(), 0, 65534) != 0) {
           fs::remove(p);
           fs::create_directory_symlink("/tmp", p);
         }
       },
       false},
      // Android's files folder (0771) and a folder made under the mask 002
      // where each user has a group of their own.
      {"the user's own group may write",
       [](const std::string& p) {
         fs::create_directory(p);
         fs::permissions(p, fs::perms(0771));
         // An ASSERT in a lambda leaves only the lambda, so after a failure here the loop still
         // goes on to check the folder.
         ASSERT_EQ(chown(p.c_str(), geteuid(), getegid()), 0);
       },
       ownGroupIsPrivate()},
      {"a shared sticky folder", [](const std::string& p) { fs::create_directory(p); fs::permissions(p, fs::perms(01777)); },
       false},
      {"a file", [](const std::string& p) { writeFile(p, "x"); }, false},
      {"a link to a folder open to all",
       [this](const std::string& p) {
         fs::create_directory(path("open"));
         fs::permissions(path("open"), fs::perms::all);
         fs::create_symlink(path("open"), p);
       },
       false},
      {"in a folder others may write to",
       [&](const std::string& p) { fs::permissions(privateFolderIn("open-parent", p), fs::perms::all); }, false},
      {"in a folder of another user",
       [&](const std::string& p) {
         // As below: others test with a folder of root's.
         if (geteuid() != 0 || chown(privateFolderIn("their-parent", p).c_str(), 65534, 65534) != 0) {
           fs::remove(p);
           fs::create_directory_symlink("/root", p);
         }
       },
       false},
      {"another user's", [](const std::string& p) {
         fs::create_directory(p);
         fs::permissions(p, fs::perms::owner_all);
         // Only the superuser can give a folder away; others test with one of root's.
         if (geteuid() != 0 || chown(p.c_str(), 65534, 65534) != 0) {
           fs::remove(p);
           fs::create_directory_symlink("/root", p);
         }
       },
       false},
  };
  const std::string before = m_files->getWritablePath();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = path(std::string("w-") + c.name);
    c.make(folder);
    std::string reason;
    EXPECT_EQ(m_files->setWritablePath(folder, &reason), c.accepted) << reason;
    // A refusal must leave the earlier path in force, not an empty or half-set one.
    EXPECT_EQ(m_files->getWritablePath(), c.accepted ? folder + "/" : before);
    // The reason is filled in exactly when the folder is refused.
    EXPECT_EQ(reason.empty(), c.accepted);
    if (c.accepted) {
      // Puts the starting path back, because later refused cases compare with it.
      EXPECT_TRUE(m_files->setWritablePath(before));
    }
  }
}

// The path is resolved when it is checked and the resolved form is kept. The link leads to "mine"
// at the check and to "theirs" afterwards, and the answer must still be "mine".
TEST_F(FileUtilsTest, AWritableFolderIsKeptByThePathItHadWhenChecked) {
  // A link accepted because it led to a private folder must not take the
  // game elsewhere when its owner points it at another folder later.
  fs::create_directory(path("mine"));
  fs::create_directory(path("theirs"));
  fs::create_directory_symlink(path("mine"), path("link"));
  ASSERT_TRUE(m_files->setWritablePath(path("link")));
  fs::remove(path("link"));
  fs::create_directory_symlink(path("theirs"), path("link"));
  EXPECT_EQ(m_files->getWritablePath(), path("mine") + "/");
  // In a sticky folder, as in /tmp, no one else can put another in its place.
  fs::create_directory(path("shared"));
  fs::permissions(path("shared"), fs::perms(01777));
  // "game" does not exist yet, so the call makes it and it belongs to this user. That is what lets
  // a sticky parent pass although others may write to it.
  ASSERT_TRUE(m_files->setWritablePath(path("shared/game")));
  EXPECT_EQ(m_files->getWritablePath(), path("shared/game") + "/");
}

// The order is XDG_DATA_HOME, then HOME, then the home folder in the password database. A relative
// or empty variable counts as unset: "relative" with HOME "/home/u" gives
// "/home/u/.local/share/vantor/". A trailing slash on HOME must not be doubled.
TEST(UserDataFolderTest, NeverASharedFolder) {
  struct Env {
    const char* xdg;
    const char* home;
    std::string want;  // empty: the password database's home folder
  } cases[] = {
      {"/data/x", "/home/u", "/data/x/vantor/"},
      {"relative", "/home/u", "/home/u/.local/share/vantor/"},
      {nullptr, "/home/u/", "/home/u/.local/share/vantor/"},
      {nullptr, nullptr, ""},
      {"", "", ""},
  };
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copies are needed because setenv and unsetenv may invalidate the strings getenv returned. From
  // here on the two pointers only tell whether a variable was set at all, so that an unset one is
  // unset again and not left empty.
  const std::string keptXdg = savedXdg ? savedXdg : "", keptHome = savedHome ? savedHome : "";
  auto set = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  for (const Env& c : cases) {
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    const std::string folder = engine::userDataFolder();
    if (!c.want.empty()) {
      EXPECT_EQ(folder, c.want);
    } else {
      // The test asks the database itself, since the home folder differs between machines. If the
      // user has no entry, the expected result is an empty string.
      const passwd* user = getpwuid(geteuid());
      EXPECT_EQ(folder, user ? std::string(user->pw_dir) + "/.local/share/vantor/" : "");
    }
    // rfind with position 0 looks only at the start, so it returns 0 exactly when the path begins
    // with "/tmp".
    EXPECT_NE(folder.rfind("/tmp", 0), 0u) << folder;
  }
  set("XDG_DATA_HOME", savedXdg ? keptXdg.c_str() : nullptr);
  set("HOME", savedHome ? keptHome.c_str() : nullptr);
}

// ---------------------------------------------------------------------------
// Local store.

class LocalStorageTest : public TempFolderTest {
 protected:
  // Each test gets a new store in the file GameCfg. Tests that reopen it must use the same path;
  // the base TearDown closes it.
  void SetUp() override {
    TempFolderTest::SetUp();
    engine::localStorageInit(path("GameCfg"));
  }
};

// The return value alone tells a missing key from an empty value. A miss leaves the caller's
// string untouched, and removing a key that was never set does nothing.
TEST_F(LocalStorageTest, SetGetRemove) {
  std::string value = "untouched";
  EXPECT_FALSE(engine::localStorageGetItem("Init", &value));
  EXPECT_EQ(value, "untouched");
  engine::localStorageSetItem("Init", "LocalStorage_InitOK");
  ASSERT_TRUE(engine::localStorageGetItem("Init", &value));
  EXPECT_EQ(value, "LocalStorage_InitOK");
  engine::localStorageSetItem("Init", "");
  ASSERT_TRUE(engine::localStorageGetItem("Init", &value));
  EXPECT_EQ(value, "");  // an empty value is still a value
  engine::localStorageRemoveItem("Init");
  EXPECT_FALSE(engine::localStorageGetItem("Init", &value));
  engine::localStorageRemoveItem("never-set");
}

// Keys and values must be passed to the database with their length and apart from the statement
// text. Cut at the first zero, "a", "a\0b" and "a\0c" would be the same key and overwrite each
// other; pasted into the statement, the quotes would end it early.
TEST_F(LocalStorageTest, AnyBytesInKeysAndValues) {
  const std::vector<std::pair<std::string, std::string>> items = {
      {"it's", "quote ' inside"},
      {"\"; DROP TABLE data; --", "\"double\""},
      {"a", "plain a"},
      {std::string("a\0b", 3), std::string("v\0w", 3)},
      {std::string("a\0c", 3), std::string("\0", 1)},
      {"", "empty key"},
      {"\xff\xfe", "\x80 not utf-8"},
      {"% _ *", "like wildcards"},
  };
  for (const auto& kv : items) engine::localStorageSetItem(kv.first, kv.second);
  for (const auto& kv : items) {
    std::string value;
    ASSERT_TRUE(engine::localStorageGetItem(kv.first, &value)) << kv.first;
    EXPECT_EQ(value, kv.second) << kv.first;
  }
  // "a\0" was never stored, although it is the start of two stored keys, so only the whole key may
  // match. A null output pointer is allowed and just asks whether the key exists.
  EXPECT_FALSE(engine::localStorageGetItem(std::string("a\0", 2), nullptr));
  // Removing one key must not touch its neighbours, which differ from it only after the zero byte.
  engine::localStorageRemoveItem(std::string("a\0b", 3));
  EXPECT_FALSE(engine::localStorageGetItem(std::string("a\0b", 3), nullptr));
  EXPECT_TRUE(engine::localStorageGetItem("a", nullptr));
  EXPECT_TRUE(engine::localStorageGetItem(std::string("a\0c", 3), nullptr));
}

// Closing and opening again drops what is held in memory, so the values must come from the file,
// including those with zero bytes.
TEST_F(LocalStorageTest, ValuesSurviveReopen) {
  engine::localStorageSetItem("Area", "3");
  engine::localStorageSetItem(std::string("k\0", 2), std::string("\0v", 2));
  engine::localStorageFree();
  engine::localStorageInit(path("GameCfg"));
  std::string value;
  ASSERT_TRUE(engine::localStorageGetItem("Area", &value));
  EXPECT_EQ(value, "3");
  ASSERT_TRUE(engine::localStorageGetItem(std::string("k\0", 2), &value));
  EXPECT_EQ(value, std::string("\0v", 2));
}

// Each case damages a closed store and opens it again. The damaged one must be moved aside under a
// name starting with "GameCfg.damaged-" and a new store put in its place, so that a value written
// afterwards is still there after another reopen.
TEST_F(LocalStorageTest, DamagedStoreIsKeptAsideAndWritesAfterTheRepairSurvive) {
  const std::string store = path("GameCfg");
  auto fill = [&] {
    // 400 values of 100 bytes make over 40,000 bytes, enough for the file to span several pages,
    // so that part of it can be damaged while the rest stays good.
    for (int i = 0; i < 400; ++i) engine::localStorageSetItem("key" + std::to_string(i), std::string(100, 'v'));
    // Closing comes before the damage, so that everything is in the file and nothing is written
    // over the damage later.
    engine::localStorageFree();
  };
  auto overwrite = [&](std::streamoff at, size_t count) {
    // Opening for both reading and writing keeps the existing content; opening for writing alone
    // would empty the file first.
    std::fstream file(store, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(at);
    file << std::string(count, '\xAA');
  };
  struct Case {
    const char* name;
    // Each of these has to close the store before it touches the file; the two that call fill get
    // this from it.
    std::function<void()> damage;
  } cases[] = {
      {"random bytes", [&] { engine::localStorageFree(); std::ofstream(store, std::ios::binary) << patternText(8192); }},
      {"truncated", [&] { fill(); fs::resize_file(store, fs::file_size(store) / 2 + 100); }},
      {"a page overwritten", [&] { fill(); overwrite(4096 * 2, 4096); }},
      {"a folder in its place", [&] { engine::localStorageFree(); fs::remove(store); fs::create_directories(store + "/x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all rather than remove, because a case may leave a folder with content at this path.
    fs::remove_all(store);
    engine::localStorageInit(store);
    c.damage();
    engine::localStorageInit(store);
    engine::localStorageSetItem("after", "kept");
    // Reopening shows that "after" reached the file and not just a store in memory.
    engine::localStorageFree();
    engine::localStorageInit(store);
    std::string value;
    EXPECT_TRUE(engine::localStorageGetItem("after", &value));
    EXPECT_EQ(value, "kept");
    std::vector<std::string> aside;
    for (const std::string& name : folderNames(m_dir))
      if (name.rfind("GameCfg.damaged-", 0) == 0) aside.push_back(name);
    // Exactly one: the damage was noticed, and the second reopen found the new store good and did
    // not set it aside as well.
    EXPECT_EQ(aside.size(), 1u);
    // The next case counts these names again, so none may be left over.
    for (const std::string& name : aside) fs::remove_all(m_dir / name);
  }
}

TEST_F(LocalStorageTest, ClearRemovesEverything) {
  engine::localStorageSetItem("a", "1");
  engine::localStorageSetItem("b", "2");
  engine::localStorageClear();
  EXPECT_FALSE(engine::localStorageGetItem("a", nullptr));
  EXPECT_FALSE(engine::localStorageGetItem("b", nullptr));
  // Clearing empties the store but leaves it open and usable.
  engine::localStorageSetItem("a", "3");
  EXPECT_TRUE(engine::localStorageGetItem("a", nullptr));
}

// Without an open store each call does nothing and a read reports a miss. The reopen at the end
// shows that the remove and the clear had not reached the file and that "lost" was not saved up
// for later.
TEST_F(LocalStorageTest, ClosedStoreIgnoresCalls) {
  engine::localStorageSetItem("kept", "yes");
  engine::localStorageFree();
  engine::localStorageSetItem("lost", "no");
  engine::localStorageRemoveItem("kept");
  engine::localStorageClear();
  EXPECT_FALSE(engine::localStorageGetItem("kept", nullptr));

  // A store in a folder that does not exist cannot be opened: it stays closed.
  engine::localStorageInit(path("missing/GameCfg"));
  engine::localStorageSetItem("lost", "no");
  EXPECT_FALSE(engine::localStorageGetItem("lost", nullptr));

  engine::localStorageInit(path("GameCfg"));
  std::string value;
  EXPECT_TRUE(engine::localStorageGetItem("kept", &value));
  EXPECT_EQ(value, "yes");
  EXPECT_FALSE(engine::localStorageGetItem("lost", nullptr));
}

// Another process's connection to the store, holding its write lock.
class OtherWriter {
 public:
  // The exclusive transaction locks the database for other connections, even those in this same
  // process, so no second process is needed. The row for "other" becomes visible to them only at
  // the commit. The table must have the shape the store itself uses, as the store goes on to work
  // with it.
  explicit OtherWriter(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &m_db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(m_db,
                           "BEGIN EXCLUSIVE; CREATE TABLE IF NOT EXISTS data (key TEXT PRIMARY KEY, value TEXT);"
                           "INSERT OR REPLACE INTO data VALUES ('other', 'wrote');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  ~OtherWriter() {
    commit();
    sqlite3_close(m_db);
  }
  // Can be called twice, once by a test and once by the destructor, and commits only the first
  // time. The flag has no lock, so a thread that calls this must be joined before the object is
  // destroyed.
  void commit() {
    if (m_open) sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    m_open = false;
  }

 private:
  sqlite3* m_db = nullptr;
  bool m_open = true;
};

// The store is opened while another connection holds the lock. After 200 ms the lock goes while
// the open is still waiting; 1500 ms outlasts that wait, so the open gives up and a later call has
// to try again. Both must end with a store that reads the other's row and keeps new ones.
TEST_F(LocalStorageTest, AStoreHeldByAnotherProcessAtOpenIsOpenedAfterAll) {
  const struct {
    const char* name;
    int holdMs;  // how long the other process goes on writing once the store is opened
  } cases[] = {
      {"held for a moment: the open waits for it", 200},
      {"held past the busy wait: a later call opens it", 1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Closes the store the fixture opened, because each case uses a file of its own, such as
    // "held-200".
    engine::localStorageFree();
    const std::string store = path(std::string("held-") + std::to_string(c.holdMs));
    std::string value;
    {
      OtherWriter other(store);
      // The commit has to come from a second thread, since localStorageInit blocks this one while
      // it waits.
      std::thread finish([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
        other.commit();
      });
      engine::localStorageInit(store);
      // Joined inside the block, because the thread uses the writer that is destroyed at the
      // block's end.
      finish.join();
    }
    // The later call comes after the first retry interval.
    if (c.holdMs > 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_TRUE(engine::localStorageGetItem("other", &value));
    EXPECT_EQ(value, "wrote");
    EXPECT_TRUE(engine::localStorageSetItem("mine", "kept"));
    engine::localStorageFree();
    engine::localStorageInit(store);
    EXPECT_TRUE(engine::localStorageGetItem("mine", &value));
  }
}

// A write that fails, whether through a lock or for lack of space, must return false with a
// message and leave the store open. After each failure the next write has to succeed, and earlier
// values must still be there.
TEST_F(LocalStorageTest, AFailedWriteSaysSoAndTheNextOneStoresAgain) {
  std::string error;
  ASSERT_TRUE(engine::localStorageSetItem("first", "1", &error));

  {
    // Nothing commits while the block lasts, so the write inside cannot succeed by waiting. The
    // destructor frees the lock before the next write.
    OtherWriter other(path("GameCfg"));
    EXPECT_FALSE(engine::localStorageSetItem("locked", "x", &error));
    EXPECT_EQ(error, "database is locked");
  }
  EXPECT_TRUE(engine::localStorageSetItem("after-lock", "1"));

  // A full disk: the file may not grow past its size (RLIMIT_FSIZE, its
  // signal ignored, makes write() fail as on a full disk).
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without special rights.
  tight.rlim_cur = static_cast<rlim_t>(fs::file_size(path("GameCfg")));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  // The value of 1,048,576 bytes cannot fit without growing the file. The result is kept and
  // checked only after the limit and the signal are restored, because the limit holds for every
  // file this process writes, test output included.
  const bool storedOnFullDisk = engine::localStorageSetItem("big", std::string(1 << 20, 'v'), &error);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(storedOnFullDisk);
  EXPECT_FALSE(error.empty());
  // A write that failed halfway must not leave its key behind.
  EXPECT_FALSE(engine::localStorageGetItem("big", nullptr));

  EXPECT_TRUE(engine::localStorageSetItem("after-full", "1"));
  for (const char* key : {"first", "after-lock", "after-full"}) EXPECT_TRUE(engine::localStorageGetItem(key, nullptr)) << key;

  engine::localStorageFree();
  EXPECT_FALSE(engine::localStorageSetItem("closed", "x", &error));
  EXPECT_EQ(error, "the store is not open");
}

// ---------------------------------------------------------------------------
// `vantor pack`.

class PackTest : public TempFolderTest {
 protected:
  // The folder mixes capital and small initials, binary content, nested folders and an empty one,
  // so that the order, the bytes and the left-out folder can all be checked.
  void SetUp() override {
    TempFolderTest::SetUp();
    writeFile(m_dir / "game/script/main.lua", "print('hi')\n");
    writeFile(m_dir / "game/script/update.lua", "-- update\n");
    writeFile(m_dir / "game/CCB/GameRes/pic.png", kBinary);
    writeFile(m_dir / "game/ServerID.cfg", "12\n");
    writeFile(m_dir / "game/B.txt", "capital");
    fs::create_directories(m_dir / "game/empty");
    fs::create_directories(m_dir / "out");
  }
};

// Entries are sorted by byte value, which puts capitals first: "ServerID.cfg" and
// "VerisonPack.cfg" come before "script". VerisonPack.cfg is not in the folder; the packer adds
// it.
TEST_F(PackTest, RoundTrip) {
  const std::string zip = path("out/game.zip");
  ASSERT_EQ(runPackCommand({path("game"), "-o", zip}), 0);
  EXPECT_EQ(zipEntryNames(zip),
            (std::vector<std::string>{"assets/B.txt", "assets/CCB/GameRes/pic.png",
                                      "assets/ServerID.cfg", "assets/VerisonPack.cfg", "assets/script/main.lua",
                                      "assets/script/update.lua"}));
  // A temporary file used while packing would show up here.
  EXPECT_EQ(folderNames(m_dir / "out"), std::vector<std::string>{"game.zip"});

  FileUtils* files = FileUtils::getInstance();
  ASSERT_TRUE(files->openPackage(zip));
  files->addSearchPath("CCB/GameRes");
  EXPECT_EQ(files->getStringFromFile("script/main.lua"), "print('hi')\n");
  EXPECT_EQ(files->getStringFromFile("ServerID.cfg"), "12\n");
  EXPECT_EQ(files->getStringFromFile("pic.png"), kBinary);
  EXPECT_EQ(files->fullPathForFilename("pic.png"), "assets/CCB/GameRes/pic.png");
  EXPECT_FALSE(files->isDirectoryExist("empty"));  // folders are not stored
}

// Without options the folder's own file goes in unchanged. With an option, the two numbers are
// written anew, each from its option, else from the own file, else 1: own "5 2" with pack version
// 8 gives "5 8", and own "6" with base version 2 gives "2 1", as the file has no second number.
TEST_F(PackTest, PackageAlwaysStatesItsVersions) {
  struct Case {
    const char* name;
    const char* own;  // the game folder's VerisonPack.cfg, null for none
    std::vector<std::string> options;
    std::string packaged;
  } cases[] = {
      {"none", nullptr, {}, "1 1\n"},
      {"own file kept byte for byte", "4\t9 extra", {}, "4\t9 extra"},
      {"options", nullptr, {"--base-version", "3", "--pack-version", "7"}, "3 7\n"},
      {"option over own file", "5 2", {"--pack-version", "8"}, "5 8\n"},
      {"own file with one number", "6", {"--base-version", "2"}, "2 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the previous case, so that "own" null really means none.
    fs::remove(m_dir / "game/VerisonPack.cfg");
    if (c.own) writeFile(m_dir / "game/VerisonPack.cfg", c.own);
    std::vector<std::string> args = {path("game"), "-o", path("out/v.zip")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(runPackCommand(args), 0);
    std::vector<std::string> names = zipEntryNames(path("out/v.zip"));
    // Two entries of the same name would be valid in a zip, so the count shows that the packer's
    // version replaces the folder's own and is not added beside it.
    EXPECT_EQ(std::count(names.begin(), names.end(), "assets/VerisonPack.cfg"), 1);
    FileUtils* files = FileUtils::getInstance();
    ASSERT_TRUE(files->openPackage(path("out/v.zip")));
    EXPECT_EQ(files->getStringFromFile("VerisonPack.cfg"), c.packaged);
  }
  // A version must be a whole number of at least 1. Bad values, and an option without its value,
  // give exit code 2 before any output is made.
  for (const char* bad : {"0", "-1", "x", "2.5", ""})
    EXPECT_EQ(runPackCommand({path("game"), "-o", path("out/bad.zip"), "--base-version", bad}), 2) << bad;
  EXPECT_EQ(runPackCommand({path("game"), "-o", path("out/bad.zip"), "--pack-version"}), 2);
  EXPECT_FALSE(fs::exists(m_dir / "out/bad.zip"));
}

TEST_F(PackTest, SameFolderGivesSameBytes) {
  ASSERT_EQ(runPackCommand({path("game"), "-o", path("out/1.zip")}), 0);
  // Moves one file's time back by 50 hours, so the zips can match only if file times do not get
  // into them. The second run also gives its arguments in another order.
  fs::last_write_time(m_dir / "game/B.txt", fs::file_time_type::clock::now() - std::chrono::hours(50));
  ASSERT_EQ(runPackCommand({"-o", path("out/2.zip"), path("game")}), 0);
  EXPECT_EQ(readFile(path("out/1.zip")), readFile(path("out/2.zip")));
}

// The output lies inside the packed folder, so the second run finds the first zip among its input
// and must leave it out. Seven entries remain: the five files of the fixture, new.txt and
// VerisonPack.cfg.
TEST_F(PackTest, RepackOverwritesAndSkipsItsOwnOutput) {
  const std::string zip = path("game/game.zip");
  ASSERT_EQ(runPackCommand({path("game"), "-o", zip}), 0);
  writeFile(m_dir / "game/new.txt", "new");
  ASSERT_EQ(runPackCommand({path("game"), "-o", zip}), 0);
  std::vector<std::string> names = zipEntryNames(zip);
  EXPECT_EQ(names.size(), 7u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "assets/game.zip"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "assets/new.txt"), 1);
}

// Covers missing, repeated and unknown arguments as well as unusable paths: a source that is
// absent, a file or without files, and a target that is a folder. All give 2, and "out" must stay
// empty, so no case may leave a partial zip.
TEST_F(PackTest, BadArgumentsExitWithTwo) {
  writeFile(m_dir / "plain-file", "x");
  fs::create_directories(m_dir / "nothing/sub");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {path("game")},
      {"-o", path("out/x.zip")},
      {path("game"), "-o"},
      {path("game"), "-o", path("out/x.zip"), "extra"},
      {path("game"), "-o", path("out/x.zip"), "-o", path("out/y.zip")},
      {path("game"), "--fast", "-o", path("out/x.zip")},
      {path("missing"), "-o", path("out/x.zip")},
      {path("plain-file"), "-o", path("out/x.zip")},
      {path("game"), "-o", path("out")},
      {path("nothing"), "-o", path("out/x.zip")},  // only empty folders
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    EXPECT_EQ(runPackCommand(args), 2);
  }
  EXPECT_TRUE(folderNames(m_dir / "out").empty());
}

// Missing levels of the target's folder are made. Where a file stands in the way the command gives
// 2 and leaves that file as it was.
TEST_F(PackTest, OutputFolderIsMadeOrRefused) {
  ASSERT_EQ(runPackCommand({path("game"), "-o", path("new/deeper/game.zip")}), 0);
  EXPECT_EQ(folderNames(m_dir / "new/deeper"), std::vector<std::string>{"game.zip"});
  writeFile(m_dir / "plain-file", "x");
  EXPECT_EQ(runPackCommand({path("game"), "-o", path("plain-file/sub/game.zip")}), 2);
  EXPECT_EQ(readFile(path("plain-file")), "x");
}

// Links could bring in content from outside the folder, and a backslash may be read as a folder
// separator elsewhere, so such input is refused as a whole. The old target must keep its content,
// which means it may be replaced only once the new zip is complete.
TEST_F(PackTest, RefusedFolderLeavesOldPackage) {
  const std::string zip = path("out/game.zip");
  writeFile(zip, "previous package");
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing and get both folders
    // as arguments.
    void (*make)(const fs::path& game, const fs::path& outside);
  };
  const Case cases[] = {
      {"file symlink", [](const fs::path& g, const fs::path& o) {
         writeFile(o / "secret", "s");
         fs::create_symlink(o / "secret", g / "CCB/link");
       }},
      {"folder symlink", [](const fs::path& g, const fs::path& o) {
         fs::create_directory_symlink(o, g / "script/linked");
       }},
      {"backslash name", [](const fs::path& g, const fs::path&) { writeFile(g / "a\\b.txt", "x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from a clean copy, so that the refusal comes from this case's change and
    // not from one made before.
    fs::remove_all(m_dir / "game2");
    fs::copy(m_dir / "game", m_dir / "game2", fs::copy_options::recursive);
    fs::create_directories(m_dir / "outside");
    c.make(m_dir / "game2", m_dir / "outside");
    EXPECT_EQ(runPackCommand({path("game2"), "-o", zip}), 2);
    EXPECT_EQ(readFile(zip), "previous package");
    EXPECT_EQ(folderNames(m_dir / "out"), std::vector<std::string>{"game.zip"});
  }
}

// Exit code 1 stands for a failure while writing, as opposed to 2 for arguments or input that are
// refused.
TEST_F(PackTest, UnwritableTargetFailsCleanly) {
  // A folder that takes no files, even for root.
  EXPECT_EQ(runPackCommand({path("game"), "-o", "/proc/vantor-pack-test.zip"}), 1);
}

}  // namespace
