#include "engine/render/ProgramBinaryCache.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/MatrixStack.h"
#include "tests/render/FrameReadback.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// CC_MVPMatrix is used here without a declaration, so the text compiles only behind the header
// that GLProgram puts in front of it.
const char* const kVertex = "attribute vec4 a_position; void main() { gl_Position = CC_MVPMatrix * a_position; }";
const char* const kFragment =
    "uniform vec4 u_tint; void main() { gl_FragColor = u_tint * vec4(0.5, 1.0, 0.25, 1.0); }";
// Shares the vertex text and the uniform with kFragment but orders the channels differently, so a
// binary loaded for the wrong program would show in the pixel.
const char* const kOtherFragment = "uniform vec4 u_tint; void main() { gl_FragColor = u_tint.bgra; }";

// The error_code overload gives an empty range for a folder that does not exist, so a missing
// folder counts as zero files rather than throwing.
std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) out.push_back(entry.path());
  return out;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// Gives a test a 16 x 16 stage and an empty store folder, named after the process and the test so
// that parallel runs do not share files.
class ProgramBinaryCacheTest : public HeadlessSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openStage(16, 16));
    folder = fs::path(::testing::TempDir()) / ("vantor_programs_" + std::to_string(getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    ProgramBinaryCache::setFolder(folder.string());
    // An empty key means the context cannot hand out binaries, and then nothing here could ever
    // load. The stage must be open before this is asked. gtest still runs TearDown after a skip.
    if (ProgramBinaryCache::keyFor("any").empty())
      GTEST_SKIP() << "this GL context gives no program binaries (Mesa gives them with its shader cache on)";
  }
  void TearDown() override {
    ProgramBinaryCache::setFolder("");
    fs::remove_all(folder);
    closeStage();
  }

  // Builds the program and draws the whole view with it; the colour at the
  // centre, or (0,0,0,0) when no program could be built.
  Color4B drawWith(const char* fragment, bool* fromBinary = nullptr) {
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, fragment);
    EXPECT_NE(program, nullptr);
    if (!program) return Color4B(0, 0, 0, 0);
    if (fromBinary) *fromBinary = program->isLoadedFromBinary();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // With the matrices reset, corners at -1 and 1 reach the edges of the view without a
    // projection.
    MatrixStack::reset();
    // One and zero write the shader's output as it is, alpha included, so the pixel can be worked
    // out from the tint alone.
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4f(program->getUniformLocation("u_tint"), 0.8f, 0.6f, 0.4f, 1.f);
    const GLfloat corners[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosition);
    // The corners lie in client memory. With a buffer still bound, GL would take the pointer as an
    // offset into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    unsigned char p[4] = {};
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return Color4B(p[0], p[1], p[2], p[3]);
  }

  fs::path folder;
};

TEST_F(ProgramBinaryCacheTest, ALinkedProgramLoadsFromItsFileNextTimeAndDrawsTheSame) {
  // Each program is compiled once, kept in a file of its own, then loaded.
  struct Case {
    const char* fragment;
    Color4B want;
  };
  // The tint (0.8, 0.6, 0.4, 1) times (0.5, 1, 0.25, 1) is (0.4, 0.6, 0.1, 1), or 102, 153, 25.5
  // in bytes, hence the tolerance of 1. Read as bgra, the same tint gives 102, 153, 204.
  const Case cases[] = {{kFragment, Color4B(102, 153, 26, 255)}, {kOtherFragment, Color4B(102, 153, 204, 255)}};
  bool fromBinary = true;
  size_t kept = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fragment);
    const Color4B compiled = drawWith(c.fragment, &fromBinary);
    EXPECT_FALSE(fromBinary);
    EXPECT_TRUE(nearWithin(compiled, c.want, 1));
    EXPECT_EQ(filesIn(folder).size(), ++kept);
    // Compared without tolerance: the loaded binary has to draw the very bytes the compiled
    // program drew.
    EXPECT_EQ(drawWith(c.fragment, &fromBinary), compiled);
    EXPECT_TRUE(fromBinary);
  }

  // A program links again with a caller's own binding, loaded or compiled
  // (a loaded one compiles its sources for it).
  for (bool loaded : {true, false}) {
    SCOPED_TRACE(loaded ? "loaded" : "compiled");
    // Stays off after the loop, and the check without a folder further down relies on that. The
    // loaded round must therefore come first.
    if (!loaded) ProgramBinaryCache::setFolder("");
    GLProgram* relinked = GLProgram::createWithByteArrays(kVertex, kFragment);
    ASSERT_NE(relinked, nullptr);
    EXPECT_EQ(relinked->isLoadedFromBinary(), loaded);
    // GL applies an attribute binding at the next link, so location 5 shows up only after link()
    // below has succeeded.
    relinked->bindAttribLocation(GLProgram::kAttributeNamePosition, 5);
    EXPECT_TRUE(relinked->link());
    EXPECT_FALSE(relinked->isLoadedFromBinary());
    EXPECT_EQ(relinked->getAttribLocation(GLProgram::kAttributeNamePosition), 5);
    EXPECT_GE(relinked->getUniformLocation("u_tint"), 0);
  }

  // Without a folder nothing is loaded or kept.
  EXPECT_TRUE(nearWithin(drawWith(kFragment, &fromBinary), cases[0].want, 1));
  EXPECT_FALSE(fromBinary);

  // An error the caller left pending is still there after a compile and store.
  ProgramBinaryCache::setFolder(folder.string());
  // With its file gone the program has to be compiled and stored, which is the path under test.
  // The single file found afterwards also shows that the store makes its folder again.
  fs::remove_all(folder);
  // No such capability exists, so GL records GL_INVALID_ENUM and keeps it until glGetError is
  // called.
  glEnable(0xFFFF);
  GLProgram* stored = GLProgram::createWithByteArrays(kVertex, kFragment);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(filesIn(folder).size(), 1u);
}

