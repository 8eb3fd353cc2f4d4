// Menus, menu items and control buttons with script callbacks.
#include <cstring>
#include <memory>
#include <string>

#include <lua.hpp>

#include "engine/base/RefPtr.h"
#include "engine/scene/ControlButton.h"
#include "engine/scene/Menu.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using namespace bindings;
using script_args::checkObject;
using script_args::guarded;

// Menus

int menu_create(lua_State* L) {
  Menu* menu = Menu::create();
  // Items are added as children, so any node argument joins at once.
  for (int i = 2; i <= lua_gettop(L); ++i) {
    // Arguments start at 2, because Menu:create(...) puts the class itself at index 1.
    MenuItem* item = checkObject<MenuItem>(L, i, "MenuItem");
    // An item can sit under one parent only. The test also catches a duplicate: with
    // Menu:create(a, a) the first pass gives a its parent, and the second raises the error for
    // argument 3.
    if (item->getParent()) return luaL_argerror(L, i, "the item has a parent already");
    menu->addChild(item);
  }
  pushNode(L, menu);
  return 1;
}

// Wraps the Lua function at index for use as a tap callback. The ScriptCallback is held by a
// shared_ptr, so copies of the returned lambda share one callback and it lives as long as the last
// copy.
MenuItem::Callback tapCallback(lua_State* L, int index) {
  auto callback = std::make_shared<ScriptCallback>(L, index);
  return [callback](MenuItem* item) {
    // The script function may remove the item from its menu, so this reference keeps the item
    // alive until the call is over.
    RefPtr<MenuItem> keep(item);
    callback->call("menu item function", [item](lua_State* S) {
      pushNode(S, item);
      return 1;
    });
  };
}

// MenuItem:create([fn]): an item of the size given by setContentSize, its
// looks from its children; fn(item) when it is tapped.
int menuItem_create(lua_State* L) {
  // Without a function the item gets a null callback; one can still be set later with
  // registerScriptTapHandler.
  const bool hasFunction = script_args::optFunction(L, 2);
  pushNode(L, MenuItem::create(hasFunction ? tapCallback(L, 2) : nullptr));
  return 1;
}

// Sets the callback through the same tapCallback as create, so the function gets the item as its
// argument here too. Unlike in create, the function is required.
int menuItem_registerScriptTapHandler(lua_State* L) {
  MenuItem* item = checkObject<MenuItem>(L, 1, "MenuItem");
  script_args::checkFunction(L, 2);
  item->setCallback(tapCallback(L, 2));
  return 0;
}

int menuItem_unregisterScriptTapHandler(lua_State* L) {
  checkObject<MenuItem>(L, 1, "MenuItem")->setCallback(nullptr);
  return 0;
}

// Follows Lua's idea of truth: a missing argument or nil disables the item, while 0 enables it.
int menuItem_setEnabled(lua_State* L) {
  checkObject<MenuItem>(L, 1, "MenuItem")->setEnabled(lua_toboolean(L, 2) != 0);
  return 0;
}

int menuItem_isEnabled(lua_State* L) {
  lua_pushboolean(L, checkObject<MenuItem>(L, 1, "MenuItem")->isEnabled());
  return 1;
}

int menuItem_isSelected(lua_State* L) {
  lua_pushboolean(L, checkObject<MenuItem>(L, 1, "MenuItem")->isSelected());
  return 1;
}

// Control buttons

struct EventName {
  const char* name;
  ControlEvent event;
};
// Read in both directions: eventsArg turns a name into its value and eventName a value into its
// name, so a new event needs just one row here.
const EventName kControlEvents[] = {
    {"touchDown", kControlEventTouchDown},         {"dragInside", kControlEventTouchDragInside},
    {"dragOutside", kControlEventTouchDragOutside}, {"touchUpInside", kControlEventTouchUpInside},
    {"touchUpOutside", kControlEventTouchUpOutside}, {"touchCancel", kControlEventTouchCancel},
};

// Expects a single event. The comparison is for equality, not for a shared bit, so a combination
// of several events gives "unknown".
const char* eventName(ControlEvent event) {
  for (const EventName& e : kControlEvents)
    if (e.event == event) return e.name;
  return "unknown";
}

