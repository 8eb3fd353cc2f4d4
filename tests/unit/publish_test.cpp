// `vantor publish`: the server folders the updater reads, read back by the
// character positions and word rules the updater uses.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/PublishCommand.h"
#include "src/update/Md5.h"
#include "src/update/UpdateSignature.h"
#include "tests/unit/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using test_support::readFile;
using test_support::writeFile;

std::string md5(const std::string& bytes) {
  char text[33];
  CMd5().MDBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), text);
  return text;
}

struct Record {
  char flag;
  std::string md5;
  long long size;
  bool operator==(const Record& o) const { return flag == o.flag && md5 == o.md5 && size == o.size; }
};

// A patch list's first line read as the updater reads it: records ended by
// '|', flag at 0, 'f' at 2, digest at 4..35, size from 37 to the next space,
// then the path.
std::map<std::string, Record> readPatchList(const fs::path& path) {
  std::string text = readFile(path);
  std::string line = text.substr(0, text.find('\n'));
  std::map<std::string, Record> records;
  size_t start = 0;
  for (size_t bar = line.find('|'); bar != std::string::npos; start = bar + 1, bar = line.find('|', start)) {
    std::string r = line.substr(start, bar - start);
    EXPECT_GE(r.size(), 39u) << r;
    EXPECT_EQ(r[2], 'f') << r;
    size_t space = r.find(' ', 37);
    EXPECT_NE(space, std::string::npos) << r;
    records[r.substr(space + 1)] = {r[0], r.substr(4, 32), std::stoll(r.substr(37, space - 37))};
  }
  EXPECT_EQ(line.substr(start), "") << "text after the last record";
  return records;
}

// The companion's first word is the digest of the list beside it.
void expectCompanion(const fs::path& list, const fs::path& companion) {
  std::istringstream words(readFile(companion));
  std::string first;
  words >> first;
  EXPECT_EQ(first, CMd5().MDFile(list.c_str())) << companion;
}

std::vector<std::string> filesUnder(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(root))
    if (item.is_regular_file()) names.push_back(item.path().lexically_relative(root).generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

class PublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Version 1 is what the package holds; 2 changes, adds and removes;
    // 3 changes a.txt again and brings gone.txt back.
    writeFile(root / "v1/a.txt", "a1");
    writeFile(root / "v1/d/b.txt", "b");
    writeFile(root / "v1/gone.txt", "g");
    writeFile(root / "v1/VerisonPack.cfg", "1 1");
    writeFile(root / "v2/a.txt", "a two");
    writeFile(root / "v2/d/b.txt", "b");
    writeFile(root / "v2/sp ace.txt", "s");
    writeFile(root / "v2/VerisonPack.cfg", "1 2");
    writeFile(root / "v3/a.txt", "a three");
    writeFile(root / "v3/d/b.txt", "b");
    writeFile(root / "v3/sp ace.txt", "s");
    writeFile(root / "v3/gone.txt", "g");
  }

  std::string p(const std::string& name) const { return (root / name).string(); }

  int publish(std::vector<std::string> args) {
    for (const char* v : {"v1", "v2", "v3"}) args.push_back(p(v));
    return runPublishCommand(args);
  }

  test_support::TempFolder folder{"vantor-publish"};
  fs::path root = folder.path();
};

