#include "src/update/VersionUpdateList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/update/Md5.h"
#include "src/update/StateMonitor.h"
#include "tests/unit/TestSupport.h"

namespace {

class ListFiles : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = m_folder.dir(); }

  std::string path(const std::string& name) const { return m_dir + name; }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next line of a test reads them. Binary mode keeps NUL bytes and line ends as given.
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  // A file that is missing reads as an empty string, the same as an empty file.
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // 32 hex digits and the closing NUL fill the 33 bytes; the return builds the string up to that
  // NUL.
  static std::string digest(const std::string& bytes) {
    char out[33];
    CMd5().MDBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), out);
    return out;
  }
  VersionUpdateList localList() const { return VersionUpdateList(path("list.ver"), path("list_md5.ver")); }
  // Writes the list but no companion, so CheckMd5 fails until a test writes patchlist_md5.ver
  // itself.
  VersionPatchList patchList(const std::string& line) const {
    write("patchlist.ver", line);
    return VersionPatchList(path("patchlist.ver"), path("patchlist_md5.ver"), 3);
  }

  test_support::TempFolder m_folder{"update-list"};
  std::string m_dir;
};

const std::string kDigestA = "0123456789abcdef0123456789abcdef";
const std::string kDigestB = "fedcba9876543210fedcba9876543210";

TEST(UpdateFlags, Conversions) {
  EXPECT_TRUE(GetDownloaded('O'));
  for (char c : {'X', 'o', '0', '\0'}) EXPECT_FALSE(GetDownloaded(c)) << c;
  EXPECT_EQ(ConvertDownloadedFlag(true), 'O');
  EXPECT_EQ(ConvertDownloadedFlag(false), 'X');

  struct Case {
    char flag;
    FileUpdateType type;
  };
  // The comma lies between '+' and '-' in ASCII (43, 44, 45), so a range test instead of exact
  // matches would show here. The way back is checked for known types alone, since several
  // characters read as FileUnknown but it turns into NUL.
  for (Case c : {Case{'*', FileModify}, Case{'+', FileAdd}, Case{'-', FileDelete}, Case{',', FileUnknown},
                 Case{'A', FileUnknown}, Case{'f', FileUnknown}}) {
    EXPECT_EQ(GetFileUpdateType(c.flag), c.type) << c.flag;
    if (c.type != FileUnknown) {
      EXPECT_EQ(ConvertFileUpdateTypeFlag(c.type), c.flag);
    }
  }
  EXPECT_EQ(ConvertFileUpdateTypeFlag(FileUnknown), '\0');
  EXPECT_EQ(ConvertFileUpdateTypeFlag(static_cast<FileUpdateType>(7)), '\0');
}

TEST(UpdateFlags, SafeListPaths) {
  // Dots are accepted inside a longer segment, and the reserved names count as whole segments:
  // patchlist.ver is refused, patchlist.verx is not.
  for (const char* good : {"a.png", "a/b.png", "CCB/Game Res/x y.png", "a..b/c", "..a", ".a/b", "a/b.", "x/patchlist.verx",
                           "check.ver.png", "sub/my_version.ver", "a.partial", ".partial.png"})
    EXPECT_TRUE(IsSafeListPath(good)) << good;
  // The explicit length 3 keeps the NUL inside the string; without it the literal would end after
  // a and be a good path. 441 characters is the first length refused, the counterpart of 440
  // below.
  for (const std::string& bad : {std::string(""), std::string("/etc/passwd"), std::string(".."),
                                 std::string("../x"), std::string("a/../../x"), std::string("a/.."),
                                 std::string("a\\b"), std::string("a\0b", 3), std::string(441, 'a'),
                                 std::string("VersionUpdateList.ver"), std::string("version_md5.ver"), std::string("check.ver"),
                                 std::string("12/patchlist.ver"), std::string("3/patchlist_md5.ver"),
                                 // Own names at any depth, and "." segments: each once wrote over or
                                 // turned into a folder a file the update or the extraction keeps.
                                 std::string("5/patchlist.ver/x"), std::string("x/patchlist.ver"),
                                 std::string("sub/version.ver"), std::string("a/check.ver"), std::string("./check.ver"),
                                 std::string("."), std::string("./a"), std::string("a/./b"), std::string("a/."),
                                 // The folder where downloads wait while they arrive.
                                 std::string(".partial"), std::string(".partial/x"), std::string("a/.partial/b")})
    EXPECT_FALSE(IsSafeListPath(bad)) << bad;
  EXPECT_TRUE(IsSafeListPath(std::string(440, 'a')));
}

