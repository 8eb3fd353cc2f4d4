/*
 * Runs the static logger against a fresh temporary folder for each test and compares what comes
 * out: the CSV file, the system log captured from stderr, and stdout for plain printing. The
 * logger's state outlives a test, so the fixture closes the log and resets function name, line,
 * channel mask and callback first. A typical test opens a log, sets those values with PreSetting,
 * writes, and reads the file back behind its header. Times and stamps cannot be known beforehand,
 * so they are parsed or checked against the moments before and after the call.
 */
#include "src/util/PriorityLogAssert.h"
#include "tests/unit/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Log = cPriorityLogAssert;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Written first into every newly opened file. Tests skip these 36 bytes to reach the first
// message.
const std::string kHeader = "Message, Type, Function, Line, Time\n";

using test_support::readFile;

// The set sorts the names, because directory iteration has no fixed order and the tests compare
// whole lists or indexes.
std::vector<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return {names.begin(), names.end()};
}

// The time column of `line` when it is `columns` followed by "%.3f" and a line feed.
std::optional<double> timeAfter(const std::string& line, const std::string& columns) {
  // Six is the shortest possible rest: "0.000" and the line feed.
  if (line.size() < columns.size() + 6 || line.compare(0, columns.size(), columns) != 0 || line.back() != '\n') {
    return std::nullopt;
  }
  const std::string time = line.substr(columns.size(), line.size() - columns.size() - 1);
  const size_t dot = time.find('.');
  // The point needs at least one digit before it and exactly three after. For "12.345" the point
  // is at 2 and the size is 6, a difference of 4.
  if (dot == 0 || dot == std::string::npos || time.size() - dot != 4) return std::nullopt;
  for (size_t i = 0; i < time.size(); ++i) {
    // The cast is needed because isdigit is undefined for negative char values. A minus sign is
    // refused here as well.
    if (i != dot && !std::isdigit(static_cast<unsigned char>(time[i]))) return std::nullopt;
  }
  return std::stod(time);
}

