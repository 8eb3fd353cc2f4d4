// The sliced integrity check on its own: each kind of thing at a listed path
// gets the mark checking the whole list at once gives it, whatever the slice,
// and a pipe put where a resource should be never stops the check.
#include "src/update/IntegrityCheck.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string digestOf(const std::string& bytes) {
  char out[33];
  CMd5().MDBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), out);
  return out;
}

TEST(IntegrityCheck, MarksEveryKindOfEntryLikeTheWholeCheck) {
  char pattern[] = "/tmp/integrity-check-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = std::string(pattern) + "/";
  const std::string content(200 << 10, 'c');
  std::ofstream(dir + "good.bin", std::ios::binary) << content;
  std::ofstream(dir + "bad.bin", std::ios::binary) << content.substr(1);
  std::ofstream(dir + "left.bin", std::ios::binary) << "still here";
  std::filesystem::create_directory(dir + "folder");
  ASSERT_EQ(mkfifo((dir + "pipe").c_str(), 0600), 0);

  struct Entry {
    const char* path;
    FileUpdateType type;
    std::string md5;
    bool done;
  };
  const Entry entries[] = {
      {"good.bin", FileModify, digestOf(content), true},
      {"bad.bin", FileAdd, digestOf(content), false},
      {"missing.bin", FileAdd, digestOf(content), false},
      {"folder", FileModify, digestOf(""), false},
      {"pipe", FileModify, digestOf(""), false},
      {"gone.bin", FileDelete, "", true},
      {"left.bin", FileDelete, "", false},
  };
  for (const auto budget : {IntegrityCheck::Duration::zero(), IntegrityCheck::Duration(std::chrono::hours(1))}) {
    SCOPED_TRACE(budget.count() == 0 ? "one read or file per call" : "all in one call");
    VersionUpdateList list(dir + "list.ver", dir + "list_md5.ver");
    for (const Entry& e : entries) {
      VersionUpdateList::FileUpdateInfo& info = list.files[e.path];
      info.updateType = e.type;
      info.md5 = e.md5;
      info.done = !e.done;
    }
    IntegrityCheck check;
    check.Start(&list, dir, true);
    int calls = 1;
    while (!check.Continue(budget)) ++calls;
    EXPECT_FALSE(check.IsRunning());
    EXPECT_FALSE(check.IsComplete());
    for (const Entry& e : entries) EXPECT_EQ(list.files[e.path].done, e.done) << e.path;
    if (budget.count() == 0) {
      EXPECT_GT(calls, 8) << "the 200 KiB digests take several reads";
    }
  }
  // Without digests a present file counts as done.
  VersionUpdateList list(dir + "list.ver", dir + "list_md5.ver");
  list.files["bad.bin"] = {FileModify, 1, digestOf(content), false, 0};
  IntegrityCheck check;
  check.Start(&list, dir, false);
  EXPECT_TRUE(check.Continue(IntegrityCheck::Duration::zero()));
  EXPECT_TRUE(check.IsComplete());
  std::filesystem::remove_all(dir);
}

}  // namespace