TEST_F(ListFiles, SaveWritesTheLayoutAndItsDigest) {
  VersionUpdateList list = localList();
  list.version = 7;
  ASSERT_TRUE(list.SaveToFile());
  EXPECT_EQ(read("list.ver"), "7\n");
  EXPECT_EQ(read("list_md5.ver"), digest("7\n"));

  list.files["b/c d.png"] = {FileAdd, 5, kDigestA, true, 1500};
  list.files["a.png"] = {FileDelete, 7, kDigestB, false, 0};
  // An entry of unknown type is left out of the saved text, so four entries in memory come back as
  // three.
  list.files["odd.png"] = {FileUnknown, 7, kDigestB, false, 0};
  // Above the 32-bit range, so a size narrowed to int anywhere between save and load would show.
  list.files["m.png"] = {FileModify, 6, kDigestA, false, 5000000000LL};
  ASSERT_TRUE(list.SaveToFile());
  // Lines come out in path order whatever the order of insertion, which makes the text and its
  // digest repeatable. Columns are done flag, type flag, file version, size, digest and path; tabs
  // divide them, so the path may hold spaces.
  const std::string expected = "7\n"
                               "X\t-\t7\t0\t" + kDigestB + "\ta.png\n"
                               "O\t+\t5\t1500\t" + kDigestA + "\tb/c d.png\n"
                               "X\t*\t6\t5000000000\t" + kDigestA + "\tm.png\n";
  EXPECT_EQ(read("list.ver"), expected);
  EXPECT_EQ(read("list_md5.ver"), digest(expected));
  EXPECT_TRUE(list.SelfFileIntegrityTesting());

  VersionUpdateList again = localList();
  ASSERT_TRUE(again.Load());
  EXPECT_TRUE(again.loaded);
  EXPECT_EQ(again.version, 7);
  ASSERT_EQ(again.files.size(), 3u);
  const auto& entry = again.files.at("b/c d.png");
  EXPECT_EQ(entry.updateType, FileAdd);
  EXPECT_EQ(entry.fileVersion, 5);
  EXPECT_EQ(entry.md5, kDigestA);
  EXPECT_TRUE(entry.done);
  EXPECT_EQ(entry.size, 1500);
  EXPECT_EQ(again.files.at("m.png").size, 5000000000LL);
  EXPECT_FALSE(again.IsUpdateCompleted());
}

TEST_F(ListFiles, CleanWritesAnEmptyListWithMatchingDigest) {
  VersionUpdateList list = localList();
  list.version = 4;
  list.files["a.png"] = {FileAdd, 4, kDigestA, false, 1};
  // Clean writes both files by itself: no SaveToFile call follows, yet the disk holds the -1
  // header and its digest.
  list.Clean();
  EXPECT_EQ(list.version, -1);
  EXPECT_TRUE(list.files.empty());
  EXPECT_TRUE(list.IsUpdateCompleted());
  EXPECT_EQ(read("list.ver"), "-1\n");
  EXPECT_TRUE(list.SelfFileIntegrityTesting());
}

TEST_F(ListFiles, IntegrityFailsWithoutOrAfterEdit) {
  VersionUpdateList list = localList();
  list.version = 2;
  ASSERT_TRUE(list.SaveToFile());
  write("list.ver", "3\n");
  EXPECT_FALSE(list.SelfFileIntegrityTesting());
  std::remove(path("list_md5.ver").c_str());
  // The list is put back to its saved bytes, so the missing companion alone causes the failure.
  write("list.ver", "2\n");
  EXPECT_FALSE(list.SelfFileIntegrityTesting());
  // The first word of the companion counts; what follows it does not.
  write("list_md5.ver", digest("2\n") + " \ntrailing");
  EXPECT_TRUE(list.SelfFileIntegrityTesting());
}

