/*
 * Calls a script function by name and carries typed values both ways. The CallFileFn overloads all
 * end in Call, which pushes the function and its parameters, runs it protected and writes the
 * results into the storage the caller's items point to. Type names select the conversion:
 * "string", "int" and "bool" are built in, and another name is taken as a tolua user type.
 * Failures go to ReportError and give false, with the result items untouched.
 */
#include "src/script/LuaFun.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/scene/Director.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptArgs.h"

#include <lua.hpp>
#include <tolua++.h>

lua_State* CLuaFun::s_luaState = nullptr;
CLuaFun::CatchErrorFunc CLuaFun::sm_catchErrorFunc = nullptr;

CLuaFun::ParamData::ParamData(void* data, const char* type, int capacity) : m_pData(data), m_nCapacity(capacity) {
  // Type names are cut to 199 characters; a null type becomes "", which PushParam and
  // ReceiveResult treat as a user type.
  std::snprintf(m_szType, sizeof m_szType, "%s", type ? type : "");
}

// A null module makes Call look the name up among the globals instead of in a module table.
bool CLuaFun::CallFileFn(const char* name) { return Call(nullptr, name, nullptr, nullptr); }
bool CLuaFun::CallFileFn(const char* name, CParamGroup* params) { return Call(nullptr, name, params, nullptr); }
bool CLuaFun::CallFileFn(const char* name, CParamGroup* params, CParamGroup* results) {
  return Call(nullptr, name, params, results);
}
bool CLuaFun::CallFileFn(const char* module, const char* name) { return Call(module, name, nullptr, nullptr); }
bool CLuaFun::CallFileFn(const char* module, const char* name, CParamGroup* params) {
  return Call(module, name, params, nullptr);
}
bool CLuaFun::CallFileFn(const char* module, const char* name, CParamGroup* params, CParamGroup* results) {
  return Call(module, name, params, results);
}

void CLuaFun::CatchLuaError(const char*, const char*) {}

bool CLuaFun::Call(const char* module, const char* name, CParamGroup* params, CParamGroup* results) {
  lua_State* L = s_luaState;
  if (!L || !name) return false;
  // As for calls by handler: a paused game is called no more.
  if (engine::Director::getInstance()->isPaused()) return false;
  // The same scoped check as calls by handler: the call leaves the stack as
  // it found it.
  script_args::StackGuard guard(L, "CLuaFun::CallFileFn");
  const int base = lua_gettop(L);
  if (module) {
    lua_getglobal(L, module);
    if (!lua_istable(L, -1)) {
      // Indexing a non-table would raise outside the protected call.
      lua_settop(L, base);
      lua_pushfstring(L, "attempt to index global '%s' (a %s value)", module, luaL_typename(L, -1));
      ReportError(name);
      lua_settop(L, base);
      return false;
    }
    lua_getfield(L, -1, name);
    // Takes the module table out from under the function, leaving the stack the same as after a
    // global lookup.
    lua_remove(L, -2);
  } else {
    lua_getglobal(L, name);
  }

  int argCount = 0;
  if (params) {
    for (size_t i = 0; i < params->Count(); ++i) {
      // Null parameters are skipped, not passed as nil, so later ones move up: {a, null, b} calls
      // the function with a and b.
      if (!params->At(i)) continue;
      PushParam(L, *params->At(i));
      ++argCount;
    }
  }
  // Lua fills missing results with nil and drops surplus ones, so exactly this many values lie
  // above base after a successful call.
  int resultCount = results ? static_cast<int>(results->Count()) : 0;
  // Tested before the call because lua_pcall removes the function and its arguments. With two
  // arguments the function lies at -3.
  const bool isFunction = lua_isfunction(L, -(argCount + 1));
  if (lua_pcall(L, argCount, resultCount, 0) != 0) {
    // A function that exists and fails is a script error a developer must
    // see; the error hook below ignores it. A missing function is no error
    // of a script (callers rely on optional functions).
    if (engine::LuaStack* stack = isFunction ? engine::LuaStack::fromState(L) : nullptr) {
      const char* message = lua_tostring(L, -1);
      stack->reportScriptError(std::string(name) + ": " + (message ? message : "(error object is not a string)"));
    }
    // The error message is still on top of the stack, where ReportError reads it, so the stack is
    // restored afterwards.
    ReportError(name);
    lua_settop(L, base);
    return false;
  }
  // The last item receives the topmost value.
  for (int i = resultCount - 1; i >= 0; --i) {
    ParamData* item = results->At(static_cast<size_t>(i));
    // With base 3 and two items, item 1 reads index 5 and item 0 index 4. A null item still takes
    // up its result's place, unlike a null parameter.
    if (item) ReceiveResult(L, base + 1 + i, *item);
  }
  lua_settop(L, base);
  return true;
}

