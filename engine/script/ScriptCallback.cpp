/*
 * Holds one referenced script function together with the stack it came from: the constructor takes
 * the reference, and stack() decides before each call and in the destructor whether that reference
 * may still be used.
 */
#include "engine/script/ScriptCallback.h"

#include "engine/script/ScriptArgs.h"

namespace engine {

ScriptCallback::ScriptCallback(lua_State* L, int index) {
  LuaStack* s = LuaStack::fromState(L);
  // The id stays 0, which take() turns into null.
  if (!s || !lua_isfunction(L, index)) return;
  m_stack.reset(s);
  m_handler = s->refFunction(L, index);
}

std::shared_ptr<ScriptCallback> ScriptCallback::take(lua_State* L, int index) {
  auto callback = std::make_shared<ScriptCallback>(L, index);
  if (callback->handler() < 1) return nullptr;
  return callback;
}

ScriptCallback::~ScriptCallback() {
  if (LuaStack* s = stack()) s->removeScriptHandler(m_handler);
}

LuaStack* ScriptCallback::stack() const {
  if (m_handler < 1) return nullptr;
  LuaStack* s = m_stack.get();
  if (!s || s->isRetired() || !s->getLuaState()) return nullptr;
  return s;
}

}  // namespace engine