TEST_F(ListFiles, SaveFailsWhenTheListCannotBeWritten) {
  // The folder of the list does not exist while that of the companion does. A failed save must not
  // leave a digest for a list that was never written.
  VersionUpdateList list(m_dir + "missing/list.ver", m_dir + "list_md5.ver");
  EXPECT_FALSE(list.SaveToFile());
  EXPECT_EQ(read("list_md5.ver"), "");
}

struct LoadCase {
  const char* name;
  std::string content;
  bool loads;
  size_t entries;
};

TEST_F(ListFiles, LoadAcceptsAndRejects) {
  const std::string line5 = "O\t+\t5\t10\t" + kDigestA + "\ta.png";
  const std::string line6 = "O\t+\t6\t10\t" + kDigestA + "\tb.png";
  // Entries are added line by line, so a refusal can leave earlier ones behind: under header 5 the
  // line of version 5 goes in, the line of version 6 fails the load, and one entry remains. A
  // caller has to go by the return value, not by the map. The other refusals fail on the header or
  // the first entry, which gives 0.
  const LoadCase cases[] = {
      {"file version at the header", "5\n" + line5 + "\n", true, 1},
      {"file version above the header", "5\n" + line5 + "\n" + line6 + "\n", false, 1},
      {"no final line end", "5\n" + line5, true, 1},
      {"blank lines", "5\n\n" + line5 + "\n\n\n", true, 1},
      {"header only", "-1\n", true, 0},
      {"empty file", "", false, 0},
      {"header not a number", "v5\n" + line5 + "\n", false, 0},
      {"header overflows", "99999999999\n", false, 0},
      {"too few fields", "5\nO\t+\t5\t10\n", false, 0},
      {"no tab before the path", "5\nO + 5 10 " + kDigestA + " a.png\n", false, 0},
      {"absolute path", "5\nO\t+\t5\t10\t" + kDigestA + "\t/etc/x\n", false, 0},
      {"dot-dot segment", "5\nO\t+\t5\t10\t" + kDigestA + "\tCCB/../../x\n", false, 0},
      {"backslash", "5\nO\t+\t5\t10\t" + kDigestA + "\tCCB\\x\n", false, 0},
      {"NUL in the path", "5\nO\t+\t5\t10\t" + kDigestA + "\ta" + std::string(1, '\0') + "b\n", false, 0},
      {"empty path", "5\nO\t+\t5\t10\t" + kDigestA + "\t\n", false, 0},
      {"line over 1023 characters", "5\nO\t+\t5\t10\t" + kDigestA + "\t" + std::string(1000, 'a') + "\n", false, 0},
  };
  for (const LoadCase& c : cases) {
    write("list.ver", c.content);
    VersionUpdateList list = localList();
    EXPECT_EQ(list.Load(), c.loads) << c.name;
    EXPECT_EQ(list.loaded, c.loads) << c.name;
    EXPECT_EQ(list.files.size(), c.entries) << c.name;
  }
}

TEST_F(ListFiles, LoadKeepsSpacesInPathsAndReadsFlags) {
  // Q is not O, so it reads as not done, and ? reads as FileUnknown. Loading keeps such an entry,
  // whereas saving drops it.
  write("list.ver", "3\nX\t*\t2\t7\t" + kDigestA + "\tCCB/my file.png\nQ\t?\t3\t0\t" + kDigestB + "\tz\n");
  VersionUpdateList list = localList();
  ASSERT_TRUE(list.Load());
  const auto& spaced = list.files.at("CCB/my file.png");
  EXPECT_FALSE(spaced.done);
  EXPECT_EQ(spaced.updateType, FileModify);
  EXPECT_FALSE(list.files.at("z").done);
  EXPECT_EQ(list.files.at("z").updateType, FileUnknown);
}

TEST_F(ListFiles, LoadOfAMissingFileChangesNothing) {
  VersionUpdateList list = localList();
  list.version = 9;
  EXPECT_FALSE(list.Load());
  EXPECT_EQ(list.version, 9);
}