TEST_F(PublishTest, EveryVersionGetsItsPatchListAndChangedFiles) {
  ASSERT_EQ(publish({"-o", p("out")}), 0);
  fs::path server = root / "out/vantor/1";
  EXPECT_EQ(filesUnder(root / "out"),
            (std::vector<std::string>{"vantor/1/2/a.txt", "vantor/1/2/patchlist.ver", "vantor/1/2/patchlist_md5.ver",
                                      "vantor/1/2/sp ace.txt", "vantor/1/3/a.txt", "vantor/1/3/gone.txt",
                                      "vantor/1/3/patchlist.ver", "vantor/1/3/patchlist_md5.ver",
                                      "vantor/1/version.ver", "vantor/1/version_md5.ver"}));
  EXPECT_EQ(readFile(server / "version.ver"), "3 1\n");
  EXPECT_EQ(readFile(server / "version_md5.ver"), md5("3 1\n"));
  EXPECT_EQ(readPatchList(server / "2/patchlist.ver"),
            (std::map<std::string, Record>{{"a.txt", {'*', md5("a two"), 5}},
                                           {"gone.txt", {'-', md5("g"), 0}},
                                           {"sp ace.txt", {'+', md5("s"), 1}}}));
  EXPECT_EQ(readPatchList(server / "3/patchlist.ver"),
            (std::map<std::string, Record>{{"a.txt", {'*', md5("a three"), 7}}, {"gone.txt", {'+', md5("g"), 1}}}));
  for (const char* v : {"2", "3"}) {
    EXPECT_EQ(readFile(server / v / "patchlist_md5.ver").size(), 32u);
    expectCompanion(server / v / "patchlist.ver", server / v / "patchlist_md5.ver");
  }
  EXPECT_EQ(readFile(server / "2/a.txt"), "a two");
  EXPECT_EQ(readFile(server / "2/sp ace.txt"), "s");
  EXPECT_EQ(readFile(server / "3/a.txt"), "a three");
}

// The updater's rules applied to the published folder, from the package's
// version on: patch lists merged in ascending version (a later version
// decides a path), then every file fetched from the folder of its version and
// every removed file deleted. Resolved cache first, package second, the
// result is the newest version.
TEST_F(PublishTest, UpdaterRulesTurnThePackageIntoTheNewestVersion) {
  // Changed in the version after the package's, then changed back.
  writeFile(root / "v1/back.txt", "package content");
  writeFile(root / "v2/back.txt", "changed");
  writeFile(root / "v3/back.txt", "package content");
  ASSERT_EQ(publish({"-o", p("out"), "--first-version", "4"}), 0);
  fs::path server = root / "out/vantor/1";

  struct Entry {
    char flag;
    int fileVersion;
    std::string md5;
  };
  std::map<std::string, Entry> local;
  for (int v = 5; v <= 6; ++v) {
    fs::path folder = server / std::to_string(v);
    expectCompanion(folder / "patchlist.ver", folder / "patchlist_md5.ver");
    for (const auto& [path, record] : readPatchList(folder / "patchlist.ver")) {
      auto it = local.find(path);
      if (it == local.end() || it->second.fileVersion < v) local[path] = {record.flag, v, record.md5};
    }
  }
  fs::path cache = root / "cache";
  for (const auto& [path, entry] : local) {
    if (entry.flag == '-') {
      fs::remove(cache / path);
      continue;
    }
    fs::path fetched = server / std::to_string(entry.fileVersion) / path;
    EXPECT_EQ(CMd5().MDFile(fetched.c_str()), entry.md5) << path;
    fs::create_directories((cache / path).parent_path());
    fs::copy_file(fetched, cache / path, fs::copy_options::overwrite_existing);
  }
  for (const std::string& path : filesUnder(root / "v3")) {
    fs::path resolved = fs::exists(cache / path) ? cache / path : root / "v1" / path;
    EXPECT_EQ(readFile(resolved), readFile(root / "v3" / path)) << path;
  }
  for (const std::string& path : filesUnder(cache)) EXPECT_TRUE(fs::exists(root / "v3" / path)) << path;
}

TEST_F(PublishTest, OptionsNameTheFolderAndTheVersionFile) {
  ASSERT_EQ(publish({"--operator", "cn", "--base-version", "2", "--min-base-version", "1", "--first-version", "7",
                     "--web-url", "http://example.com/news?id=1", "-o", p("out")}),
            0);
  fs::path server = root / "out/vantor/cn/2";
  EXPECT_EQ(readFile(server / "version.ver"), "9 1 http://example.com/news?id=1\n");
  expectCompanion(server / "version.ver", server / "version_md5.ver");
  EXPECT_TRUE(fs::exists(server / "8/patchlist.ver"));
  EXPECT_TRUE(fs::exists(server / "9/patchlist.ver"));
  EXPECT_FALSE(fs::exists(server / "7"));
  EXPECT_EQ(readFile(server / "8/a.txt"), "a two");
}