// The item's pointer must match its type name: "int" and "bool" are read through it at once, a
// bool as one byte, so it must not be null for them. A null "string" is pushed as nil.
void CLuaFun::PushParam(lua_State* L, const ParamData& item) {
  if (std::strcmp(item.m_szType, "string") == 0) {
    lua_pushstring(L, static_cast<const char*>(item.m_pData));
  } else if (std::strcmp(item.m_szType, "int") == 0) {
    lua_pushnumber(L, *static_cast<const int*>(item.m_pData));
  } else if (std::strcmp(item.m_szType, "bool") == 0) {
    lua_pushboolean(L, *static_cast<const unsigned char*>(item.m_pData) != 0);
  } else {
    // Pushes the pointer, not a copy, so the object has to live as long as the script may use it.
    tolua_pushusertype(L, item.m_pData, item.m_szType);
  }
}

// A result of the wrong type or size leaves the storage as it was, so a value the caller puts
// there beforehand serves as the default. Items used for results need a capacity in bytes; with
// the default 0, an int, a bool or a user type is not written.
void CLuaFun::ReceiveResult(lua_State* L, int index, ParamData& item) {
  if (!item.m_pData) return;
  if (std::strcmp(item.m_szType, "string") == 0) {
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER) return;
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    // Text that does not fit is dropped whole, not cut: "12345" with capacity 4 writes nothing.
    // Negative capacities are refused first, as the cast would turn them into huge sizes.
    if (item.m_nCapacity < 0 || length > static_cast<size_t>(item.m_nCapacity)) return;
    // Clears the whole buffer, so no older text remains behind a shorter one: "abc" in 8 bytes is
    // followed by five zeros.
    std::memset(item.m_pData, 0, static_cast<size_t>(item.m_nCapacity));
    std::memcpy(item.m_pData, text, length);
  } else if (std::strcmp(item.m_szType, "int") == 0) {
    if (lua_type(L, index) != LUA_TNUMBER || item.m_nCapacity < 4) return;
    *static_cast<int*>(item.m_pData) = script_args::truncateToInt32(lua_tonumber(L, index));
  } else if (std::strcmp(item.m_szType, "bool") == 0) {
    if (lua_type(L, index) != LUA_TBOOLEAN || item.m_nCapacity < 1) return;
    *static_cast<unsigned char*>(item.m_pData) = lua_toboolean(L, index) ? 1 : 0;
  } else {
    tolua_Error error;
    if (item.m_nCapacity <= 0 || !tolua_isusertype(L, index, item.m_szType, 0, &error)) return;
    void* object = tolua_tousertype(L, index, nullptr);
    // Copies the object's bytes, so the capacity must not exceed its size and the type must allow
    // a bytewise copy.
    if (object) std::memcpy(item.m_pData, object, static_cast<size_t>(item.m_nCapacity));
  }
}

// Reads the message from the top of the stack without removing it; callers put it there and clean
// up afterwards.
void CLuaFun::ReportError(const char* name) {
  const char* message = lua_tostring(s_luaState, -1);
  char text[512];
  std::snprintf(text, sizeof text, "[CLuaFn::CallFileFn]call function(%s) error(%s)./n", name,
                message ? message : "");
  // The text, cut to 511 characters, lives in a local buffer, so a hook that keeps it must copy
  // it.
  if (sm_catchErrorFunc) sm_catchErrorFunc(name, text);
}
