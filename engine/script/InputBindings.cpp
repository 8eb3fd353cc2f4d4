/*
 * Passes key and touch events to the Lua functions a script sets with onKey and onTouch. The first
 * such call in a Lua state makes one ScriptInputListener, which registers with both dispatchers
 * and turns events into calls with plain values. A userdata in the registry holds its pointer and
 * deletes it in __gc, so the listener ends with the state. isKeyPressed needs no listener and asks
 * the KeyboardDispatcher directly.
 */
#include "engine/script/InputBindings.h"

#include <memory>
#include <utility>

#include <lua.hpp>

#include "engine/scene/KeyboardDispatcher.h"
#include "engine/scene/TouchDispatcher.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"

namespace engine {

namespace {

// Key in the Lua registry, which all coroutines of a state share, so a call from any of them
// reaches the same listener.
const char* const kListenersField = "engine.inputListeners";

// One per state, registered with both dispatchers while the state lives. It
// is never deleted during a dispatch: removing a listener only clears its
// function, and the object goes with the state.
class ScriptInputListener : public KeyDelegate, public TouchDelegate {
 public:
  ScriptInputListener() {
    KeyboardDispatcher::getInstance()->addDelegate(this);
    // A standard delegate cannot swallow, so a listening script takes no touch away from other
    // handlers.
    TouchDispatcher::getInstance()->addStandardDelegate(this, 0);
  }
  ~ScriptInputListener() override {
    KeyboardDispatcher::getInstance()->removeDelegate(this);
    TouchDispatcher::getInstance()->removeDelegate(this);
  }

  void setKeyCallback(std::shared_ptr<ScriptCallback> callback) { m_key = std::move(callback); }
  void setTouchCallback(std::shared_ptr<ScriptCallback> callback) { m_touch = std::move(callback); }

  void onKeyPressed(KeyCode code) override { callKey("pressed", code); }
  void onKeyReleased(KeyCode code) override { callKey("released", code); }
  void ccTouchesBegan(const std::vector<Touch*>& t) override { callTouches("began", t); }
  void ccTouchesMoved(const std::vector<Touch*>& t) override { callTouches("moved", t); }
  void ccTouchesEnded(const std::vector<Touch*>& t) override { callTouches("ended", t); }
  void ccTouchesCancelled(const std::vector<Touch*>& t) override { callTouches("cancelled", t); }

 private:
  // The function may replace itself: the call keeps its own reference.
  void callKey(const char* event, KeyCode code) {
    const std::shared_ptr<ScriptCallback> callback = m_key;
    if (!callback) return;
    callback->call("key listener", [&](lua_State* L) {
      lua_pushstring(L, event);
      lua_pushstring(L, keyName(code));
      // The number of values pushed, which become the function's arguments.
      return 2;
    });
  }

  // Each touch goes to the function set when its turn comes.
  void callTouches(const char* phase, const std::vector<Touch*>& touches) {
    for (Touch* touch : touches) {
      const std::shared_ptr<ScriptCallback> callback = m_touch;
      // If the function calls onTouch(nil) during the first of two touches, the loop ends here and
      // the second is not reported.
      if (!callback) return;
      const Vec2 at = touch->getLocation();
      callback->call("touch listener", [&](lua_State* L) {
        lua_pushstring(L, phase);
        lua_pushinteger(L, touch->getID());
        lua_pushnumber(L, at.x);
        lua_pushnumber(L, at.y);
        return 4;
      });
    }
  }

  std::shared_ptr<ScriptCallback> m_key;
  std::shared_ptr<ScriptCallback> m_touch;
};

int collectListener(lua_State* L) {
  auto** slot = static_cast<ScriptInputListener**>(lua_touserdata(L, 1));
  // The destructor leaves both dispatchers, so they no longer hold the pointer. The slot is
  // cleared afterwards, or listenerOf could hand out the deleted object.
  delete *slot;
  *slot = nullptr;
  return 0;
}

ScriptInputListener* listenerOf(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kListenersField);
  auto** slot = static_cast<ScriptInputListener**>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  // On the first call the field is nil and lua_touserdata gives null; a null inside the slot means
  // the listener was already collected. Either way a new one is made.
  if (slot && *slot) return *slot;
  slot = static_cast<ScriptInputListener**>(lua_newuserdata(L, sizeof(ScriptInputListener*)));
  *slot = new ScriptInputListener();
  // The metatable is attached only once the slot is filled, since __gc deletes whatever the slot
  // holds. Storing the userdata in the registry keeps it reachable; without that the collector
  // would delete the listener while the script still counts on it.
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, collectListener);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, kListenersField);
  return *slot;
}

// The function of argument 1, or null for nil.
std::shared_ptr<ScriptCallback> callbackArg(lua_State* L) {
  return script_args::optFunction(L, 1) ? ScriptCallback::take(L, 1) : nullptr;
}

int engine_onKey(lua_State* L) {
  // A nil on a state that never listened still makes the listener, with no function to call.
  listenerOf(L)->setKeyCallback(callbackArg(L));
  return 0;
}

int engine_onTouch(lua_State* L) {
  listenerOf(L)->setTouchCallback(callbackArg(L));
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
