// The random table and the auto-lock countdown behind the common script
// functions; the countdown calls the host's methods in a real Java VM.
#include <gtest/gtest.h>
#include <jni.h>

#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/io/LocalStorage.h"
#include "engine/jni/JniHelper.h"
#include "engine/scene/Director.h"
#include "engine/script/LuaEngine.h"
#include "src/script/LuaFun.h"
#include "src/script/PowerManager.h"
#include "src/script/RandomTable.h"
#include "src/ui/Script_UIBind.h"
#include "tests/unit/TestJavaVm.h"
#include "tests/unit/TestSupport.h"

// The Java VM lives until the process ends; its own allocations are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\n"; }

namespace {

// Writes each value low byte first, whatever the byte order of the machine. The cast to unsigned
// keeps the shifts well defined for negative values: -1 becomes four 0xFF bytes.
std::string tableBytes(const std::vector<int32_t>& values) {
  std::string bytes;
  for (int32_t v : values) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((u >> shift) & 0xFF);
  }
  return bytes;
}

bool load(CRandomTable& table, const std::string& bytes) {
  return table.LoadFromBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::vector<int32_t> draw(CRandomTable& table, int n) {
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(table.Random());
  return out;
}

// The first draw is entry (seed + 1) modulo the count, moved into range when negative. With three
// entries, seed 5 gives 6 mod 3 = 0 and so 7, and later draws go on from there and wrap.
TEST(RandomTableTest, SequenceStartsAfterTheSeed) {
  struct SeedCase {
    int32_t seed;
    std::vector<int32_t> values;
  };
  const std::vector<SeedCase> cases = {
      {0, {-1, 42, 7, -1}},        // a fresh table starts at entry 1
      {2, {7, -1, 42}},
      {-2, {42, 7, -1}},           // -1 wraps around to the last entry
      {-1, {7, -1}},
      {5, {7, -1}},                // beyond the end: modulo the count
      {-7, {7, -1}},
      {INT32_MAX, {42, 7}},        // INT32_MAX + 1 must not overflow: 2^31 mod 3 = 2
      {INT32_MIN, {42, 7}},        // (1 - 2^31) mod 3 = -1, wrapped to 2
  };
  for (const SeedCase& c : cases) {
    CRandomTable table;
    ASSERT_TRUE(load(table, tableBytes({7, -1, 42})));
    table.SetRandomSeed(c.seed);
    EXPECT_EQ(draw(table, static_cast<int>(c.values.size())), c.values) << "seed " << c.seed;
    EXPECT_EQ(table.GetLastValue(), c.values.back());
  }
}

TEST(RandomTableTest, LittleEndianEntries) {
  CRandomTable table;
  // The length is passed because the bytes contain zeros, at which a plain C string would end.
  ASSERT_TRUE(load(table, std::string("\x01\x02\x03\x04\xFF\xFF\xFF\x7F\x00\x00\x00\x80", 12)));
  // Seed -1 makes entry 0 the first draw, so the entries come out in file order.
  table.SetRandomSeed(-1);
  EXPECT_EQ(draw(table, 3), (std::vector<int32_t>{0x04030201, INT32_MAX, INT32_MIN}));
}

// A size that is not a multiple of four is refused as a whole. The draw without a table does not
// move the position either: after loading, the first value is still entry 1.
TEST(RandomTableTest, RejectedFilesKeepTheTableAndPosition) {
  CRandomTable table;
  EXPECT_EQ(table.Random(), 0) << "no table yet";
  EXPECT_EQ(table.GetLastValue(), 0);
  ASSERT_TRUE(load(table, tableBytes({7, -1, 42})));
  EXPECT_EQ(table.Random(), -1);
  for (size_t size : {1u, 2u, 3u, 13u})
    EXPECT_FALSE(load(table, std::string(size, '\x05'))) << size << " bytes";
  EXPECT_EQ(table.GetCount(), 3);
  EXPECT_EQ(table.Random(), 42) << "position kept";
}

TEST(RandomTableTest, ReloadKeepsPositionAndLastValue) {
  CRandomTable table;
  ASSERT_TRUE(load(table, tableBytes({7, -1, 42})));
  table.SetRandomSeed(1);
  EXPECT_EQ(table.Random(), 42);
  // Only the entries are replaced. A position reset by the load would give 20 here, as for a fresh
  // table.
  ASSERT_TRUE(load(table, tableBytes({10, 20, 30, 40})));
  EXPECT_EQ(table.GetLastValue(), 42);
  EXPECT_EQ(table.Random(), 40) << "index 2 was the last one: entry 3 follows";
  // Zero bytes are a valid size, so this load succeeds and replaces the table. Drawing from it
  // returns 0 and leaves the last value alone.
  ASSERT_TRUE(load(table, ""));
  EXPECT_EQ(table.Random(), 0) << "an empty file is a table of no entries";
  EXPECT_EQ(table.GetLastValue(), 40);
}

class RandomTableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = folder.dir();
    // FileUtils is shared by the whole process, so the old search paths are kept and put back in
    // TearDown.
    saved = engine::FileUtils::getInstance()->getSearchPaths();
    engine::FileUtils::getInstance()->setSearchPaths({root + "cache/", root + "package/"});
    std::filesystem::create_directories(folder / "cache/data");
    std::filesystem::create_directories(folder / "package/data");
  }
  void TearDown() override { engine::FileUtils::getInstance()->setSearchPaths(saved); }
  test_support::TempFolder folder{"vantor-random"};
  void write(const std::string& name, const std::string& bytes) {
    FILE* f = std::fopen((root + name).c_str(), "wb");
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string root;
  std::vector<std::string> saved;
};

