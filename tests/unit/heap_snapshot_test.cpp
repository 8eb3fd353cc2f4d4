// The heap snapshot on a plain script state: entries, reference lines and
// the descriptions of every kind of reference.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <lua.hpp>

#include "src/script/HeapSnapshot.h"

namespace {

// Both snapshot keys and lua_topointer results pass through here, so they compare as strings.
// Parents inside the snapshot text must be printed in the same %p form, null included.
std::string address(const void* p) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%p", p);
  return buffer;
}

// One entry: its first line and its reference lines (parent -> description).
struct Entry {
  std::string head;
  // A multimap keeps repeated lines from one parent, which is what lets OneLinePerParent notice a
  // second one.
  std::multimap<std::string, std::string> refs;
};

class HeapSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    // Objects held only weakly must survive until the test looks at them.
    lua_gc(L, LUA_GCSTOP, 0);
  }
  void TearDown() override { lua_close(L); }

  // The "=" in the chunk name makes Lua report places as plain "test:2". The call runs only if
  // loading succeeded, and either failure leaves its message on the stack for the output. A failed
  // ASSERT leaves only this function, not the test.
  void run(const char* code) { ASSERT_EQ(luaL_loadbuffer(L, code, strlen(code), "=test") || lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1); }

  // The address of the value of a Lua expression.
  std::string addressOf(const std::string& expression) {
    // The expression must give exactly one value, as only one is popped. Tests can ask for
    // addresses after the snapshot because Lua does not move objects and the collector is stopped.
    std::string code = "return " + expression;
    EXPECT_EQ(luaL_dostring(L, code.c_str()), 0);
    std::string a = address(lua_topointer(L, -1));
    lua_pop(L, 1);
    return a;
  }

  // Turns the pushed table into a map from object address to parsed entry and leaves the Lua stack
  // as it was. The text of each entry is its head line followed by one line per reference.
  std::map<std::string, Entry> snapshot() {
    int top = lua_gettop(L);
    PushHeapSnapshot(L);
    EXPECT_EQ(lua_gettop(L), top + 1);
    EXPECT_TRUE(lua_istable(L, -1));
    std::map<std::string, Entry> entries;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      EXPECT_EQ(lua_type(L, -2), LUA_TLIGHTUSERDATA);
      std::istringstream text(lua_tostring(L, -1));
      Entry entry;
      std::getline(text, entry.head);
      for (std::string line; std::getline(text, line);) {
        // The first separator ends the parent address; later ones belong to the description. "0x10
        // : held : test:3" splits into parent "0x10" and description "held : test:3".
        auto sep = line.find(" : ");
        EXPECT_NE(sep, std::string::npos) << line;
        entry.refs.emplace(line.substr(0, sep), line.substr(sep + 3));
      }
      entries[address(lua_touserdata(L, -2))] = entry;
      // Removes the value but keeps the key, which lua_next needs to find the following pair.
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return entries;
  }

  lua_State* L = nullptr;
};

TEST_F(HeapSnapshotTest, SharedTableHasOneEntryWithTwoReferenceLines) {
  run("local shared = {} one = {x = shared} two = {y = shared}");
  auto entries = snapshot();
  const std::string shared = addressOf("one.x");
  // Counted before any use of operator[], which would add an empty entry for a missing address.
  ASSERT_EQ(entries.count(shared), 1u);
  EXPECT_EQ(entries[shared].head, "table");
  EXPECT_EQ(entries[shared].refs,
            (std::multimap<std::string, std::string>{{addressOf("one"), "x"}, {addressOf("two"), "y"}}));
}

TEST_F(HeapSnapshotTest, OneLinePerParent) {
  run("local shared = {} holder = {a = shared, b = shared}");
  auto entries = snapshot();
  auto& refs = entries[addressOf("holder.a")].refs;
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs.begin()->first, addressOf("holder"));
  // Lua does not define the order in which a table is walked, so either key may be the one
  // reported.
  EXPECT_TRUE(refs.begin()->second == "a" || refs.begin()->second == "b") << refs.begin()->second;
}

