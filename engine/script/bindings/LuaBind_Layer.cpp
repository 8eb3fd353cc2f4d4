// Every method of Layer and LayerColor for scripts: making them, touches
// (handlers, priority, swallowing) and key handlers: fn(event, key) while
// the layer is in the running scene, event "pressed" or "released", key the
// name that engine.onKey gives ("back" for the device's back key).
#include <memory>

#include <lua.hpp>

#include "engine/scene/Layer.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using namespace bindings;
using script_args::checkObject;
using script_args::guarded;
using script_args::optByte;
using script_args::optSize;
using script_args::value;

// Lets scripts create layers and handle their touches and keys. Registering a handler wraps the
// Lua function in a C++ handler object that the layer is given; the layer then calls that object,
// which pushes the event's values and runs the function. Touches arrive either one by one, where
// the function's result can claim them, or as one list, where it cannot. The handler and the
// layer's touch mode must agree on which, so registration sets both from the same flag.
// Unregistering gives the layer a null handler.
const char* phaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Cancelled:
      return "cancelled";
  }
  // Reached only by a value outside the enumerators above; it is reported as the phase that ends a
  // touch without completing it.
  return "cancelled";
}

int layer_create(lua_State* L) {
  pushNode(L, Layer::create());
  return 1;
}

// A missing argument or nil switches touches off; any other value but false, even 0, switches them
// on.
int layer_setTouchEnabled(lua_State* L) {
  checkObject<Layer>(L, 1, "Layer")->setTouchEnabled(lua_toboolean(L, 2) != 0);
  return 0;
}

int layer_isTouchEnabled(lua_State* L) {
  lua_pushboolean(L, checkObject<Layer>(L, 1, "Layer")->isTouchEnabled());
  return 1;
}

// LayerColor:create(r, g, b, a[, width, height]): the window's size by default.
int layerColor_create(lua_State* L) {
  // The colour takes arguments 2 to 5, which leaves 6 as the first place where a size can stand.
  const Color4B c(optByte(L, 2), optByte(L, 3), optByte(L, 4), optByte(L, 5));
  // A size may be given as a number, a table or a Size object. If argument 6 is none of these, the
  // one-argument create picks the size.
  if (!lua_isnumber(L, 6) && !lua_istable(L, 6) && !value<Size>(L, 6, "Size")) {
    pushNode(L, LayerColor::create(c));
    return 1;
  }
  const Size size = optSize(L, 6);
  pushNode(L, LayerColor::create(c, size.width, size.height));
  return 1;
}

// Touches

// One by one: fn(phase, x, y, id), true on "began" claims the touch.
// All at once: fn(phase, touches), touches a list of {id=, x=, y=}.
class ScriptTouchHandler : public LayerTouchHandler {
 public:
  // multi fixes how the script function is called for the handler's whole life; changing the mode
  // means registering a new handler.
  ScriptTouchHandler(lua_State* L, int index, bool multi) : m_callback(L, index), m_multi(multi) {}

  bool onTouches(Layer*, TouchPhase phase, const std::vector<Touch*>& touches) override {
    // A single call with all the touches, so the script sees those that changed together at once.
    if (m_multi) {
      m_callback.call("layer touch handler", [&](lua_State* L) {
        lua_pushstring(L, phaseName(phase));
        // Array space for all touches is reserved up front, so the list need not grow while it is
        // filled.
        lua_createtable(L, static_cast<int>(touches.size()), 0);
        int i = 0;
        for (Touch* t : touches) {
          const Vec2 at = t->getLocation();
          lua_createtable(L, 0, 3);
          lua_pushinteger(L, t->getID());
          // lua_setfield pops the value it stores, which puts the entry's table back on top; that
          // is why -2 is right for all three fields.
          lua_setfield(L, -2, "id");
          lua_pushnumber(L, at.x);
          lua_setfield(L, -2, "x");
          lua_pushnumber(L, at.y);
          lua_setfield(L, -2, "y");
          // Stores the entry in the list below it and pops it. ++i makes the indices start at 1,
          // as Lua lists do: two touches become list[1] and list[2].
          lua_rawseti(L, -2, ++i);
        }
        return 2;
      });
      // The function's result is ignored in this mode, so a list of touches is never claimed.
      return false;
    }
    bool claimed = false;
    for (Touch* t : touches) {
      const Vec2 at = t->getLocation();
      // The call comes before the result is combined, so the function hears of every touch even
      // after one has been claimed.
      const int result = m_callback.call("layer touch handler", [&](lua_State* L) {
        lua_pushstring(L, phaseName(phase));
        lua_pushnumber(L, at.x);
        lua_pushnumber(L, at.y);
        lua_pushinteger(L, t->getID());
        return 4;
      });
      // One claim is enough for the whole group: results 0, 1, 0 give true.
      claimed = claimed || result != 0;
    }
    return claimed;
  }