TEST_F(RandomTableFileTest, ResolvedThroughTheSearchPaths) {
  write("package/data/r.bin", tableBytes({1, 2}));
  write("cache/data/r.bin", tableBytes({5, 6, 7}));
  CRandomTable table;
  EXPECT_TRUE(table.LoadFromeFile("data/r.bin"));
  EXPECT_EQ(table.GetCount(), 3) << "the cache comes first";
  // A fresh table starts at entry 1, so 5, the first entry, comes last after the wrap.
  EXPECT_EQ(draw(table, 3), (std::vector<int32_t>{6, 7, 5}));
  EXPECT_FALSE(table.LoadFromeFile("data/missing.bin"));
  EXPECT_FALSE(table.LoadFromeFile(nullptr));
  EXPECT_FALSE(table.LoadFromeFile(""));
  EXPECT_EQ(table.GetCount(), 3);
}

// The countdown runs on the director's scheduler, ticked here frame by frame.
class PowerManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Started once and kept in a static, because a process cannot hold a second Java VM.
    if (!s_vm) s_vm = startTestJavaVm(VANTOR_TEST_CLASSPATH);
  }
  void SetUp() override {
    ASSERT_NE(s_vm, nullptr) << "the Java VM did not start";
    engine::JniHelper::setJavaVM(s_vm);
    // Empties the host's record, so calls left by an earlier test are not counted in this one.
    takeCalls();
  }
  void TearDown() override {
    // The instance goes first, while the Java VM is still set, so nothing scheduled by this test
    // is left for the next one.
    cPowerManager::destroyInstance();
    engine::JniHelper::setJavaVM(nullptr);
  }
  static void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) engine::Director::getInstance()->getScheduler()->update(dt);
  }
  // What the host was asked since the last look.
  static std::string takeCalls() {
    engine::JniMethodInfo info;
    if (!engine::JniHelper::getStaticMethodInfo(info, "com/vantor/Vantor", "takeCalls", "()Ljava/lang/String;"))
      return "<no host>";
    auto text = static_cast<jstring>(info.env->CallStaticObjectMethod(info.classID, info.methodID));
    std::string calls = engine::JniHelper::jstring2string(text);
    // This thread does not return to Java between calls, so local references would pile up if they
    // were not released by hand.
    info.env->DeleteLocalRef(text);
    engine::JniHelper::deleteLocalRefs(info);
    return calls;
  }
  static JavaVM* s_vm;
};

JavaVM* PowerManagerTest::s_vm = nullptr;