// One event name, or a list of them.
unsigned eventsArg(lua_State* L, int index) {
  auto one = [L, index](const char* name) -> unsigned {
    for (const EventName& e : kControlEvents)
      if (std::strcmp(e.name, name) == 0) return e.event;
    // luaL_argerror does not return; the return after it only gives the lambda a value on that
    // path.
    luaL_argerror(L, index, lua_pushfstring(L, "unknown control event '%s'", name));
    return 0;
  };
  // lua_type is used rather than lua_isstring, which would also accept numbers.
  if (lua_type(L, index) == LUA_TSTRING) return one(lua_tostring(L, index));
  if (!lua_istable(L, index)) script_args::typeError(L, index, "event name or list of event names");
  // The events of a list are joined with OR: {"touchDown", "touchCancel"} gives
  // kControlEventTouchDown | kControlEventTouchCancel. A repeated name changes nothing, and an
  // empty list gives 0.
  unsigned events = 0;
  const int n = static_cast<int>(lua_objlen(L, index));
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(L, index, i);
    // A number is turned down before lua_tostring could convert it to a string.
    const char* name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    if (!name) {
      lua_pop(L, 1);
      luaL_argerror(L, index, lua_pushfstring(L, "item %d is no event name", i));
    }
    // The name is Lua's own string, so it is popped only after use. One pop per pass keeps the
    // stack level even for a list of any length.
    events |= one(name);
    lua_pop(L, 1);
  }
  return events;
}

// The background is optional, and with none ControlButton::create gets a null pointer. A node that
// already has a parent is refused, as in menu_create.
int controlButton_create(lua_State* L) {
  Node* background = nullptr;
  if (!lua_isnoneornil(L, 2)) {
    background = checkObject<Node>(L, 2, "Node");
    if (background->getParent()) return luaL_argerror(L, 2, "the node has a parent already");
  }
  pushNode(L, ControlButton::create(background));
  return 1;
}

// button:addHandleOfControlEvent(fn, events): fn(button, event name).
int controlButton_addHandleOfControlEvent(lua_State* L) {
  ControlButton* button = checkObject<ControlButton>(L, 1, "ControlButton");
  script_args::checkFunction(L, 2);
  // Read before the ScriptCallback is made, so a wrong event name raises its error with no
  // callback created yet.
  const unsigned events = eventsArg(L, 3);
  auto callback = std::make_shared<ScriptCallback>(L, 2);
  button->addHandler(events, [callback](ControlButton* b, ControlEvent event) {
    // The function may take the button out of the scene: it lives until the frame ends.
    b->retain();
    b->autorelease();
    callback->call("control button function", [b, event](lua_State* S) {
      pushNode(S, b);
      lua_pushstring(S, eventName(event));
      return 2;
    });
  });
  return 0;
}

// As with menu items, a missing argument counts as false and disables the button.
int controlButton_setEnabled(lua_State* L) {
  checkObject<ControlButton>(L, 1, "ControlButton")->setEnabled(lua_toboolean(L, 2) != 0);
  return 0;
}

int controlButton_isEnabled(lua_State* L) {
  lua_pushboolean(L, checkObject<ControlButton>(L, 1, "ControlButton")->isEnabled());
  return 1;
}

int controlButton_isHighlighted(lua_State* L) {
  lua_pushboolean(L, checkObject<ControlButton>(L, 1, "ControlButton")->isHighlighted());
  return 1;
}

}  // namespace

// Makes the three classes known to scripts under the names that checkObject is given above. The
// functions are local to this file, so a new one is out of reach for scripts until it has an entry
// here.
void registerControlBindings(lua_State* L) {
  script_args::registerClasses(
      L, {
             {"Menu", "Layer", {{"create", guarded<menu_create>}}},
             {"MenuItem",
              "Node",
              {{"create", guarded<menuItem_create>},
               {"registerScriptTapHandler", guarded<menuItem_registerScriptTapHandler>},
               {"unregisterScriptTapHandler", guarded<menuItem_unregisterScriptTapHandler>},
               {"setEnabled", guarded<menuItem_setEnabled>},
               {"isEnabled", guarded<menuItem_isEnabled>},
               {"isSelected", guarded<menuItem_isSelected>}}},
             {"ControlButton",
              "Layer",
              {{"create", guarded<controlButton_create>},
               {"addHandleOfControlEvent", guarded<controlButton_addHandleOfControlEvent>},
               {"setEnabled", guarded<controlButton_setEnabled>},
               {"isEnabled", guarded<controlButton_isEnabled>},
               {"isHighlighted", guarded<controlButton_isHighlighted>}}},
         });
}

}  // namespace engine