TEST_F(HeapSnapshotTest, RegistryIsTheRoot) {
  auto entries = snapshot();
  // The registry is reached through a pseudo-index, so it is pushed as an ordinary value to take
  // its address.
  lua_pushvalue(L, LUA_REGISTRYINDEX);
  std::string registry = address(lua_topointer(L, -1));
  lua_pop(L, 1);
  ASSERT_EQ(entries.count(registry), 1u);
  EXPECT_EQ(entries[registry].head, "table");
  // As the root it has no parent object; its single line carries the null address.
  EXPECT_EQ(entries[registry].refs, (std::multimap<std::string, std::string>{{address(nullptr), "[registry]"}}));
}

TEST_F(HeapSnapshotTest, KeyDescriptions) {
  run("keyed = {[3] = {}, [1.5] = {}, [true] = {}, name = {}}"
      "objectKey = {} keyed[objectKey] = {}");
  auto entries = snapshot();
  const std::string keyed = addressOf("keyed");
  struct KeyCase {
    std::string expression, description;
  };
  const std::vector<KeyCase> cases = {
      {"keyed[3]", "[3]"},
      {"keyed[1.5]", "[1.5]"},
      {"keyed[true]", "[true]"},
      {"keyed.name", "name"},
      {"keyed[objectKey]", "[table:" + addressOf("objectKey") + "]"},
      {"objectKey", "[key]"},
  };
  for (const KeyCase& c : cases) {
    auto& refs = entries[addressOf(c.expression)].refs;
    // Looked up by parent because an object can have several: objectKey is both a key of keyed and
    // a global variable.
    auto found = refs.find(keyed);
    ASSERT_NE(found, refs.end()) << c.expression;
    EXPECT_EQ(found->second, c.description) << c.expression;
  }
}

