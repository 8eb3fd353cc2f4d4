/*
 * Walks the Lua heap of one state depth first from the registry and turns the objects it meets
 * into a table of texts. mark() takes the value on top of the walked state's stack and hands it to
 * the method for its type, which calls mark() again for what that object refers to. Addresses,
 * parents and descriptions collect in a second Lua state, so the bookkeeping does not show up in
 * the heap being walked. pushResult() must come after the walk, as it copies the collected records
 * back as text.
 */
#include "src/script/HeapSnapshot.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <lua.hpp>

namespace {

// The working tables, at these stack positions of the scratch state.
enum WorkTable { kTables = 1, kFunctions = 2, kSources = 3, kThreads = 4, kUserdata = 5, kVisited = 6 };

// L is the state being walked, dL the scratch state. The table of each object kind maps an address
// to a table of parent address -> description, kSources maps an address to its heading, and
// kVisited holds the addresses already seen. Addresses are stored as light userdata, so a record
// keeps no object alive. Each mark method must remove exactly the value it was given from L's
// stack; the loops below depend on it.
class Snapshot {
 public:
  explicit Snapshot(lua_State* L) : L(L), dL(luaL_newstate()) {
    if (!dL) return;
    // Created in enum order on an empty stack, so each table lands at the index its constant
    // names. Later code on dL must leave these six slots in place.
    for (int i = kTables; i <= kVisited; ++i) lua_newtable(dL);
  }
  ~Snapshot() {
    if (dL) lua_close(dL);
  }
  // A copy would close the same scratch state twice.
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

  bool ready() const { return dL != nullptr; }

  // Marks the value on top of L's stack and pops it.
  void mark(const void* parent, const std::string& description) {
    // Deeper than the stack allows: the value is not followed from here.
    if (!lua_checkstack(L, 20)) {
      lua_pop(L, 1);
      return;
    }
    switch (lua_type(L, -1)) {
      case LUA_TTABLE: markTable(parent, description); break;
      case LUA_TFUNCTION: markFunction(parent, description); break;
      // Full userdata only: light userdata has a type code of its own and is dropped by the
      // default case, like numbers and strings.
      case LUA_TUSERDATA: markUserdata(parent, description); break;
      case LUA_TTHREAD: markThread(parent, description); break;
      default: lua_pop(L, 1); break;
    }
  }

  void pushResult() {
    // The counts only presize the result's hash part.
    lua_createtable(L, 0, count(kTables) + count(kFunctions) + count(kUserdata) + count(kThreads));
    fill(kTables, "table\n");
    fill(kUserdata, "userdata\n");
    fill(kFunctions, nullptr);
    fill(kThreads, nullptr);
  }

 private:
  void pushDescription(const std::string& description) {
    lua_pushlstring(dL, description.data(), description.size());
  }

  // Records parent -> description for the object. False when it was seen
  // before: then only its existing record (if any) gains the line.
  bool firstVisit(WorkTable kind, const void* object, const void* parent, const std::string& description) {
    lua_pushlightuserdata(dL, const_cast<void*>(object));
    lua_rawget(dL, kVisited);
    bool visited = !lua_isnil(dL, -1);
    lua_pop(dL, 1);
    // An object reached again is not walked again. The parent is the key of the record, so a
    // second reference from the same parent replaces the first line: if t.a and t.b hold one
    // table, a single line remains for t.
    if (visited) {
      lua_pushlightuserdata(dL, const_cast<void*>(object));
      lua_rawget(dL, kind);
      if (lua_istable(dL, -1)) {
        lua_pushlightuserdata(dL, const_cast<void*>(parent));
        pushDescription(description);
        lua_rawset(dL, -3);
      }
      lua_pop(dL, 1);
      return false;
    }
    // The address is marked before the caller walks the object's contents; otherwise a cycle such
    // as _G._G would recurse without end.
    lua_pushlightuserdata(dL, const_cast<void*>(object));
    lua_pushboolean(dL, 1);
    lua_rawset(dL, kVisited);
    lua_pushlightuserdata(dL, const_cast<void*>(object));
    lua_newtable(dL);
    lua_pushlightuserdata(dL, const_cast<void*>(parent));
    pushDescription(description);
    lua_rawset(dL, -3);
    lua_rawset(dL, kind);
    return true;
  }