// The stamp a file opened at time t carries, "MM_DD_hh_mm_ss".
std::string stampAt(time_t t) {
  // Local time, with tm_mon counted from 0 and therefore raised by one. There is no year in the
  // stamp.
  struct tm local {};
  localtime_r(&t, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d_%02d_%02d_%02d_%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

class PriorityLogTest : public testing::Test {
 protected:
  void SetUp() override {
    // Closes a file that an earlier test in the same process may have left open, before the
    // defaults are restored. Mask 3 turns on both the file and the system log.
    Log::Terminate();
    Log::PreSetting("", 0, 3, false);
    Log::SetPrintfCB(nullptr, nullptr);
    root_ = folder_.path();
  }
  // Runs before the members are destroyed, so the log is closed by the time its folder is removed.
  void TearDown() override { Log::Terminate(); }
  test_support::TempFolder folder_{"priority_log"};

  // Opens root_/log/vantor.csv the way start-up does.
  fs::path initDefault() {
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
    // cannot be used in a function that returns one.
    EXPECT_TRUE(Log::Initialize((root_ / "log").c_str(), "vantor", true));
    return root_ / "log" / "vantor.csv";
  }

  fs::path root_;
};

// First in the file: run alone (as ctest does) it really precedes any Initialize.
TEST_F(PriorityLogTest, BeforeInitializeMessagesReachOnlyTheSystemLog) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // Makes the empty folder the current one, so that a log opened by a relative path would show up
  // in it.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  CaptureStderr();
  Log::PrintLogSimple("early %d", 1);
  std::string err = GetCapturedStderr();
  // Goes back before the checks, so that a failing one does not leave the process in a folder
  // about to be removed.
  ASSERT_EQ(chdir(cwd), 0);

  EXPECT_NE(err.find("D/vantor: early 1, default, , 0, "), std::string::npos) << err;
  EXPECT_TRUE(filesIn(root_).empty());
}

TEST_F(PriorityLogTest, AssertionLineHoldsEveryColumn) {
  fs::path file = initDefault();
  Log::PreSetting("X", 7, 3, true);
  CaptureStderr();
  // clock() counts microseconds on POSIX systems, so dividing by 1000 gives milliseconds. The
  // readings before and after enclose the time in the line.
  const double before = static_cast<double>(clock()) / 1000.0;
  Log::AssertLog(false, "%s", "a,b\nc");
  const double after = static_cast<double>(clock()) / 1000.0;
  std::string err = GetCapturedStderr();

  std::string content = readFile(file);
  ASSERT_EQ(content.compare(0, kHeader.size(), kHeader), 0) << content;
  std::string line = content.substr(kHeader.size());
  // The comma and the line feed of the message become a semicolon and a tab, so one message stays
  // one row with five columns.
  std::optional<double> logged = timeAfter(line, "a;b\tc, ASSERT, X, 7, ");
  ASSERT_TRUE(logged) << line;
  // Processor time in milliseconds.
  EXPECT_GE(*logged, before - 0.001);
  // The column is rounded to three decimals, so it may lie slightly outside the two readings.
  EXPECT_LE(*logged, after + 0.001);
  // Both outputs carry the same line, down to the time; the system log only adds its prefix.
  EXPECT_EQ(err, "D/vantor: " + line);
}

TEST_F(PriorityLogTest, FunctionNameIsCutTo127Characters) {
  fs::path file = initDefault();
  const std::string longName(200, 'f');
  Log::PreSetting(longName.c_str(), 9, 1, true);
  Log::AssertLog(false, "m");
  std::string line = readFile(file).substr(kHeader.size());
  // Only the name is shortened, from 200 to 127 characters; the line number must still follow it
  // as a column of its own.
  EXPECT_EQ(line.rfind("m, ASSERT, " + std::string(127, 'f') + ", 9, ", 0), 0u) << line;
}

// The channels are open, so silence here comes from the calls themselves: a true assertion is
// dropped, and LogPrintf writes to neither stream nor the file.
TEST_F(PriorityLogTest, NothingIsWrittenForTrueAssertionsOrLogPrintf) {
  fs::path file = initDefault();
  Log::PreSetting("X", 1, 3, true);
  CaptureStdout();
  CaptureStderr();
  Log::AssertLog(true, "holds %d", 1);
  Log::LogPrintf("trace %d", 2);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(readFile(file), kHeader);
}

TEST_F(PriorityLogTest, InitializeEmptiesTheFileAndWritesTheHeader) {
  fs::create_directory(root_ / "log");
  { std::ofstream(root_ / "log" / "vantor.csv") << "old run, default, , 0, 1.000\n"; }
  fs::path file = initDefault();
  EXPECT_EQ(readFile(file), kHeader);
  EXPECT_EQ(kHeader.size(), 36u);
}

TEST_F(PriorityLogTest, CreatedFolderAndFileAreTheOwnersWhateverTheUmask) {
  // With an empty umask the modes found below are those the logger asked for, with nothing masked
  // out by the environment.
  mode_t old = umask(0);
  initDefault();
  // umask returns the mask it replaces, so this restores the old one and also proves that the
  // logger left the process mask at 0.
  EXPECT_EQ(umask(old), 0u);
  struct stat st {};
  ASSERT_EQ(stat((root_ / "log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((root_ / "log" / "vantor.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PriorityLogTest, AFolderOlderBuildsLeftOpenToAllIsClosedAndAPlantedFileReplaced) {
  // Older builds made the folder 0777: another user may have put a file of
  // their own in the log's place, to be given every line.
  fs::create_directory(root_ / "log");
  // Set explicitly, since the mode given by create_directory is reduced by the umask.
  fs::permissions(root_ / "log", fs::perms::all);
  const fs::path planted = root_ / "log" / "vantor.csv";
  { std::ofstream(planted) << "another user's"; }
  fs::permissions(planted, fs::perms(0666));
  // Only the superuser can give the file away.
  const bool given = geteuid() == 0 && chown(planted.c_str(), 65534, 65534) == 0;
  initDefault();
  struct stat st {};
  ASSERT_EQ(stat((root_ / "log").c_str(), &st), 0);
  // An existing folder loses only the write permission of group and others: 0777 becomes 0755, not
  // the 0700 of a folder the logger creates itself.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(stat(planted.c_str(), &st), 0);
  // Without superuser rights the file still belongs to the running user, so its owner and mode
  // prove nothing and are not checked.
  if (given) {
    // Emptying a file keeps its owner. Finding our own id here therefore means that the file was
    // replaced, not reused.
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(readFile(planted), kHeader);
}

TEST_F(PriorityLogTest, ALinkInTheLogsPlaceIsNeverFollowed) {
  const fs::path victim = root_ / "victim.txt";
  const fs::path elsewhere = root_ / "elsewhere";
  const fs::path log = root_ / "log";
  struct Case {
    const char* name;
    std::function<void()> plant;  // before the start
    bool logged;                  // the start opens a log of its own
  } cases[] = {
      {"the file is a link", [&] { fs::create_directory(log); fs::create_symlink(victim, log / "vantor.csv"); }, true},
      {"the file is a dangling link",
       [&] { fs::create_directory(log); fs::create_symlink(root_ / "made.txt", log / "vantor.csv"); }, true},
      {"the folder is a link", [&] { fs::create_directory_symlink(elsewhere, log); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all deletes a link itself and not what it points to, so each case starts from the
    // same state whatever the one before planted.
    fs::remove_all(log);
    fs::remove_all(elsewhere);
    fs::create_directory(elsewhere);
    { std::ofstream(victim) << "the player's own file\n"; }
    c.plant();
    CaptureStderr();
    // A link in place of the file is replaced and logging goes on; a link in place of the folder
    // makes the start fail.
    EXPECT_EQ(Log::Initialize(log.c_str(), "vantor", true), c.logged);
    Log::PrintLogSimple("a line");
    // Called only to end the capture and keep the expected lines out of the test output.
    GetCapturedStderr();
    EXPECT_EQ(readFile(victim), "the player's own file\n");
    // Opening the dangling link for writing would have created its target.
    EXPECT_FALSE(fs::exists(root_ / "made.txt"));
    EXPECT_TRUE(filesIn(elsewhere).empty());
    // symlink_status looks at the entry itself, so a link left standing would not count as a
    // regular file.
    EXPECT_EQ(fs::is_regular_file(fs::symlink_status(log / "vantor.csv")), c.logged);
  }
  // A link put in the log's place during the run takes no line either.
  fs::remove_all(log);
  initDefault();
  // The log was opened normally and its file is then exchanged for a link, so the check at the
  // start alone cannot protect the target; writing a line must not follow the link either.
  fs::remove(log / "vantor.csv");
  fs::create_symlink(victim, log / "vantor.csv");
  CaptureStderr();
  Log::PrintLogSimple("a later line");
  GetCapturedStderr();
  EXPECT_EQ(readFile(victim), "the player's own file\n");
}

TEST_F(PriorityLogTest, NoHeaderIsWrittenWhenTheFileChannelIsOff) {
  // Mask 2 leaves only the system log. The start still succeeds, but with no header to write no
  // file appears.
  Log::PreSetting("X", 1, 2, true);
  EXPECT_TRUE(Log::Initialize(root_.c_str(), "vantor", true));
  EXPECT_FALSE(fs::exists(root_ / "vantor.csv"));
}

TEST_F(PriorityLogTest, FileNamesFollowPrefixAndMode) {
  // With an empty prefix the single file falls back to "log.csv", while a stamped name consists of
  // the stamp alone, without a leading underscore.
  struct Row {
    const char* prefix;
    bool singleFile;
    const char* fixedName;  // null: stamped
    const char* stampPrefix;
  };
  const Row rows[] = {
      {"vantor", true, "vantor.csv", nullptr},
      {"vantor", false, nullptr, "vantor_"},
      {"", true, "log.csv", nullptr},
      {"", false, nullptr, ""},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("prefix '") + row.prefix + "' single " + (row.singleFile ? "on" : "off"));
    // A folder for each row, so that the one file found in it must come from this call.
    fs::path dir = root_ / ("row" + std::to_string(index++));
    const time_t before = time(nullptr);
    ASSERT_TRUE(Log::Initialize(dir.c_str(), row.prefix, row.singleFile));
    const time_t after = time(nullptr);

    std::vector<std::string> names = filesIn(dir);
    ASSERT_EQ(names.size(), 1u);
    if (row.fixedName) {
      EXPECT_EQ(names[0], row.fixedName);
    } else {
      bool matchesCallTime = false;
      // The clock may pass to the next second during the call, so any second from before to after
      // is accepted.
      for (time_t t = before; t <= after; ++t) {
        matchesCallTime |= names[0] == std::string(row.stampPrefix) + stampAt(t) + ".csv";
      }
      EXPECT_TRUE(matchesCallTime) << names[0];
    }
    EXPECT_EQ(readFile(dir / names[0]), kHeader);
  }
}

TEST_F(PriorityLogTest, MessagesAndLinesAreCutAtTheirLimits) {
  struct Row {
    const char* what;
    std::function<void(const std::string&)> write;
    size_t inputLength;
    size_t expectedMessageLength;
  };
  // AssertLog and PrintLogSimple cut the message to 1023 characters. PrintLog keeps longer ones,
  // and only the whole line is limited, to 1536: 1400 characters still leave room for the columns,
  // 3000 do not.
  const Row rows[] = {
      {"AssertLog", [](const std::string& s) { Log::AssertLog(false, "%s", s.c_str()); }, 2000, 1023},
      {"PrintLogSimple", [](const std::string& s) { Log::PrintLogSimple("%s", s.c_str()); }, 2000, 1023},
      {"PrintLog short", [](const std::string& s) { Log::PrintLog("T", "%s", s.c_str()); }, 1400, 1400},
      {"PrintLog long", [](const std::string& s) { Log::PrintLog("T", "%s", s.c_str()); }, 3000, 1536},
  };
  fs::path file = initDefault();
  Log::PreSetting("F", 3, 1, true);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Opening the single file again empties it, so the text behind the header is this row's line
    // alone.
    ASSERT_TRUE(Log::OpenLogFile("vantor"));
    row.write(std::string(row.inputLength, 'x'));
    std::string line = readFile(file).substr(kHeader.size());
    // The message consists of x only, so the first other character marks its length.
    const size_t xs = line.find_first_not_of('x');
    if (row.expectedMessageLength == 1536) {
      // Cut inside the message: no columns and no line feed survive.
      EXPECT_EQ(line, std::string(1536, 'x'));
    } else {
      EXPECT_EQ(xs, row.expectedMessageLength);
      EXPECT_EQ(line.back(), '\n');
      EXPECT_LE(line.size(), 1536u);
    }
  }
}

TEST_F(PriorityLogTest, PercentSignsAreWrittenUnchanged) {
  struct Row {
    std::function<void()> write;
    const char* message;
  };
  // Percent signs count only in the format of the call itself. In an argument, or in PrintLog's
  // type, they are plain text: the last row passes "%s%s" as the type and expects its argument
  // "%d%%" back with both signs.
  const Row rows[] = {
      {[] { Log::PrintLogSimple("%s", "100% sure %d %s %n"); }, "100% sure %d %s %n"},
      {[] { Log::PrintLogSimple("50%% off"); }, "50% off"},
      {[] { Log::AssertLog(false, "Script:%s", "rate 5%s"); }, "Script:rate 5%s"},
      {[] { Log::PrintLog("%s%s", "%s", "%d%%"); }, "%d%%"},
  };
  fs::path file = initDefault();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    ASSERT_TRUE(Log::OpenLogFile("vantor"));
    CaptureStderr();
    row.write();
    std::string err = GetCapturedStderr();
    std::string line = readFile(file).substr(kHeader.size());
    EXPECT_EQ(line.rfind(std::string(row.message) + ", ", 0), 0u) << line;
    EXPECT_EQ(err, "D/vantor: " + line);
  }
}

TEST_F(PriorityLogTest, SingleFileStartsOverFromTenMiB) {
  struct Row {
    bool singleFile;
    uintmax_t sizeBefore;
    bool startsOver;
  };
  // The limit is 10 * 1024 * 1024 = 10485760 bytes and is inclusive: one byte less and the line is
  // appended. Stamped files do not start over at this size.
  const Row rows[] = {
      {true, 10485759, false},
      {true, 10485760, true},
      {false, 10485760, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.sizeBefore) + (row.singleFile ? " single" : " stamped"));
    fs::path dir = root_ / (row.singleFile ? "single" : "stamped");
    fs::remove_all(dir);
    ASSERT_TRUE(Log::Initialize(dir.c_str(), "vantor", row.singleFile));
    fs::path file = dir / filesIn(dir).at(0);
    // Sets the size without writing ten megabytes of text; the added part reads as zeros.
    fs::resize_file(file, row.sizeBefore);
    Log::PreSetting("G", 2, 1, true);
    Log::PrintLogSimple("grown");

    std::ifstream in(file, std::ios::binary);
    if (row.startsOver) {
      std::string content = readFile(file);
      // The content must begin with the message, so a file that starts over during the run gets no
      // second header.
      EXPECT_TRUE(timeAfter(content, "grown, default, G, 2, ")) << content;
    } else {
      // Everything behind the old size is what the call appended.
      in.seekg(static_cast<std::streamoff>(row.sizeBefore));
      std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(tail.rfind("grown, default, G, 2, ", 0), 0u) << tail;
    }
  }
}

TEST_F(PriorityLogTest, SixteenMiBOfLinesMoveTheLogToAStampedFile) {
  fs::path dir = root_ / "log";
  initDefault();
  Log::PreSetting("Big", 1, 1, true);
  // Every such line is cut to exactly 1536 bytes; 10923 of them pass 16 MiB.
  const std::string big(1600, 'x');
  // 10922 lines make 16776192 bytes, 1024 short of 16777216, and even the header does not close
  // that gap. The single file starts over at 10 MiB on the way, so the move depends on the amount
  // written and not on the file's size.
  for (int i = 0; i < 10922; ++i) Log::PrintLog("T", "%s", big.c_str());
  ASSERT_EQ(filesIn(dir), std::vector<std::string>{"vantor.csv"});

  const time_t before = time(nullptr);
  // This line brings the total to 16777728 and triggers the move.
  Log::PrintLog("T", "%s", big.c_str());
  const time_t after = time(nullptr);
  std::vector<std::string> names = filesIn(dir);
  ASSERT_EQ(names.size(), 2u);
  const std::string& stamped = names[0] == "vantor.csv" ? names[1] : names[0];
  bool matchesCallTime = false;
  for (time_t t = before; t <= after; ++t) matchesCallTime |= stamped == "vantor_" + stampAt(t) + ".csv";
  EXPECT_TRUE(matchesCallTime) << stamped;
  // The new file holds only its header: the line that passed the limit did not go there.
  EXPECT_EQ(readFile(dir / stamped), kHeader);

  // The size is taken after the move; later lines must go to the stamped file and leave the old
  // one as it is.
  const uintmax_t oldSize = fs::file_size(dir / "vantor.csv");
  Log::PreSetting("Next", 2, 3, true);
  Log::PrintLogSimple("after the move");
  EXPECT_TRUE(timeAfter(readFile(dir / stamped), kHeader + "after the move, default, Next, 2, "));
  EXPECT_EQ(fs::file_size(dir / "vantor.csv"), oldSize);
}

TEST_F(PriorityLogTest, ChannelMaskSelectsTheOutputs) {
  struct Row {
    int mask;
    bool toFile;
    bool toSystemLog;
  };
  // The mask is a set of bits: 1 for the file, 2 for the system log.
  const Row rows[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  fs::path file = initDefault();
  for (const Row& row : rows) {
    SCOPED_TRACE("mask " + std::to_string(row.mask));
    ASSERT_TRUE(Log::OpenLogFile("vantor"));
    Log::PreSetting("C", 4, row.mask, true);
    CaptureStderr();
    Log::AssertLog(false, "mask %d", row.mask);
    std::string err = GetCapturedStderr();
    // The text contains the row's own mask, so a line left over from another row cannot satisfy
    // the check.
    const std::string expected = "mask " + std::to_string(row.mask) + ", ASSERT, C, 4, ";
    EXPECT_EQ(readFile(file).find(expected) != std::string::npos, row.toFile);
    EXPECT_EQ(err.find(expected) != std::string::npos, row.toSystemLog) << err;
  }
}

TEST_F(PriorityLogTest, TerminateStopsFileOutput) {
  fs::path file = initDefault();
  Log::Terminate();
  CaptureStderr();
  Log::PrintLogSimple("after terminate");
  std::string err = GetCapturedStderr();
  EXPECT_EQ(readFile(file), kHeader);
  // Only the file is closed; the system log goes on receiving messages.
  EXPECT_NE(err.find("after terminate"), std::string::npos);
}

TEST_F(PriorityLogTest, UnusableFolderDropsFileOutputAndSaysSoOnce) {
  { std::ofstream(root_ / "plain") << "a file, not a folder"; }
  struct Row {
    const char* what;
    fs::path folder;
  };
  // Lengths below are computed from the root so that the whole folder path has 300 or 250
  // characters. At 250 the folder itself still fits and is created, but "/vantor.csv" brings the
  // file's path to 261, which does not. The root must be shorter than 250, or the subtraction
  // would wrap.
  const std::string rootText = root_.string() + "/";
  const Row rows[] = {
      {"two missing levels", root_ / "missing" / "log"},
      {"below a plain file", root_ / "plain" / "log"},
      {"a plain file in the folder's place", root_ / "plain"},
      {"folder longer than its member", rootText + std::string(300 - rootText.size(), 'd')},
      {"path longer than its member", rootText + std::string(250 - rootText.size(), 'e')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CaptureStderr();
    EXPECT_FALSE(Log::Initialize(row.folder.c_str(), "vantor", true));
    Log::PrintLogSimple("still reported");
    Log::PrintLogSimple("and again");
    std::string err = GetCapturedStderr();
    const std::string said = "cannot be opened";
    // The notice must appear once for the failed start and the two messages together; the second
    // search begins just behind the first hit.
    size_t first = err.find(said);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(said, first + 1), std::string::npos) << "said more than once: " << err;
    EXPECT_NE(err.find("D/vantor: still reported"), std::string::npos) << err;
  }
  // The folder that fits is created; nothing else appears, and nothing is written.
  std::vector<std::string> expected{std::string(250 - rootText.size(), 'e'), "plain"};
  EXPECT_EQ(filesIn(root_), expected);
  EXPECT_TRUE(filesIn(rows[4].folder).empty());
  EXPECT_EQ(readFile(root_ / "plain"), "a file, not a folder");
}

TEST_F(PriorityLogTest, PrintfActualPrefersTheCallback) {
  struct Seen {
    std::string text;
    bool handle;
  };
  // A lambda without captures, so that it converts to a plain function pointer; its state travels
  // through `data`. The text is copied, so the check does not rely on the logger's buffer after
  // the call.
  auto callback = [](const char* text, void* data) {
    auto* seen = static_cast<Seen*>(data);
    seen->text = text;
    return seen->handle;
  };

  // Returning true means the callback has dealt with the text, so stdout stays empty. The text is
  // cut to 2047 characters before it arrives.
  Seen handled{"", true};
  Log::SetPrintfCB(callback, &handled);
  CaptureStdout();
  Log::PrintfActual("%s", std::string(5000, 'p').c_str());
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(handled.text, std::string(2047, 'p'));

  // Returning false lets the text go on to stdout as well. Its percent sign must survive, so the
  // finished text is not used as a format again.
  Seen declined{"", false};
  Log::SetPrintfCB(callback, &declined);
  CaptureStdout();
  Log::PrintfActual("n=%d %s", 5, "100%");
  EXPECT_EQ(GetCapturedStdout(), "n=5 100%");
  EXPECT_EQ(declined.text, "n=5 100%");

  // The registered data points to a local variable, so the callback is removed before the test
  // returns.
  Log::SetPrintfCB(nullptr, nullptr);
  CaptureStdout();
  Log::PrintfActual("plain");
  EXPECT_EQ(GetCapturedStdout(), "plain");
}

}  // namespace