// Whatever the file holds, the program compiles and draws; where the file
// can be replaced, the compile's binary replaces it and loads next time.
TEST_F(ProgramBinaryCacheTest, DamagedForeignOrRefusedFilesOnlyMeanACompile) {
  bool fromBinary = false;
  const Color4B want = drawWith(kFragment);
  drawWith(kOtherFragment);
  ASSERT_EQ(filesIn(folder).size(), 2u);
  // The file name says nothing about its program, but the key inside holds the source text, so the
  // fragment text tells the two files apart.
  const fs::path mine = [&] {
    for (const fs::path& p : filesIn(folder))
      if (readAll(p).find(kFragment) != std::string::npos) return p;
    return fs::path();
  }();
  const fs::path others = filesIn(folder)[0] == mine ? filesIn(folder)[1] : filesIn(folder)[0];
  const std::string good = readAll(mine);
  ASSERT_GT(good.size(), 100u);

  // The driver's binary sits before the last four bytes (our checksum); the
  // format field follows the magic, the key's length and the key.
  const size_t inBinary = good.size() - 40;
  uint32_t keyLength = 0;
  std::memcpy(&keyLength, good.data() + 8, 4);
  // Eight bytes of magic and four of length come before the key. With a key of 300 bytes the
  // format field starts at 312, and inFormat - 1 = 311 is the key's last byte.
  const size_t inFormat = 8 + 4 + keyLength;
  ASSERT_LT(inFormat, inBinary);
  // Replaces the last four bytes with the CRC of everything before them, so an edited file passes
  // the checksum and the later checks have to catch the damage.
  auto withChecksum = [](std::string data) {
    data.resize(data.size() - 4);
    const uint32_t crc = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    data.append(reinterpret_cast<const char*>(&crc), 4);
    return data;
  };
  struct Case {
    const char* what;
    std::function<void()> damage;
    bool replaced;  // the next build loads again
  };
  const std::vector<Case> cases = {
      {"empty", [&] { writeAll(mine, ""); }, true},
      {"cut short", [&] { writeAll(mine, good.substr(0, good.size() / 2)); }, true},
      {"a format the driver does not know", [&] { std::string d = good; d[inFormat] ^= 0x40; writeAll(mine, withChecksum(d)); }, true},
      {"a byte of the header flipped", [&] { std::string d = good; d[inFormat] ^= 0x40; writeAll(mine, d); }, true},
      {"another driver's file for this program",
       [&] { std::string d = good; d[inFormat - 1] ^= 0x01; writeAll(mine, withChecksum(d)); }, true},
      {"a byte of the binary flipped", [&] { std::string d = good; d[inBinary] ^= 0x40; writeAll(mine, d); }, true},
      {"another program's file", [&] { fs::copy_file(others, mine, fs::copy_options::overwrite_existing); }, true},
      {"the driver's binary damaged under a right checksum",
       [&] { std::string d = good; d[inBinary] ^= 0x40; writeAll(mine, withChecksum(d)); }, true},
      {"larger than the bound", [&] { fs::resize_file(mine, uintmax_t{1} << 40); }, true},
      {"a folder in its place", [&] { fs::remove(mine); fs::create_directory(mine); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all also clears a directory left in the file's place, which writeAll could not open.
    fs::remove_all(mine);
    writeAll(mine, good);
    c.damage();
    EXPECT_EQ(drawWith(kFragment, &fromBinary), want);
    EXPECT_FALSE(fromBinary);
    EXPECT_EQ(drawWith(kFragment, &fromBinary), want);
    // The first build had to compile. This second one loads only if that compile could write its
    // binary over the damaged file.
    EXPECT_EQ(fromBinary, c.replaced);
    EXPECT_EQ(filesIn(folder).size(), 2u);  // replaced in place
  }
}

// A file of the cache's own naming and magic that no program's key matches.
fs::path ownFile(const fs::path& folder, size_t n, const std::string& suffix = "") {
  char name[32];
  std::snprintf(name, sizeof name, "%016zx.bin", n);
  const fs::path path = folder / (name + suffix);
  writeAll(path, std::string("VNTPRG1\n") + "not a program of this test");
  return path;
}

TEST_F(ProgramBinaryCacheTest, AFullFolderGivesUpTheProgramUsedLongestAgo) {
  fs::create_directories(folder);
  const auto now = fs::file_time_type::clock::now();
  std::vector<fs::path> others;
  for (size_t i = 0; i < ProgramBinaryCache::kMaxFiles; ++i) {
    others.push_back(ownFile(folder, i));
    fs::last_write_time(others.back(), now - std::chrono::hours(1000 - i));
  }
  bool fromBinary = true;
  const Color4B want = drawWith(kFragment, &fromBinary);
  EXPECT_FALSE(fromBinary);
  EXPECT_EQ(filesIn(folder).size(), ProgramBinaryCache::kMaxFiles);
  EXPECT_FALSE(fs::exists(others[0]));
  EXPECT_TRUE(fs::exists(others[1]));

  // Loading a program makes it the one used last, whatever its file's age.
  fs::path mine;
  for (const fs::path& p : filesIn(folder))
    if (std::find(others.begin(), others.end(), p) == others.end()) mine = p;
  ASSERT_FALSE(mine.empty());
  fs::last_write_time(mine, now - std::chrono::hours(5000));
  EXPECT_EQ(drawWith(kFragment, &fromBinary), want);
  EXPECT_TRUE(fromBinary);
  // A writer's leftover goes once stale; a fresh one may still be written.
  const fs::path stale = ownFile(folder, 1000, ".tmp1"), fresh = ownFile(folder, 1001, ".tmp2");
  fs::last_write_time(stale, now - std::chrono::minutes(2));
  drawWith(kOtherFragment, &fromBinary);
  EXPECT_FALSE(fromBinary);
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_FALSE(fs::exists(others[1]));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));
  drawWith(kOtherFragment, &fromBinary);
  EXPECT_TRUE(fromBinary);

  // A file where the folder should be: programs still build, nothing is kept.
  fs::remove_all(folder);
  writeAll(folder, "not a folder");
  ProgramBinaryCache::setFolder(folder.string());
  EXPECT_EQ(drawWith(kFragment, &fromBinary), want);
  EXPECT_EQ(drawWith(kFragment, &fromBinary), want);
  EXPECT_FALSE(fromBinary);
}