  void setSource(const void* object, const std::string& text) {
    lua_pushlightuserdata(dL, const_cast<void*>(object));
    lua_pushlstring(dL, text.data(), text.size());
    lua_rawset(dL, kSources);
  }

  // Read without conversion: lua_tostring on a number key would change the
  // key under lua_next.
  std::string keyDescription(int index) {
    char buffer[128];
    int type = lua_type(L, index);
    switch (type) {
      case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
      }
      case LUA_TNUMBER:
        std::snprintf(buffer, sizeof buffer, "[%lg]", static_cast<double>(lua_tonumber(L, index)));
        break;
      case LUA_TBOOLEAN:
        std::snprintf(buffer, sizeof buffer, "[%s]", lua_toboolean(L, index) ? "true" : "false");
        break;
      default:
        std::snprintf(buffer, sizeof buffer, "[%s:%p]", lua_typename(L, type), lua_topointer(L, index));
        break;
    }
    return buffer;
  }

  void markTable(const void* parent, const std::string& description) {
    const void* self = lua_topointer(L, -1);
    if (!firstVisit(kTables, self, parent, description)) {
      lua_pop(L, 1);
      return;
    }
    // A weak reference does not keep its target alive, so the weak side is not followed: mode "k"
    // still follows the values, "kv" follows neither keys nor values.
    bool weakKeys = false, weakValues = false;
    if (lua_getmetatable(L, -1)) {
      lua_pushliteral(L, "__mode");
      lua_rawget(L, -2);
      if (lua_type(L, -1) == LUA_TSTRING) {
        const char* mode = lua_tostring(L, -1);
        weakKeys = std::strchr(mode, 'k') != nullptr;
        weakValues = std::strchr(mode, 'v') != nullptr;
      }
      // Pops only the __mode value, which leaves the metatable on top for mark() to consume.
      lua_pop(L, 1);
      mark(self, "[metatable]");
    }
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      // mark() pops what it is given, so it gets copies; the original key has to survive for the
      // next lua_next.
      if (!weakValues) {
        std::string key = keyDescription(-2);
        lua_pushvalue(L, -1);
        mark(self, key);
      }
      if (!weakKeys) {
        lua_pushvalue(L, -2);
        mark(self, "[key]");
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }

  void markUserdata(const void* parent, const std::string& description) {
    const void* self = lua_topointer(L, -1);
    if (!firstVisit(kUserdata, self, parent, description)) {
      lua_pop(L, 1);
      return;
    }
    if (lua_getmetatable(L, -1)) mark(self, "[metatable]");
    lua_getfenv(L, -1);
    if (lua_isnil(L, -1))
      lua_pop(L, 1);
    else
      mark(self, "[uservalue]");
    lua_pop(L, 1);
  }

  void markFunction(const void* parent, const std::string& description) {
    const void* self = lua_topointer(L, -1);
    if (!firstVisit(kFunctions, self, parent, description)) {
      lua_pop(L, 1);
      return;
    }
    lua_getfenv(L, -1);
    if (lua_istable(L, -1))
      mark(self, "[environment]");
    else
      lua_pop(L, 1);
    int upvalues = 0;
    // Each call pushes one upvalue and mark() pops it, so the function is back at -1 for the next
    // round. Null means that the index is past the last upvalue. C functions have upvalues with
    // empty names, hence the substitute.
    while (const char* name = lua_getupvalue(L, -1, upvalues + 1)) {
      ++upvalues;
      mark(self, *name ? name : "[upvalue]");
    }
    if (lua_iscfunction(L, -1)) {
      // A C function without upvalues holds nothing of the heap: no entry.
      if (upvalues == 0) {
        // The address stays in kVisited, so later references find no record here and add none.
        lua_pushlightuserdata(dL, const_cast<void*>(self));
        lua_pushnil(dL);
        lua_rawset(dL, kFunctions);
      }
      lua_pop(L, 1);
      return;
    }
    lua_Debug ar;
    lua_getinfo(L, ">S", &ar);  // pops the function
    // short_src takes at most LUA_IDSIZE bytes; the rest is room for the colon and the line
    // number.
    char source[LUA_IDSIZE + 32];
    std::snprintf(source, sizeof source, "%s:%d", ar.short_src, ar.linedefined);
    setSource(self, source);
  }

  void markThread(const void* parent, const std::string& description) {
    const void* self = lua_topointer(L, -1);
    if (!firstVisit(kThreads, self, parent, description)) {
      lua_pop(L, 1);
      return;
    }
    lua_State* thread = lua_tothread(L, -1);
    std::string stack;
    lua_Debug ar;
    // Level 0 of the running thread is this snapshot itself.
    for (int level = thread == L ? 1 : 0; lua_getstack(thread, level, &ar); ++level) {
      lua_getinfo(thread, "Sl", &ar);
      stack += ar.short_src;
      if (ar.currentline >= 0) {
        char line[32];
        std::snprintf(line, sizeof line, ":%d ", ar.currentline);
        stack += line;
      }
      for (int local = 1;; ++local) {
        // lua_getlocal pushes onto the inspected thread's own stack, so the free slot is needed
        // there. lua_xmove then brings the value to L, where mark() expects it.
        if (thread != L && !lua_checkstack(thread, 1)) break;
        const char* name = lua_getlocal(thread, &ar, local);
        if (!name) break;
        char text[128];
        std::snprintf(text, sizeof text, "%s : %s:%d", name, ar.short_src, ar.currentline);
        if (thread != L) lua_xmove(thread, L, 1);
        mark(self, text);
      }
    }
    setSource(self, stack);
    lua_pop(L, 1);
  }

  int count(WorkTable kind) {
    int n = 0;
    lua_pushnil(dL);
    while (lua_next(dL, kind)) {
      ++n;
      lua_pop(dL, 1);
    }
    return n;
  }

  // Adds one text per record of `kind` to the result on top of L. Without a
  // header the object's source text (or "cfunction") heads it.
  void fill(WorkTable kind, const char* header) {
    lua_pushnil(dL);
    while (lua_next(dL, kind)) {
      void* object = lua_touserdata(dL, -2);
      std::string text;
      if (header) {
        text = header;
      } else {
        // Looks up a copy of the key, because the outer lua_next still needs the original.
        lua_pushvalue(dL, -2);
        lua_rawget(dL, kSources);
        if (lua_type(dL, -1) == LUA_TSTRING) {
          size_t length = 0;
          const char* source = lua_tolstring(dL, -1, &length);
          text.assign(source, length);
          text += '\n';
        } else {
          text = "cfunction\n";
        }
        lua_pop(dL, 1);
      }
      lua_pushnil(dL);
      while (lua_next(dL, -2)) {
        char address[64];
        // A table stored in _G under cfg gets the address of _G followed by " : cfg".
        std::snprintf(address, sizeof address, "%p : ", lua_touserdata(dL, -2));
        size_t length = 0;
        const char* description = lua_tolstring(dL, -1, &length);
        text += address;
        text.append(description, length);
        text += '\n';
        lua_pop(dL, 1);
      }
      lua_pop(dL, 1);
      lua_pushlightuserdata(L, object);
      lua_pushlstring(L, text.data(), text.size());
      lua_rawset(L, -3);
    }
  }

  lua_State* L;
  lua_State* dL;
};

}  // namespace

void PushHeapSnapshot(lua_State* L) {
  Snapshot snapshot(L);
  if (!snapshot.ready()) {
    // Without a scratch state the caller still finds one table on the stack, an empty one.
    lua_newtable(L);
    return;
  }
  // The root of the walk; its parent is recorded as the null address.
  lua_pushvalue(L, LUA_REGISTRYINDEX);
  snapshot.mark(nullptr, "[registry]");
  snapshot.pushResult();
}