TEST_F(ListFiles, FoldersAndFifosAreListsThatCannotBeRead) {
  // Each once threw out of Load or blocked the open for ever.
  ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  write("list.ver", "3\n");
  for (const char* bad : {"folder", "fifo"}) {
    SCOPED_TRACE(bad);
    VersionUpdateList asList(path(bad), path("list_md5.ver"));
    EXPECT_FALSE(asList.Load());
    EXPECT_FALSE(asList.SelfFileIntegrityTesting());
    // Here the list itself is a good file, so the result depends on the companion.
    VersionUpdateList asCompanion(path("list.ver"), path(bad));
    EXPECT_FALSE(asCompanion.SelfFileIntegrityTesting());
    VersionPatchList patches(path(bad), path(bad), 3);
    EXPECT_FALSE(patches.Load());
    EXPECT_FALSE(patches.CheckMd5());
  }
}

TEST_F(ListFiles, PatchListBoundsOnRecordsAndSizes) {
  auto line = [](int count, const std::string& size) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += "+,f," + kDigestA + "," + size + " f" + std::to_string(i) + "|";
    return text;
  };
  // Both bounds are inclusive: three records and a size of 1000 load, a fourth record or 1001 does
  // not. A negative size is refused as well, while text without a number loads as 0.
  struct Case {
    std::string line;
    bool loads;
  } cases[] = {
      {line(3, "1000"), true},    {line(4, "1000"), false},  // one record more than the bound
      {line(1, "1001"), false},   {line(1, "-1"), false},    {line(1, "9223372036854775807"), false},
      {line(1, "x"), true},  // no number: size 0
  };
  for (const Case& c : cases) {
    VersionPatchList list = patchList(c.line);
    list.maxEntries = 3;
    list.maxSize = 1000;
    EXPECT_EQ(list.Load(), c.loads) << c.line;
  }
}

// Builds one record, such as "+,f,DIGEST,120 a/b.png|": commas between the first four fields, a
// space before the path, a bar at the end. The size is text so that a test can pass something that
// is no number.
std::string record(char type, char kind, const std::string& md5, const std::string& size, const std::string& path) {
  return std::string(1, type) + "," + kind + "," + md5 + "," + size + " " + path + "|";
}

TEST_F(ListFiles, PatchListRecords) {
  VersionPatchList list =
      patchList(record('+', 'f', kDigestA, "120", "a/b.png") + record('-', 'f', kDigestB, "0", "c.png") + "stray");
  ASSERT_TRUE(list.Load());
  // The trailing "stray" has no closing bar and makes no entry.
  ASSERT_EQ(list.patches.size(), 2u);
  EXPECT_EQ(list.patches.at("a/b.png").updateType, FileAdd);
  EXPECT_EQ(list.patches.at("a/b.png").size, 120);
  EXPECT_EQ(list.patches.at("a/b.png").md5, kDigestA);
  EXPECT_EQ(list.patches.at("c.png").updateType, FileDelete);
}

TEST_F(ListFiles, PatchListFieldsAndSkips) {
  const std::string line = record('*', 'd', kDigestA, "5", "folder") +       // not a file: skipped
                           record('*', 'f', kDigestA, "5", "x y.png") +      // path with a space
                           record('*', 'f', kDigestA, "abc", "u.png") +      // no number
                           record('+', 'f', kDigestA, "7", "x y.png") +      // later record wins
                           "|ab|" +                                          // short non-file records
                           record('+', 'f', kDigestB, "9", "after.png") + "\n" +
                           record('+', 'f', kDigestB, "9", "second-line.png");
  VersionPatchList list = patchList(line);
  ASSERT_TRUE(list.Load());
  ASSERT_EQ(list.patches.size(), 3u);
  EXPECT_EQ(list.patches.at("x y.png").updateType, FileAdd);
  EXPECT_EQ(list.patches.at("x y.png").size, 7);
  EXPECT_EQ(list.patches.at("u.png").updateType, FileModify);
  EXPECT_EQ(list.patches.at("u.png").size, 0);
  EXPECT_EQ(list.patches.count("second-line.png"), 0u);
}

