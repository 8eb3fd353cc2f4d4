/*
 * Backs the script argument helpers with a process-wide record of the plain values that scripts
 * own, and does the table and class registration. pushValue enters a value through adoptValue,
 * argument checks look it up by address and type, and collectValue removes and frees it. Script
 * states thus share one record, keyed by address.
 */
#include "engine/script/ScriptArgs.h"

#include <atomic>
#include <typeindex>
#include <unordered_map>

#include "engine/script/LuaStack.h"

namespace script_args {

namespace {

struct OwnedValue {
  std::type_index type;
  void (*destroy)(void*);
};

// Values live on the main thread only, like the script states that own them.
// Never destroyed: a state still open at exit frees its values after static
// destruction, and they stay known (reachable) until then.
std::unordered_map<const void*, OwnedValue>& ownedValues() {
  static auto* values = new std::unordered_map<const void*, OwnedValue>();
  return *values;
}

std::atomic<unsigned> s_stackFaults{0};

}  // namespace

namespace detail {

void adoptValue(void* value, const std::type_info& type, void (*destroy)(void*)) {
  // If the address is already recorded, the new type and destroy function replace the old ones.
  ownedValues().insert_or_assign(value, OwnedValue{std::type_index(type), destroy});
}

bool ownsValue(const void* value, const std::type_info& type) {
  auto it = ownedValues().find(value);
  return it != ownedValues().end() && it->second.type == std::type_index(type);
}

bool ownsAnyValue(const void* value) { return ownedValues().count(value) != 0; }

}  // namespace detail

int collectValue(lua_State* L) {
  if (lua_type(L, 1) != LUA_TUSERDATA) return 0;
  auto it = ownedValues().find(address(L, 1));
  if (it == ownedValues().end()) return 0;
  // Pointer and destroy function are copied out first, because erase invalidates the iterator. The
  // entry goes before the value is freed, so a second call finds nothing and returns.
  void* value = const_cast<void*>(it->first);
  void (*destroy)(void*) = it->second.destroy;
  ownedValues().erase(it);
  destroy(value);
  return 0;
}

int takeOwnership(lua_State* L) {
  const bool owned =
      lua_type(L, 1) == LUA_TUSERDATA && detail::ownsAnyValue(address(L, 1)) && tolua_register_gc(L, 1) != 0;
  lua_pushboolean(L, owned);
  return 1;
}

int functionRef(lua_State* L, int index) {
  engine::LuaStack* stack = engine::LuaStack::fromState(L);
  // Passes L rather than the stack's own state, because the index refers to the caller's stack,
  // which may be a coroutine's.
  return stack ? stack->refFunction(L, index) : 0;
}

void StackGuard::verify(int change) {
  const int top = lua_gettop(m_state);
  // A function entered with two arguments has base 2; if it promises one result, the top must be
  // 3. A top of 2 is logged as 0 values left where 1 was promised.
  if (top == m_base + change) return;
  ++s_stackFaults;
  engine::log("%s left %d values on the stack where it promised %d", m_what, top - m_base, change);
}

unsigned StackGuard::faultCount() { return s_stackFaults.load(); }

void registerTable(lua_State* L, const char* table, std::initializer_list<Function> functions) {
  lua_getglobal(L, table);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    // lua_setglobal pops one copy, and the other stays for the fields set below. A table that
    // already exists keeps its other fields.
    lua_pushvalue(L, -1);
    lua_setglobal(L, table);
  }
  for (const Function& f : functions) {
    lua_pushcfunction(L, f.function);
    lua_setfield(L, -2, f.name);
  }
  lua_pop(L, 1);
}

void registerClasses(lua_State* L, std::initializer_list<Class> classes) {
  for (const Class& c : classes) tolua_usertype(L, c.name);
  tolua_module(L, nullptr, 0);
  tolua_beginmodule(L, nullptr);
  for (const Class& c : classes) {
    // tolua++ takes an empty base name for a class without a base.
    tolua_cclass(L, c.name, c.name, c.base ? c.base : "", c.collector);
    tolua_beginmodule(L, c.name);
    for (const Function& f : c.methods) tolua_function(L, f.name, f.function);
    for (const Variable& v : c.variables) tolua_variable(L, v.name, v.get, v.set);
    tolua_endmodule(L);
  }
  tolua_endmodule(L);
}

void addMethods(lua_State* L, const char* className, std::initializer_list<Function> methods) {
  // Opens the global module and then the class inside it; each tolua_beginmodule needs its own
  // tolua_endmodule to keep the stack level.
  tolua_module(L, nullptr, 0);
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, className);
  for (const Function& f : methods) tolua_function(L, f.name, f.function);
  tolua_endmodule(L);
  tolua_endmodule(L);
}

}  // namespace script_args
