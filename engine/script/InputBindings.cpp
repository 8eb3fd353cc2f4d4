#include "engine/script/InputBindings.h"

#include <lua.hpp>

#include "engine/scene/KeyboardDispatcher.h"
#include "engine/scene/TouchDispatcher.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptArgs.h"

namespace engine {

namespace {

const char* const kListenersField = "engine.inputListeners";

// One per state, registered with both dispatchers while the state lives. It
// is never deleted during a dispatch: removing a listener only clears its
// handler, and the object goes with the state.
class ScriptInputListener : public KeyDelegate, public TouchDelegate {
 public:
  explicit ScriptInputListener(lua_State* L) : m_state(L) {
    KeyboardDispatcher::getInstance()->addDelegate(this);
    TouchDispatcher::getInstance()->addStandardDelegate(this, 0);
  }
  ~ScriptInputListener() override {
    KeyboardDispatcher::getInstance()->removeDelegate(this);
    TouchDispatcher::getInstance()->removeDelegate(this);
  }

  void setKeyHandler(int handler) { replace(&m_keyHandler, handler); }
  void setTouchHandler(int handler) { replace(&m_touchHandler, handler); }

  void onKeyPressed(KeyCode code) override { callKey("pressed", code); }
  void onKeyReleased(KeyCode code) override { callKey("released", code); }
  void ccTouchesBegan(const std::vector<Touch*>& t) override { callTouches("began", t); }
  void ccTouchesMoved(const std::vector<Touch*>& t) override { callTouches("moved", t); }
  void ccTouchesEnded(const std::vector<Touch*>& t) override { callTouches("ended", t); }
  void ccTouchesCancelled(const std::vector<Touch*>& t) override { callTouches("cancelled", t); }

 private:
  void replace(int* slot, int handler) {
    if (*slot > 0)
      if (LuaStack* stack = LuaStack::fromState(m_state)) stack->removeScriptHandler(*slot);
    *slot = handler;
  }

  void callKey(const char* event, KeyCode code) {
    LuaStack* stack = LuaStack::fromState(m_state);
    if (m_keyHandler < 1 || !stack) return;
    script_args::StackGuard guard(m_state, "key listener");
    stack->pushString(event);
    stack->pushString(keyName(code));
    stack->executeFunctionByHandler(m_keyHandler, 2);
  }

  void callTouches(const char* phase, const std::vector<Touch*>& touches) {
    LuaStack* stack = LuaStack::fromState(m_state);
    for (Touch* touch : touches) {
      if (m_touchHandler < 1 || !stack) return;
      const Vec2 at = touch->getLocation();
      script_args::StackGuard guard(m_state, "touch listener");
      stack->pushString(phase);
      stack->pushInt(touch->getID());
      stack->pushFloat(at.x);
      stack->pushFloat(at.y);
      stack->executeFunctionByHandler(m_touchHandler, 4);
    }
  }

  lua_State* m_state;
  int m_keyHandler = 0;
  int m_touchHandler = 0;
};

int collectListener(lua_State* L) {
  auto** slot = static_cast<ScriptInputListener**>(lua_touserdata(L, 1));
  delete *slot;
  *slot = nullptr;
  return 0;
}

ScriptInputListener* listenerOf(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kListenersField);
  auto** slot = static_cast<ScriptInputListener**>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (slot && *slot) return *slot;
  slot = static_cast<ScriptInputListener**>(lua_newuserdata(L, sizeof(ScriptInputListener*)));
  *slot = new ScriptInputListener(L);
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, collectListener);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, kListenersField);
  return *slot;
}

// The handler id of argument 1: a function, or nil for none.
int handlerArg(lua_State* L) {
  if (lua_isnoneornil(L, 1)) return 0;
  if (!lua_isfunction(L, 1)) return script_args::typeError(L, 1, "function or nil");
  return script_args::functionRef(L, 1);
}

int engine_onKey(lua_State* L) {
  int handler = handlerArg(L);
  listenerOf(L)->setKeyHandler(handler);
  return 0;
}

int engine_onTouch(lua_State* L) {
  int handler = handlerArg(L);
  listenerOf(L)->setTouchHandler(handler);
  return 0;
}

int engine_isKeyPressed(lua_State* L) {
  lua_pushboolean(L, KeyboardDispatcher::getInstance()->isKeyPressed(keyFromName(script_args::checkText(L, 1))));
  return 1;
}

}  // namespace

void registerInputBindings(lua_State* L) {
  using script_args::guarded;
  script_args::registerTable(L, "engine",
                             {
                                 {"onKey", guarded<engine_onKey>},
                                 {"onTouch", guarded<engine_onTouch>},
                                 {"isKeyPressed", guarded<engine_isKeyPressed>},
                             });
}

}  // namespace engine