 private:
  ScriptCallback m_callback;
  bool m_multi;
};

// layer:registerScriptTouchHandler(fn[, multiTouches[, priority[, swallows]]])
int layer_registerScriptTouchHandler(lua_State* L) {
  Layer* self = checkObject<Layer>(L, 1, "Layer");
  script_args::checkFunction(L, 2);
  const bool multi = script_args::boolean(L, 3);
  // Handler and mode both follow multi. If they differed, the script function would get its
  // touches in a form that does not match how the layer delivers them.
  self->setTouchHandler(std::make_shared<ScriptTouchHandler>(L, 2, multi));
  self->setTouchMode(multi ? TouchMode::AllAtOnce : TouchMode::OneByOne);
  // Options left out are set to their defaults, not kept: registering again with only a function
  // puts the priority back to 0 and swallowing back to true.
  self->setTouchPriority(script_args::optInteger(L, 4, 0));
  self->setSwallowsTouches(lua_isnoneornil(L, 5) ? true : lua_toboolean(L, 5) != 0);
  return 0;
}

// Removes only the handler; this function does not reset the mode, priority or swallowing set at
// registration.
int layer_unregisterScriptTouchHandler(lua_State* L) {
  checkObject<Layer>(L, 1, "Layer")->setTouchHandler(nullptr);
  return 0;
}

int layer_setTouchPriority(lua_State* L) {
  checkObject<Layer>(L, 1, "Layer")->setTouchPriority(script_args::checkInteger(L, 2));
  return 0;
}

int layer_getTouchPriority(lua_State* L) {
  lua_pushinteger(L, checkObject<Layer>(L, 1, "Layer")->getTouchPriority());
  return 1;
}

// Here a missing argument means false, whereas registerScriptTouchHandler takes a missing one as
// true.
int layer_setSwallowsTouches(lua_State* L) {
  checkObject<Layer>(L, 1, "Layer")->setSwallowsTouches(lua_toboolean(L, 2) != 0);
  return 0;
}

int layer_isSwallowsTouches(lua_State* L) {
  lua_pushboolean(L, checkObject<Layer>(L, 1, "Layer")->isSwallowsTouches());
  return 1;
}

// Keys

class ScriptKeyHandler : public LayerKeyHandler {
 public:
  ScriptKeyHandler(lua_State* L, int index) : m_callback(L, index) {}
  // The layer is not passed on to the script, so a function that needs it must keep it as an
  // upvalue. Whatever the function returns is ignored.
  void onKey(Layer*, KeyCode code, bool pressed) override {
    m_callback.call("layer key handler", [&](lua_State* S) {
      lua_pushstring(S, pressed ? "pressed" : "released");
      lua_pushstring(S, keyName(code));
      return 2;
    });
  }

 private:
  ScriptCallback m_callback;
};

// The function is checked before the handler is made, so a wrong argument leaves the layer's
// present key handler alone.
int layer_registerScriptKeyHandler(lua_State* L) {
  Layer* self = checkObject<Layer>(L, 1, "Layer");
  script_args::checkFunction(L, 2);
  self->setKeyHandler(std::make_shared<ScriptKeyHandler>(L, 2));
  return 0;
}

int layer_unregisterScriptKeyHandler(lua_State* L) {
  checkObject<Layer>(L, 1, "Layer")->setKeyHandler(nullptr);
  return 0;
}

}  // namespace

// Touch and key methods go to "Layer"; "LayerColor" gets only its own create, since its arguments
// differ from those of Layer's.
void registerLayerBindings(lua_State* L) {
  script_args::addMethods(L, "Layer",
                          {{"create", guarded<layer_create>},
                           {"setTouchEnabled", guarded<layer_setTouchEnabled>},
                           {"isTouchEnabled", guarded<layer_isTouchEnabled>},
                           {"registerScriptTouchHandler", guarded<layer_registerScriptTouchHandler>},
                           {"unregisterScriptTouchHandler", guarded<layer_unregisterScriptTouchHandler>},
                           {"setTouchPriority", guarded<layer_setTouchPriority>},
                           {"getTouchPriority", guarded<layer_getTouchPriority>},
                           {"setSwallowsTouches", guarded<layer_setSwallowsTouches>},
                           {"isSwallowsTouches", guarded<layer_isSwallowsTouches>},
                           {"registerScriptKeyHandler", guarded<layer_registerScriptKeyHandler>},
                           {"unregisterScriptKeyHandler", guarded<layer_unregisterScriptKeyHandler>}});
  script_args::addMethods(L, "LayerColor", {{"create", guarded<layerColor_create>}});
}

}  // namespace engine
