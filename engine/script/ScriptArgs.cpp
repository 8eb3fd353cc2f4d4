/*
 * Turns script arguments into plain C++ values and keeps the record of the values that script
 * states own. Adopting a value enters its address, type and deleter in one shared table, and the
 * typed readers and the collector look there before they treat a boxed address as a value. The
 * point, size and rectangle readers share one template that tries the value, then a table, then
 * separate numbers. The rest checks stack balance around native code and registers functions and
 * classes through tolua++.
 */
#include "engine/script/ScriptArgs.h"

#include <atomic>
#include <typeindex>
#include <unordered_map>

namespace script_args {

namespace {

struct OwnedValue {
  // The type is kept beside an untyped deleter, so a lookup can check the kind while the collector
  // frees without knowing it.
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
  // An address already listed takes the new type and deleter in place of the old ones.
  ownedValues().insert_or_assign(value, OwnedValue{std::type_index(type), destroy});
}

bool ownsValue(const void* value, const std::type_info& type) {
  auto it = ownedValues().find(value);
  // The match is on the exact C++ type; a cast to another script class does not change what is
  // recorded here.
  return it != ownedValues().end() && it->second.type == std::type_index(type);
}

bool ownsAnyValue(const void* value) { return ownedValues().count(value) != 0; }

}  // namespace detail

int collectValue(lua_State* L) {
  if (lua_type(L, 1) != LUA_TUSERDATA) return 0;
  auto it = ownedValues().find(address(L, 1));
  if (it == ownedValues().end()) return 0;
  void* value = const_cast<void*>(it->first);
  void (*destroy)(void*) = it->second.destroy;
  // The address and deleter are copied out first because erasing invalidates the iterator. Erasing
  // before destroying means a second call for the same userdata finds no entry and does nothing.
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

namespace {

// One number of a value given as numbers: missing is 0 unless `required`.
float numberOf(lua_State* L, int index, bool required, const char* forms) {
  if (lua_isnumber(L, index)) return saturateToFloat(lua_tonumber(L, index));
  if (!required && lua_isnoneornil(L, index)) return 0.f;
  // This raises a script error and does not come back, so the return after it is never reached.
  valueTypeError(L, index, forms);
  return 0.f;
}

// One field of a value given as a table at `index`.
float fieldOf(lua_State* L, int index, const char* field, bool required, const char* forms) {
  lua_getfield(L, index, field);
  const bool missing = lua_isnil(L, -1);
  // An optional field may be nil, which lua_tonumber below reads as 0, but a field holding a
  // non-number is an error even when optional.
  if (!lua_isnumber(L, -1) && (required || !missing)) {
    const char* got = typeName(L, -1);
    luaL_argerror(L, index, lua_pushfstring(L, "%s expected, field '%s' is %s", forms, field, got));
  }
  const float v = saturateToFloat(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return v;
}

// Reads a value of class `type` at `index` in any of its forms: the value,
// a table of `fields`, or one number per field. The numbers go to `out`.
template <class T, size_t N>
const T* readValue(lua_State* L, int index, const char* type, const char* const (&fields)[N], bool required,
                   const char* forms, float (&out)[N], int* next) {
  // A non-null result means the caller should copy that value and `out` was left unset; null means
  // `out` was filled. For a rectangle at index 2, *next becomes 3 for a value or a table and 6 for
  // four numbers.
  if (const T* v = value<T>(L, index, type)) {
    if (next) *next = index + 1;
    return v;
  }
  if (lua_istable(L, index)) {
    for (size_t i = 0; i < N; ++i) out[i] = fieldOf(L, index, fields[i], required, forms);
    if (next) *next = index + 1;
    return nullptr;
  }
  // A userdata of the wrong class also ends up here and fails as a non-number, with an error
  // listing the accepted forms.
  for (size_t i = 0; i < N; ++i) out[i] = numberOf(L, index + static_cast<int>(i), required, forms);
  if (next) *next = index + static_cast<int>(N);
  return nullptr;
}

const char* const kPointFields[] = {"x", "y"};
const char* const kSizeFields[] = {"width", "height"};
const char* const kRectFields[] = {"x", "y", "width", "height"};

engine::Vec2 pointAt(lua_State* L, int index, int* next, bool required) {
  float n[2];
  const engine::Vec2* v = readValue<engine::Vec2>(L, index, "Point", kPointFields, required, "Point, {x, y} or number", n, next);
  return v ? *v : engine::Vec2(n[0], n[1]);
}

engine::Size sizeAt(lua_State* L, int index, int* next, bool required) {
  float n[2];
  const engine::Size* v =
      readValue<engine::Size>(L, index, "Size", kSizeFields, required, "Size, {width, height} or number", n, next);
  return v ? *v : engine::Size(n[0], n[1]);
}

}  // namespace

engine::Vec2 optPoint(lua_State* L, int index, int* next) { return pointAt(L, index, next, false); }
engine::Vec2 checkPoint(lua_State* L, int index, int* next) { return pointAt(L, index, next, true); }
engine::Size optSize(lua_State* L, int index, int* next) { return sizeAt(L, index, next, false); }
engine::Size checkSize(lua_State* L, int index, int* next) { return sizeAt(L, index, next, true); }

engine::Rect optRect(lua_State* L, int index, int* next) {
  float n[4];
  const engine::Rect* v =
      readValue<engine::Rect>(L, index, "Rect", kRectFields, false, "Rect, {x, y, width, height} or number", n, next);
  return v ? *v : engine::Rect(n[0], n[1], n[2], n[3]);
}

engine::Color3B optColor(lua_State* L, int index, int* next) {
  if (const engine::Color3B* c = value<engine::Color3B>(L, index, "Color3B")) {
    if (next) *next = index + 1;
    return *c;
  }
  // Advances by three even when channels are missing, since each absent one reads as 255. A table
  // is not accepted here and fails in optByte.
  if (next) *next = index + 3;
  return engine::Color3B(optByte(L, index), optByte(L, index + 1), optByte(L, index + 2));
}

void StackGuard::verify(int change) {
  const int top = lua_gettop(m_state);
  // With two arguments the base is 2, so a function returning one result must end at top 3; ending
  // at 4 logs 2 values left where 1 was promised.
  if (top == m_base + change) return;
  ++s_stackFaults;
  engine::log("%s left %d values on the stack where it promised %d", m_what, top - m_base, change);
}

unsigned StackGuard::faultCount() { return s_stackFaults.load(); }

void registerTable(lua_State* L, const char* table, std::initializer_list<Function> functions) {
  lua_getglobal(L, table);
  // An existing table keeps its other fields, while a global of any other type is replaced by a
  // new table.
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    // lua_setglobal pops its value, so a second reference stays on the stack for the fields set
    // below.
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
  // Opens the global scope; each tolua_beginmodule leaves a table on the stack that its
  // tolua_endmodule pops, so the pairs must stay matched.
  tolua_beginmodule(L, nullptr);
  for (const Class& c : classes) {
    // A class without a base passes an empty name, and an empty collector converts to a null
    // function pointer.
    tolua_cclass(L, c.name, c.name, c.base ? c.base : "", c.collector);
    tolua_beginmodule(L, c.name);
    for (const Function& f : c.methods) tolua_function(L, f.name, f.function);
    for (const Variable& v : c.variables) tolua_variable(L, v.name, v.get, v.set);
    tolua_endmodule(L);
  }
  tolua_endmodule(L);
}

void addMethods(lua_State* L, const char* className, std::initializer_list<Function> methods) {
  tolua_module(L, nullptr, 0);
  tolua_beginmodule(L, nullptr);
  // Looks the class up by name in the global scope, so it must have been registered before its
  // methods are added.
  tolua_beginmodule(L, className);
  for (const Function& f : methods) tolua_function(L, f.name, f.function);
  tolua_endmodule(L);
  tolua_endmodule(L);
}

}  // namespace script_args
