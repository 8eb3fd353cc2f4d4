#pragma once
// The one set of helpers that every native script function uses: arguments
// read with the script host's defaults, strict and optional readers of
// numbers, texts and functions, points, sizes, rectangles and colours in
// every form a script may give them, saturating numbers, typed checks of
// live engine objects and plain values (lenient: nil on a mismatch; strict: a
// script error naming the argument and the expected type), and registration
// through tables whose entries can only hold guarded functions. The guard
// keeps C++ exceptions out of Lua and checks that a function leaves the stack
// as it promised.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <typeinfo>

#include <lua.hpp>
#include <tolua++.h>

#include "engine/base/Geometry.h"
#include "engine/base/Log.h"
#include "engine/base/NumberConversion.h"
#include "engine/base/ObjectRegistry.h"

namespace script_args {

// The engine's saturating conversions, under the names bindings use.
using engine::saturate;
using engine::saturateToFloat;
using engine::truncateToInt32;

// Text argument; null when missing or not a text (numbers convert).
inline const char* text(lua_State* L, int index) { return tolua_tostring(L, index, nullptr); }

// Text argument, or `fallback` when missing.
inline std::string textOr(lua_State* L, int index, const char* fallback = "") {
  const char* value = text(L, index);
  return value ? value : fallback;
}

inline double number(lua_State* L, int index, double fallback = 0) { return tolua_tonumber(L, index, fallback); }

inline int32_t integer(lua_State* L, int index, double fallback = 0) {
  return truncateToInt32(number(L, index, fallback));
}

// Any value other than nil and false is true; missing is `fallback`.
inline bool boolean(lua_State* L, int index, bool fallback = false) {
  return tolua_toboolean(L, index, fallback ? 1 : 0) != 0;
}

// The script class name of a tolua++ object at `index`, or null when the
// value is no tolua++ object (a bare userdata of another library included).
inline const char* className(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  lua_rawget(L, LUA_REGISTRYINDEX);
  const char* name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
  lua_pop(L, 1);  // the name stays alive: tolua++ keeps it in the registry
  return name;
}

// The address an object argument carries: a light userdata's own, or the
// object a tolua++ userdata boxes. Null for anything else, so no foreign
// userdata is ever read as a box.
inline void* address(lua_State* L, int index) {
  if (lua_islightuserdata(L, index)) return lua_touserdata(L, index);
  if (!className(L, index) || lua_objlen(L, index) < sizeof(void*)) return nullptr;
  return *static_cast<void**>(lua_touserdata(L, index));
}

// Object argument (light userdata or tolua++ object): a live engine object
// of kind T, or null.
template <class T>
T* object(lua_State* L, int index) {
  return engine::ObjectRegistry::find<T>(address(L, index));
}

namespace detail {
// The plain values that script states own, by address and C++ type, so that
// neither a cast nor a made-up address can make one out of other memory.
void adoptValue(void* value, const std::type_info& type, void (*destroy)(void*));
bool ownsValue(const void* value, const std::type_info& type);
bool ownsAnyValue(const void* value);
}  // namespace detail

// A plain value argument (point, size, rectangle, colour) of the script class
// `type`, or null. Only values that a script state owns count: a bare
// address cannot be checked and counts as missing, and so does an engine
// object or another value cast to the class.
template <class T>
T* value(lua_State* L, int index, const char* type) {
  if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  void* boxed = address(L, index);
  return detail::ownsValue(boxed, typeid(T)) ? static_cast<T*>(boxed) : nullptr;
}

// Pushes a copy of `v` as a new value of the script class `type`, owned by
// the script state and freed by collectValue with its userdata.
template <class T>
void pushValue(lua_State* L, const T& v, const char* type) {
  T* copy = new T(v);
  detail::adoptValue(copy, typeid(T), [](void* p) { delete static_cast<T*>(p); });
  tolua_pushusertype_and_takeownership(L, copy, type);
}

// The collector of every value class: frees an owned value once, whatever
// class the userdata was cast to and however often it is called.
int collectValue(lua_State* L);

// tolua.takeownership for scripts: only a value that a script state made may
// be owned again; reference-counted engine objects never.
int takeOwnership(lua_State* L);

// Pushes a text with its length, NUL bytes included.
inline void pushText(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

// How a script would name the value at `index` in an error message.
inline const char* typeName(lua_State* L, int index) {
  if (lua_islightuserdata(L, index)) return "bare address";
  if (const char* name = className(L, index)) return name;
  return luaL_typename(L, index);
}

// Raises "bad argument #n to 'f' (T expected, got U)" for a plain value
// (number, text, function, table form), counting as the script does.
inline int valueTypeError(lua_State* L, int index, const char* expected) {
  return luaL_argerror(L, index, lua_pushfstring(L, "%s expected, got %s", expected, typeName(L, index)));
}

// Raises "bad argument #n to 'f' (T expected, got U)", counting as the
// script does (a method's self is "self", not argument 1). An engine object
// that is no longer alive gets the rule that released it, the usual surprise.
inline int typeError(lua_State* L, int index, const char* expected) {
  const char* got = typeName(L, index);
  if (!lua_isnoneornil(L, index) && (lua_islightuserdata(L, index) || className(L, index))) {
    void* boxed = lua_islightuserdata(L, index) ? nullptr : address(L, index);
    const bool released = boxed && !engine::ObjectRegistry::isLive(boxed) && !detail::ownsAnyValue(boxed);
    return luaL_argerror(L, index,
                         lua_pushfstring(L, "live %s expected, got %s%s", expected, got,
                                         released ? " (objects are released at the end of the frame that made "
                                                    "them unless the scene holds them; add it to the scene or "
                                                    "retain it)"
                                                  : ""));
  }
  return valueTypeError(L, index, expected);
}

// Strict forms for the engine's class bindings: a script error instead of nil.
template <class T>
T* checkObject(lua_State* L, int index, const char* type) {
  T* found = object<T>(L, index);
  if (!found) typeError(L, index, type);
  return found;
}

template <class T>
T* checkValue(lua_State* L, int index, const char* type) {
  T* found = value<T>(L, index, type);
  if (!found) typeError(L, index, type);
  return found;
}

// A number (or a text that reads as one, as Lua converts).
inline double checkNumber(lua_State* L, int index) {
  if (!lua_isnumber(L, index)) valueTypeError(L, index, "number");
  return lua_tonumber(L, index);
}
// A number, or `fallback` when missing or nil.
inline double optNumber(lua_State* L, int index, double fallback) {
  return lua_isnoneornil(L, index) ? fallback : checkNumber(L, index);
}
inline float checkFloat(lua_State* L, int index) { return saturateToFloat(checkNumber(L, index)); }
inline float optFloat(lua_State* L, int index, float fallback = 0.f) {
  return saturateToFloat(optNumber(L, index, fallback));
}
inline int32_t checkInteger(lua_State* L, int index) { return truncateToInt32(checkNumber(L, index)); }
inline int32_t optInteger(lua_State* L, int index, int32_t fallback) {
  return truncateToInt32(optNumber(L, index, fallback));
}
// A colour channel or opacity: 0 .. 255, saturating.
inline uint8_t optByte(lua_State* L, int index, double fallback = 255) {
  return saturate<uint8_t>(optNumber(L, index, fallback));
}

// A text (numbers convert, as Lua does); its length in *length when given.
inline const char* checkText(lua_State* L, int index, size_t* length = nullptr) {
  if (!lua_isstring(L, index)) valueTypeError(L, index, "string");
  return lua_tolstring(L, index, length);
}
// A text, or `fallback` when missing or nil.
inline const char* optText(lua_State* L, int index, const char* fallback) {
  return lua_isnoneornil(L, index) ? fallback : checkText(L, index);
}

inline void checkTable(lua_State* L, int index) {
  if (!lua_istable(L, index)) valueTypeError(L, index, "table");
}

// A function argument: a script error "function expected, got T" otherwise.
inline void checkFunction(lua_State* L, int index) {
  if (!lua_isfunction(L, index)) valueTypeError(L, index, "function");
}
// A function or nil; false for nil.
inline bool optFunction(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return false;
  if (!lua_isfunction(L, index)) valueTypeError(L, index, "function or nil");
  return true;
}

// The plain values of the engine, each in every form a script may give it
// from `index`: the value itself, a table with its fields, or its numbers
// one per argument. *next gets the index after what was read. The opt forms
// read missing numbers and fields as 0 (a colour's as 255); the check forms
// require them. Anything else is a script error naming the forms.
engine::Vec2 optPoint(lua_State* L, int index, int* next = nullptr);
engine::Vec2 checkPoint(lua_State* L, int index, int* next = nullptr);
engine::Size optSize(lua_State* L, int index, int* next = nullptr);
engine::Size checkSize(lua_State* L, int index, int* next = nullptr);
engine::Rect optRect(lua_State* L, int index, int* next = nullptr);
// A Color3B value or three numbers.
engine::Color3B optColor(lua_State* L, int index, int* next = nullptr);

// A point given back as its two numbers x, y (the getters' documented
// form); returns the count of results.
inline int pushXY(lua_State* L, const engine::Vec2& p) {
  lua_pushnumber(L, p.x);
  lua_pushnumber(L, p.y);
  return 2;
}

// The values as script values of their classes ("Size", "Rect", "Color3B"),
// owned by the script state.
inline void pushSize(lua_State* L, const engine::Size& s) { pushValue(L, s, "Size"); }
inline void pushRect(lua_State* L, const engine::Rect& r) { pushValue(L, r, "Rect"); }
inline void pushColor(lua_State* L, const engine::Color3B& c) { pushValue(L, c, "Color3B"); }

// The one result of a function that hands back its own last argument (nil
// when it has none). Pushed as a copy, so the stack holds what is returned.
inline int echo(lua_State* L) {
  if (lua_gettop(L) == 0)
    lua_pushnil(L);
  else
    lua_pushvalue(L, -1);
  return 1;
}

// Checks that a scope leaves the stack `change` values higher than it found
// it. Native functions get it from registration, which learns the change
// from their result count; native code that calls into scripts declares it.
// A mismatch is logged and counted (it is a bug of the binding, never of
// the script).
class StackGuard {
 public:
  StackGuard(lua_State* L, const char* what, int change = 0)
      : m_state(L), m_what(what), m_base(lua_gettop(L)), m_change(change) {}
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;
  ~StackGuard() {
    if (!m_done) verify(m_change);
  }

  // For a native function: checks `results` against the stack and returns
  // the count Lua may safely take.
  int returned(int results) {
    m_done = true;
    verify(results);
    const int top = lua_gettop(m_state);
    return results < 0 ? 0 : results > top ? top : results;
  }
  // The scope is left by an error; its stack is the error's.
  void dismiss() { m_done = true; }

  static unsigned faultCount();

 private:
  void verify(int change);

  lua_State* m_state;
  const char* m_what;
  int m_base;
  int m_change;
  bool m_done = false;
};

// A native function that runs inside the guard. Only guarded<F> makes one,
// so a registration table of these cannot hold an unguarded function.
class GuardedFunction {
 public:
  constexpr GuardedFunction() = default;
  constexpr operator lua_CFunction() const { return m_function; }
  int operator()(lua_State* L) const { return m_function(L); }

 private:
  template <lua_CFunction F>
  friend struct Guard;
  constexpr explicit GuardedFunction(lua_CFunction f) : m_function(f) {}
  lua_CFunction m_function = nullptr;
};

template <lua_CFunction F>
struct Guard {
  static int call(lua_State* L) {
    StackGuard guard(L, "native script function");
    try {
      return guard.returned(F(L));
    } catch (const std::exception& e) {
      guard.dismiss();
      engine::log("native script function failed: %s", e.what());
      return 0;
    } catch (...) {
      // A script error unwinding through us (LuaJIT raises them as foreign
      // exceptions): it must go on to the protected call that awaits it.
      guard.dismiss();
      throw;
    }
  }
  static constexpr GuardedFunction function{&Guard::call};
};

// Wraps a native function: a C++ exception becomes an engine log line and no
// results; Lua's own errors pass through untouched.
template <lua_CFunction F>
constexpr GuardedFunction guarded = Guard<F>::function;

struct Function {
  const char* name;
  GuardedFunction function;
};

// Registers each function as a global of the state.
inline void registerGlobals(lua_State* L, std::initializer_list<Function> functions) {
  for (const Function& f : functions) lua_register(L, f.name, f.function);
}

template <size_t N>
void registerGlobals(lua_State* L, const Function (&functions)[N]) {
  for (const Function& f : functions) lua_register(L, f.name, f.function);
}

// Registers the functions as fields of the global table `table` (made when
// missing).
void registerTable(lua_State* L, const char* table, std::initializer_list<Function> functions);

// A field of a bound class: read and write accessors (no write: read only).
struct Variable {
  const char* name;
  GuardedFunction get;
  GuardedFunction set;
};

// A tolua++ class: its methods and fields, and the collector of the objects
// the script state owns (none for reference-counted engine objects).
struct Class {
  const char* name;
  const char* base;
  std::initializer_list<Function> methods;
  std::initializer_list<Variable> variables = {};
  GuardedFunction collector = {};
};

// Registers the classes as globals: every type first, so that a base may be
// named before its own entry, then each class with its members.
void registerClasses(lua_State* L, std::initializer_list<Class> classes);

// Adds methods to a class that registerClasses made (bindings of one class
// may live in several files).
void addMethods(lua_State* L, const char* className, std::initializer_list<Function> methods);

// A number argument as a float, leniently read (as number() does), through
// the saturating conversion: beyond a float's range it becomes infinite with
// its sign, NaN stays NaN.
inline float floatNumber(lua_State* L, int index, double fallback = 0) {
  return saturateToFloat(number(L, index, fallback));
}

}  // namespace script_args
