#pragma once
// A script function kept by an engine object to be called later. It
// remembers the stack whose state gave it, and calls nothing once that
// stack is gone or its state was replaced (a reload), so an object that
// outlives its script state never reaches a closed state.
#include <lua.hpp>

#include <memory>

#include "engine/base/WeakRef.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptArgs.h"

namespace engine {

class ScriptCallback {
 public:
  // Takes a reference to the function at `index` of the calling thread; a
  // callback of a non-function is empty.
  ScriptCallback(lua_State* L, int index);
  ~ScriptCallback();
  // A callback to keep, or null for a non-function. Whoever replaces it lets
  // the old function go; after a reload it calls nothing and is let go
  // without touching the new state.
  static std::shared_ptr<ScriptCallback> take(lua_State* L, int index);
  // The handler id of a kept callback, 0 for none.
  static int handlerOf(const ScriptCallback* callback) { return callback ? callback->handler() : 0; }
  ScriptCallback(const ScriptCallback&) = delete;
  ScriptCallback& operator=(const ScriptCallback&) = delete;

  // The stack to call through, or null when the state has gone.
  LuaStack* stack() const;
  int handler() const { return m_handler; }

  // Pushes the arguments with push(L) (which returns their count) and calls
  // the function; the function's first result as an integer (true is 1), 0
  // when it has none, fails or the state has gone.
  template <class Push>
  int call(const char* what, Push push) const {
    LuaStack* s = stack();
    if (!s) return 0;
    lua_State* L = s->getLuaState();
    script_args::StackGuard guard(L, what);
    const int count = push(L);
    return s->executeFunctionByHandler(m_handler, count);
  }

 private:
  WeakRef<LuaStack> m_stack;  // not retained: a stack that died, or a new one at its address, is none
  int m_handler = 0;
};

}  // namespace engine
