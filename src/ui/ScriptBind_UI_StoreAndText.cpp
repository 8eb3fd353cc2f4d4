// The local store and text rows of the UI module.
#include "src/ui/ScriptBind_UI.h"

#include <string>

#include "engine/io/LocalStorage.h"
#include "engine/script/ScriptArgs.h"
#include "src/script/TextHelpers.h"

namespace ui_bind {

using script_args::pushText;

// A missing key or value is no text: setting or removing it does nothing.
// A stored value gives no result; a write that failed gives false and why.
int localStorageSetItem(lua_State* L) {
  const char* key = script_args::text(L, 1);
  const char* value = script_args::text(L, 2);
  std::string error;
  if (!key || !value || engine::localStorageSetItem(key, value, &error)) return 0;
  lua_pushboolean(L, 0);
  pushText(L, error);
  return 2;
}

int localStorageGetItem(lua_State* L) {
  const char* key = script_args::text(L, 1);
  std::string value;
  if (key && engine::localStorageGetItem(key, &value))
    lua_pushlstring(L, value.data(), value.size());
  else
    lua_pushnil(L);
  return 1;
}

int localStorageRemoveItem(lua_State* L) {
  if (const char* key = script_args::text(L, 1)) engine::localStorageRemoveItem(key);
  return 0;
}

// The text functions: a missing text is the empty text.
int GetUTF8StringLen(lua_State* L) {
  lua_pushnumber(L, text_helpers::GetUTF8StringLen(script_args::text(L, 1)));
  return 1;
}

int GetASCIILength(lua_State* L) {
  lua_pushnumber(L, text_helpers::GetASCIILength(script_args::text(L, 1)));
  return 1;
}

int GetUTF8CharAt(lua_State* L) {
  pushText(L, text_helpers::GetUTF8CharAt(script_args::text(L, 1), script_args::integer(L, 2)));
  return 1;
}

int ParseString(lua_State* L) {
  pushText(L, text_helpers::ParseString(script_args::text(L, 1)));
  return 1;
}

int ParseStringCN(lua_State* L) {
  pushText(L, text_helpers::ParseStringCN(script_args::text(L, 1)));
  return 1;
}

// The fourth argument is accepted and has no meaning.
int ReplaceStringAll(lua_State* L) {
  pushText(L, text_helpers::ReplaceStringAll(script_args::text(L, 1), script_args::text(L, 2),
                                             script_args::text(L, 3)));
  return 1;
}

}  // namespace ui_bind