TEST_F(ProgramBinaryCacheTest, OnlyItsOwnFilesAreCountedOrRemoved) {
  // Files the cache did not write share its folder: none is counted, none
  // goes, however old, however full the folder.
  fs::create_directories(folder);
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1000);
  const fs::path victim = folder.parent_path() / (folder.filename().string() + "-victim");
  writeAll(victim, "the player's");
  std::vector<fs::path> foreign;
  for (size_t i = 0; i < ProgramBinaryCache::kMaxFiles; ++i) {
    foreign.push_back(folder / ("photo" + std::to_string(i) + ".bin"));
    writeAll(foreign.back(), "x");
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016x.bin", 7u);
  foreign.push_back(folder / name);  // the cache's name without its magic
  writeAll(foreign.back(), "not a program file");
  foreign.push_back(folder / "notes.tmp");
  writeAll(foreign.back(), "x");
  foreign.push_back(folder / (std::string(name) + ".tmp5"));  // a leftover's name without the magic
  writeAll(foreign.back(), "a draft");
  foreign.push_back(folder / "0000000000000001.bin");
  fs::create_symlink(victim, foreign.back());  // a link of the cache's name
  for (const fs::path& p : foreign) fs::last_write_time(p, old);
  bool fromBinary = true;
  const Color4B want = drawWith(kFragment, &fromBinary);
  EXPECT_EQ(drawWith(kFragment, &fromBinary), want);
  EXPECT_TRUE(fromBinary) << "the folder's foreign files take no program's place";
  for (const fs::path& p : foreign) EXPECT_TRUE(fs::exists(fs::symlink_status(p))) << p;
  EXPECT_EQ(readAll(victim), "the player's");

  // A link in the folder's place is not followed: nothing is kept there.
  const fs::path target = folder.string() + "-target";
  fs::create_directories(target);
  fs::remove_all(folder);
  fs::create_directory_symlink(target, folder);
  ProgramBinaryCache::setFolder(folder.string());
  EXPECT_EQ(drawWith(kOtherFragment, &fromBinary), drawWith(kOtherFragment, &fromBinary));
  EXPECT_FALSE(fromBinary);
  EXPECT_TRUE(filesIn(target).empty());
  fs::remove(folder);
  fs::remove_all(target);
  fs::remove(victim);
}

}  // namespace