TEST_F(PowerManagerTest, CountdownInFrameTimeThenScreenMayLock) {
  cPowerManager* power = cPowerManager::getInstance();
  power->EnableAutoLockScreenDelayed(1.0f);
  EXPECT_EQ(takeCalls(), "") << "nothing before the countdown ends";
  // 0.25 is exact in binary, so four frames add up to exactly 1.0 and the countdown ends on the
  // fourth, with no rounding to allow for.
  frames(3, 0.25f);
  EXPECT_FLOAT_EQ(power->GetDelay(), 0.25f);
  EXPECT_EQ(takeCalls(), "");
  frames(1, 0.25f);
  EXPECT_EQ(takeCalls(), "enable;");
  frames(10, 0.25f);
  EXPECT_EQ(takeCalls(), "") << "unscheduled after it fired";
  EXPECT_FLOAT_EQ(power->GetDelay(), 0.0f);
}

TEST_F(PowerManagerTest, CallingAgainRestartsTheCountdown) {
  cPowerManager* power = cPowerManager::getInstance();
  power->EnableAutoLockScreenDelayed(1.0f);
  frames(3, 0.25f);
  power->EnableAutoLockScreenDelayed(1.0f);
  // Six frames have now passed since the first call. Had its countdown survived, it would have
  // fired on the fourth.
  frames(3, 0.25f);
  EXPECT_EQ(takeCalls(), "");
  frames(1, 0.25f);
  EXPECT_EQ(takeCalls(), "enable;") << "once, not once per call";
}

TEST_F(PowerManagerTest, DisableKeepsTheScreenOnAndCancels) {
  cPowerManager* power = cPowerManager::getInstance();
  power->EnableAutoLockScreenDelayed(1.0f);
  frames(2, 0.25f);
  power->DisableAutoLockScreen();
  EXPECT_EQ(takeCalls(), "disable;");
  // Far more than the half second that was left, so a countdown still running would show up.
  frames(10, 0.25f);
  EXPECT_EQ(takeCalls(), "") << "the countdown was cancelled";
}

TEST_F(PowerManagerTest, WithoutHostNothingIsCalledAndNothingBreaks) {
  engine::JniHelper::setJavaVM(nullptr);
  cPowerManager* power = cPowerManager::getInstance();
  power->EnableAutoLockScreenDelayed(0.5f);
  // The countdown ends after two frames with no Java VM to call; it still has to run down to zero
  // without failing.
  frames(4, 0.25f);
  power->DisableAutoLockScreen();
  EXPECT_FLOAT_EQ(power->GetDelay(), 0.0f);
  // The VM has to be back before the host's record can be read.
  engine::JniHelper::setJavaVM(s_vm);
  EXPECT_EQ(takeCalls(), "");
}

TEST_F(PowerManagerTest, DestroyUnschedules) {
  cPowerManager::getInstance()->EnableAutoLockScreenDelayed(0.5f);
  cPowerManager::destroyInstance();
  frames(4, 0.25f);  // would call into a deleted object if still scheduled
  EXPECT_EQ(takeCalls(), "");
}

// What a script sees of a write: nothing when it was stored, false and the
// reason when it was not.
TEST(LocalStorageScriptTest, AFailedWriteGivesFalseAndTheReason) {
  test_support::TempFolder folder("vantor-store");
  engine::LuaEngine::getInstance()->reload();
  engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
  lua_State* L = stack->getLuaState();
  CLuaFun::s_luaState = L;
  Script_UIBind::Create();
  // Booleans and nil are tested first because lua_tostring returns null for them, and a
  // std::string must not be built from null. The stack is cleared only after the text is copied,
  // since Lua owns the characters.
  auto global = [L](const char* name) {
    lua_getglobal(L, name);
    std::string text = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                       : lua_isnil(L, -1)   ? "nil"
                                            : lua_tostring(L, -1);
    lua_settop(L, 0);
    return text;
  };

  engine::localStorageInit((folder.path() / "GameCfg").string());
  // select('#', ...) counts the returned values, which tells returning nothing from returning nil.
  ASSERT_EQ(stack->executeString("stored = select('#', localStorageSetItem('k', 'v'))"), 0);
  EXPECT_EQ(global("stored"), "0");
  // Closing the store is what makes the next write fail.
  engine::localStorageFree();
  ASSERT_EQ(stack->executeString("ok, why = localStorageSetItem('k', 'v')"), 0);
  EXPECT_EQ(global("ok"), "false");
  EXPECT_EQ(global("why"), "the store is not open");
  // Cleared because the pointer is static and would otherwise be seen by later tests.
  CLuaFun::s_luaState = nullptr;
}

}  // namespace