TEST_F(PublishTest, OneVersionOnlyStatesIt) {
  ASSERT_EQ(runPublishCommand({"-o", p("out"), p("v1")}), 0);
  EXPECT_EQ(filesUnder(root / "out"), (std::vector<std::string>{"vantor/1/version.ver", "vantor/1/version_md5.ver"}));
  EXPECT_EQ(readFile(root / "out/vantor/1/version.ver"), "1 1\n");
}

TEST_F(PublishTest, VersionWithoutChangesHasAnEmptyPatchList) {
  ASSERT_EQ(runPublishCommand({"-o", p("out"), p("v2"), p("v2")}), 0);
  EXPECT_EQ(readFile(root / "out/vantor/1/2/patchlist.ver"), "\n");
  EXPECT_EQ(filesUnder(root / "out/vantor/1/2"), (std::vector<std::string>{"patchlist.ver", "patchlist_md5.ver"}));
}

TEST_F(PublishTest, RefusedInputWritesNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // the three version folders follow
    const char* badFile;            // written into v2 first, or null
  } cases[] = {
      {"no output", {}, nullptr},
      {"output inside a version folder", {"-o", "v1/server"}, nullptr},
      {"unknown option", {"-o", "OUT", "--fast"}, nullptr},
      {"zero base", {"-o", "OUT", "--base-version", "0"}, nullptr},
      {"not a number", {"-o", "OUT", "--first-version", "2x"}, nullptr},
      {"operator leaving its level", {"-o", "OUT", "--operator", ".."}, nullptr},
      {"operator with a slash", {"-o", "OUT", "--operator", "a/b"}, nullptr},
      {"web address with a blank", {"-o", "OUT", "--web-url", "a b"}, nullptr},
      {"backslash", {"-o", "OUT"}, "x\\y.txt"},
      {"record end", {"-o", "OUT"}, "x|y.txt"},
      {"percent", {"-o", "OUT"}, "100%.txt"},
      {"question mark", {"-o", "OUT"}, "what?.txt"},
      {"tab", {"-o", "OUT"}, "a\tb.txt"},
      {"line break", {"-o", "OUT"}, "a\nb.txt"},
      {"updater's list", {"-o", "OUT"}, "VersionUpdateList.ver"},
      {"stamp", {"-o", "OUT"}, "check.ver"},
      {"patch list name", {"-o", "OUT"}, "5/patchlist.ver"},
      {"root patch list", {"-o", "OUT"}, "patchlist_md5.ver"},
      {"own name deeper down", {"-o", "OUT"}, "sub/version.ver"},
      {"a signature's name", {"-o", "OUT"}, "4/patchlist.ver.sig"},
      {"the folder of partial downloads", {"-o", "OUT"}, ".partial/x.png"},
      {"a key that is no key", {"-o", "OUT", "--sign", "BADKEY"}, nullptr},
      {"a missing key", {"-o", "OUT", "--sign", "MISSING"}, nullptr},
      {"too long", {"-o", "OUT"}, nullptr},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "v2bad");
    fs::copy(root / "v2", root / "v2bad", fs::copy_options::recursive);
    if (c.badFile) writeFile(root / "v2bad" / c.badFile, "x");
    if (std::string(c.name) == "too long") writeFile(root / "v2bad" / std::string(200, 'd') / std::string(201, 'f'), "x");
    std::vector<std::string> args;
    writeFile(root / "badkey.pem", "-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n");
    for (const std::string& a : c.args)
      args.push_back(a == "OUT"         ? p("out")
                     : a == "v1/server" ? p(a)
                     : a == "BADKEY"    ? p("badkey.pem")
                     : a == "MISSING"   ? p("missing.pem")
                                        : a);
    for (const char* v : {"v1", "v2bad", "v3"}) args.push_back(p(v));
    EXPECT_EQ(runPublishCommand(args), 2);
    EXPECT_FALSE(fs::exists(root / "out"));
  }
  fs::create_directories(root / "outside");
  fs::create_symlink(root / "outside", root / "v2/linked");
  EXPECT_EQ(publish({"-o", p("out")}), 2);
  EXPECT_EQ(runPublishCommand({"-o", p("out"), p("missing")}), 2);
  EXPECT_EQ(runPublishCommand({p("v1"), "-o"}), 2);
  EXPECT_FALSE(fs::exists(root / "v1/server"));
  EXPECT_FALSE(fs::exists(root / "out"));
}

