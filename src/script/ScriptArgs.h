#pragma once
// The one set of helpers that native script functions use: arguments read
// with the script host's defaults, object arguments checked against the live
// engine objects, and registration through a wrapper that keeps C++
// exceptions out of Lua and, in debug builds, checks the promised result
// count.
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>

#include <lua.hpp>
#include <tolua++.h>

#include "engine/base/Log.h"
#include "engine/base/ObjectRegistry.h"

namespace script_args {

// Truncation toward zero into 32 bits. Out-of-range values saturate and NaN
// gives 0, as the device's conversion instruction does, instead of being
// undefined behaviour.
inline int32_t truncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Text argument; null when missing or not a text (numbers convert).
inline const char* text(lua_State* L, int index) { return tolua_tostring(L, index, nullptr); }

// Text argument, or `fallback` when missing.
inline std::string textOr(lua_State* L, int index, const char* fallback = "") {
  const char* value = text(L, index);
  return value ? value : fallback;
}

inline double number(lua_State* L, int index, double fallback = 0) {
  return tolua_tonumber(L, index, fallback);
}

inline int32_t integer(lua_State* L, int index, double fallback = 0) {
  return truncateToInt32(number(L, index, fallback));
}

// Any value other than nil and false is true; missing is `fallback`.
inline bool boolean(lua_State* L, int index, bool fallback = false) {
  return tolua_toboolean(L, index, fallback ? 1 : 0) != 0;
}

// Object argument (light userdata or tolua++ object): a live engine object
// of kind T, or null.
template <class T>
T* object(lua_State* L, int index) {
  if (!lua_isuserdata(L, index)) return nullptr;
  return engine::ObjectRegistry::find<T>(tolua_touserdata(L, index, nullptr));
}

// A plain value argument (point, size, rectangle, colour) of the script class
// `type`, or null. Values are no engine objects, so a bare address cannot be
// checked and counts as missing.
template <class T>
T* value(lua_State* L, int index, const char* type) {
  tolua_Error error;
  if (!tolua_isusertype(L, index, type, 0, &error)) return nullptr;
  return static_cast<T*>(tolua_tousertype(L, index, nullptr));
}

// The one result of a function that hands back its own last argument (nil
// when it has none). Pushed as a copy, so the stack holds what is returned.
inline int echo(lua_State* L) {
  if (lua_gettop(L) == 0)
    lua_pushnil(L);
  else
    lua_pushvalue(L, -1);
  return 1;
}

// Wraps a native function: a C++ exception becomes an engine log line and no
// results. Lua's own errors pass through untouched (LuaJIT unwinds with them).
template <lua_CFunction F>
int guarded(lua_State* L) {
#ifndef NDEBUG
  int before = lua_gettop(L);
#endif
  int results = 0;
  try {
    results = F(L);
  } catch (const std::exception& e) {
    engine::log("native script function failed: %s", e.what());
    return 0;
  }
#ifndef NDEBUG
  if (lua_gettop(L) != before + results)
    engine::log("native script function left the stack unlike the %d results it returned", results);
#endif
  return results;
}

struct Function {
  const char* name;
  lua_CFunction function;
};

// Registers each function as a global of the state.
template <size_t N>
void registerGlobals(lua_State* L, const Function (&functions)[N]) {
  for (const Function& f : functions) lua_register(L, f.name, f.function);
}

}  // namespace script_args