TEST_F(ListFiles, PatchListsThatCannotBeRead) {
  const std::string fine = record('+', 'f', kDigestA, "1", "ok.png");
  const std::vector<std::string> unreadable = {
      fine + "+,f," + kDigestA + "|",                     // record too short for its fields
      fine + record('+', 'f', kDigestA, "12", "") ,       // empty path
      fine + "+,f," + kDigestA + ",12|",                  // no space after the size
      record('+', 'f', kDigestA, "1", "/abs.png"),
      record('+', 'f', kDigestA, "1", "a/../../../etc/x"),
      record('+', 'f', kDigestA, "1", "a\\b.png"),
      record('+', 'f', kDigestA, "1", std::string("a\0b", 3)),
      fine + record('?', 'f', kDigestA, "1", "u.png"),  // a file of no known type
      fine + record(',', 'f', kDigestA, "1", "u.png"),
  };
  for (const std::string& line : unreadable) {
    VersionPatchList list = patchList(line);
    EXPECT_FALSE(list.Load()) << line;
  }
  VersionPatchList missing(path("none.ver"), path("none_md5.ver"), 1);
  EXPECT_FALSE(missing.Load());
}

TEST_F(ListFiles, PatchListDigest) {
  VersionPatchList list = patchList(record('+', 'f', kDigestA, "1", "ok.png"));
  EXPECT_FALSE(list.CheckMd5());
  // The same object answers false, true and false as the companion changes, so the digest is read
  // from disk at each call. The line end after it does not count.
  write("patchlist_md5.ver", digest(read("patchlist.ver")) + "\n");
  EXPECT_TRUE(list.CheckMd5());
  write("patchlist_md5.ver", "");
  EXPECT_FALSE(list.CheckMd5());
}

TEST(StateMonitorTest, HistoryOfTwoAndLonger) {
  CStateMonitor<int> monitor(-1);
  EXPECT_EQ(monitor.GetCurState(), -1);
  EXPECT_FALSE(monitor.IsStateChanged());
  monitor.ChangeState(1, false);
  EXPECT_TRUE(monitor.IsStateChanged());
  EXPECT_EQ(monitor.GetHistory(1), -1);
  // Passing true replaces the current state without moving it into the history: from 1, -1 the
  // result is 2, -1, where false would have given 2, 1.
  monitor.ChangeState(2, true);
  EXPECT_EQ(monitor.GetCurState(), 2);
  EXPECT_EQ(monitor.GetHistory(1), -1);
  EXPECT_EQ(monitor.GetHistory(9), -1);  // clamped to the oldest

  // The new slots take the fill value at the old end: 2, -1, 0, 0. The next change pushes 3 in
  // front and the last 0 out.
  monitor.SetHistoryQueueSize(4, 0);
  EXPECT_EQ(monitor.GetHistoryQueueSize(), 4u);
  monitor.ChangeState(3, false);
  EXPECT_EQ(monitor.GetHistory(0), 3);
  EXPECT_EQ(monitor.GetHistory(1), 2);
  EXPECT_EQ(monitor.GetHistory(2), -1);
  EXPECT_EQ(monitor.GetHistory(3), 0);
  EXPECT_EQ(*monitor.GetHistoryIterator(), 3);
  // A size of 0 is ignored.
  monitor.SetHistoryQueueSize(0, 5);
  EXPECT_EQ(monitor.GetHistoryQueueSize(), 4u);
  // Shrinking drops the oldest: 3, 2, -1, 0 becomes 3, 2.
  monitor.SetHistoryQueueSize(2, 0);
  EXPECT_EQ(monitor.GetCurState(), 3);
  EXPECT_EQ(monitor.GetHistory(1), 2);
  // Fills the whole history, so no earlier state can be found afterwards.
  monitor.ClearState(7);
  EXPECT_EQ(monitor.GetHistory(0), 7);
  EXPECT_EQ(monitor.GetHistory(1), 7);
}

}  // namespace