// A fresh Ed25519 key pair as PEM texts.
std::pair<std::string, std::string> newKeyPair() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  auto pem = [key](bool isPrivate) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (isPrivate)
      PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    else
      PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(size));
    BIO_free(bio);
    return text;
  };
  std::pair<std::string, std::string> pair{pem(true), pem(false)};
  EVP_PKEY_free(key);
  return pair;
}

TEST_F(PublishTest, SignedFilesVerifyOnlyForTheirKeyPlaceAndBytes) {
  auto [privateKey, publicKey] = newKeyPair();
  writeFile(root / "key.pem", privateKey);
  ASSERT_EQ(publish({"-o", p("out"), "--operator", "cn", "--sign", p("key.pem")}), 0);
  fs::path server = root / "out/vantor/cn/1";
  UpdateSignature publisher;
  ASSERT_TRUE(publisher.SetPublicKey(publicKey));
  UpdateSignature other;
  ASSERT_TRUE(other.SetPublicKey(newKeyPair().second));
  const std::string list = readFile(server / "2/patchlist.ver");
  const std::string version = readFile(server / "version.ver");
  std::string changed = list;
  changed[0] = changed[0] == '+' ? '*' : '+';
  struct Case {
    const char* name;
    const UpdateSignature* key;
    std::string path, content, signature;
    bool valid;
  } cases[] = {
      {"patch list", &publisher, "vantor/cn/1/2/patchlist.ver", list, readFile(server / "2/patchlist.ver.sig"), true},
      {"version file", &publisher, "vantor/cn/1/version.ver", version, readFile(server / "version.ver.sig"), true},
      {"a changed byte", &publisher, "vantor/cn/1/2/patchlist.ver", changed, readFile(server / "2/patchlist.ver.sig"),
       false},
      {"served in another list's place", &publisher, "vantor/cn/1/3/patchlist.ver", list,
       readFile(server / "2/patchlist.ver.sig"), false},
      {"another key", &other, "vantor/cn/1/version.ver", version, readFile(server / "version.ver.sig"), false},
      {"no signature", &publisher, "vantor/cn/1/version.ver", version, "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.key->Verify(UpdateSignature::Message(c.path, c.content), c.signature), c.valid) << c.name;
  UpdateSignature none;
  EXPECT_FALSE(none.SetPublicKey("not a key"));
  EXPECT_FALSE(none.HasKey());
  EXPECT_FALSE(none.SetPublicKey(privateKey)) << "a private key is no public key";
}

TEST_F(PublishTest, RepublishReplacesTheFolderAndAFailureKeepsIt) {
  ASSERT_EQ(publish({"-o", p("out")}), 0);
  writeFile(root / "v3/new.txt", "n");
  ASSERT_EQ(publish({"-o", p("out")}), 0);
  fs::path server = root / "out/vantor/1";
  EXPECT_EQ(readFile(server / "3/new.txt"), "n");
  EXPECT_EQ(readPatchList(server / "3/patchlist.ver").count("new.txt"), 1u);
  EXPECT_EQ(filesUnder(root / "out/vantor").size(), 11u) << "no staging or previous folder left";

  std::string before = readFile(server / "3/patchlist.ver");
  writeFile(root / "v3/bad|name.txt", "x");
  EXPECT_EQ(publish({"-o", p("out")}), 2);
  EXPECT_EQ(readFile(server / "3/patchlist.ver"), before);
  EXPECT_EQ(filesUnder(root / "out/vantor").size(), 11u);
}

}  // namespace