TEST_F(HeapSnapshotTest, WeakKeysAndValuesAreNotFollowed) {
  run("weakKeys = setmetatable({}, {__mode = 'k'}) weakKeys[{}] = {}"
      "weakValues = setmetatable({}, {__mode = 'v'}) weakValues[{}] = {}");
  auto entries = snapshot();
  // Which objects the weak tables hold, found without a strong reference.
  std::set<std::string> onlyWeak, strongKeys;
  for (const char* name : {"weakKeys", "weakValues"}) {
    lua_getglobal(L, name);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      // This walk puts the weakly held objects on the stack only after the snapshot was taken, so
      // it cannot make them appear in it.
      std::string key = address(lua_topointer(L, -2)), value = address(lua_topointer(L, -1));
      if (std::string(name) == "weakKeys") {
        onlyWeak.insert(key);
        strongKeys.insert(value);  // values of a weak-keyed table are followed
      } else {
        onlyWeak.insert(value);
        strongKeys.insert(key);
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  // One key from weakKeys and one value from weakValues.
  ASSERT_EQ(onlyWeak.size(), 2u);
  for (const std::string& a : onlyWeak) EXPECT_EQ(entries.count(a), 0u) << a;
  for (const std::string& a : strongKeys) EXPECT_EQ(entries.count(a), 1u) << a;
  EXPECT_EQ(entries[addressOf("getmetatable(weakKeys)")].refs.begin()->second, "[metatable]");
}

TEST_F(HeapSnapshotTest, FunctionsSourceUpvaluesAndEnvironment) {
  run("local captured = {}\n"
      "function f()\n"
      "  return captured\n"
      "end\n");
  auto entries = snapshot();
  // References into a std::map stay valid when later operator[] calls insert entries.
  const Entry& f = entries[addressOf("f")];
  // The function starts on the second line of the chunk, after the local.
  EXPECT_EQ(f.head, "test:2");
  EXPECT_EQ(f.refs, (std::multimap<std::string, std::string>{{addressOf("_G"), "f"}}));
  // getupvalue returns the name and then the value; select(2, ...) keeps the value, the captured
  // table.
  EXPECT_EQ(entries[addressOf("select(2, debug.getupvalue(f, 1))")].refs.begin()->second,
            "captured");
  auto& globalsRefs = entries[addressOf("_G")].refs;
  bool environment = false;
  // The globals table can have several parents, so its lines are searched for the one that comes
  // from f.
  for (auto& ref : globalsRefs) environment |= ref.first == addressOf("f") && ref.second == "[environment]";
  EXPECT_TRUE(environment) << "the function's environment table refers back";
}

TEST_F(HeapSnapshotTest, CFunctionsOnlyWithUpvalues) {
  lua_pushnumber(L, 1);
  lua_newtable(L);
  // Takes both values off the stack as upvalues: 1 is the number, 2 the table. C upvalues have no
  // names, hence "[upvalue]" below.
  lua_pushcclosure(L, [](lua_State*) { return 0; }, 2);
  lua_setglobal(L, "closure");
  lua_pushcfunction(L, [](lua_State*) { return 0; });
  lua_setglobal(L, "bare");
  auto entries = snapshot();
  const Entry& closure = entries[addressOf("closure")];
  EXPECT_EQ(closure.head, "cfunction");
  EXPECT_EQ(entries[addressOf("select(2, debug.getupvalue(closure, 2))")].refs.begin()->second, "[upvalue]");
  EXPECT_EQ(entries.count(addressOf("bare")), 0u) << "no upvalues: no entry";
}

TEST_F(HeapSnapshotTest, UserdataMetatableAndEnvironment) {
  lua_newuserdata(L, 8);
  lua_newtable(L);
  // Pops the new table and leaves the userdata on top for lua_setglobal.
  lua_setmetatable(L, -2);
  lua_setglobal(L, "box");
  auto entries = snapshot();
  const std::string box = addressOf("box");
  EXPECT_EQ(entries[box].head, "userdata");
  EXPECT_EQ(entries[addressOf("getmetatable(box)")].refs.find(box)->second, "[metatable]");
  // A userdata made from C takes the globals as its environment.
  EXPECT_EQ(entries[addressOf("debug.getfenv(box)")].refs.find(box)->second, "[uservalue]");
}

TEST_F(HeapSnapshotTest, ThreadStackAndLocals) {
  // The coroutine stops at its yield, so its frame and the local stay alive on the thread's own
  // stack.
  run("co = coroutine.create(function()\n"
      "  local held = {}\n"
      "  coroutine.yield()\n"
      "  return held\n"
      "end)\n"
      "coroutine.resume(co)\n");
  auto entries = snapshot();
  const std::string co = addressOf("co");
  const Entry& thread = entries[co];
  EXPECT_NE(thread.head.find("test:3 "), std::string::npos) << thread.head;
  // The local is reached only through the thread.
  bool held = false;
  // No global expression reaches the local, so every entry is searched for a line whose parent is
  // the thread.
  for (auto& [parent, text] : entries) {
    auto ref = text.refs.find(co);
    if (ref != text.refs.end() && ref->second == "held : test:3") held = true;
  }
  EXPECT_TRUE(held);
}

TEST_F(HeapSnapshotTest, RepeatedSnapshotsHaveTheSameKeys) {
  run("t = {x = {}, y = function() end} co = coroutine.create(print)");
  // The second run must not list anything the first left behind. With the collector stopped, the
  // first result still exists in memory but is no longer reachable.
  auto first = snapshot(), second = snapshot();
  std::set<std::string> a, b;
  for (auto& e : first) a.insert(e.first);
  for (auto& e : second) b.insert(e.first);
  EXPECT_EQ(a, b);
}

TEST_F(HeapSnapshotTest, DeepNestingEndsWithoutFault) {
  // Builds a chain 100,000 tables deep, where a walk that recursed natively for each level could
  // exhaust the C stack.
  run("local head = {} deep = head for i = 1, 100000 do head.next = {} head = head.next end");
  auto entries = snapshot();
  // A low bound, which also holds if the walk stops at some depth.
  EXPECT_GT(entries.size(), 100u);
}

}  // namespace
