// Menus, menu items, control buttons and edit boxes with script callbacks,
// and the layout of labels (size, alignment, word wrap in a box).
#include <cstring>
#include <memory>
#include <string>

#include <lua.hpp>

#include "engine/base/RefPtr.h"
#include "engine/scene/ControlButton.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/LabelTTF.h"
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
    MenuItem* item = checkObject<MenuItem>(L, i, "MenuItem");
    if (item->getParent()) return luaL_argerror(L, i, "the item has a parent already");
    menu->addChild(item);
  }
  pushNode(L, menu);
  return 1;
}

MenuItem::Callback tapCallback(lua_State* L, int index) {
  auto callback = std::make_shared<ScriptCallback>(L, index);
  return [callback](MenuItem* item) {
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
  const bool hasFunction = script_args::optFunction(L, 2);
  pushNode(L, MenuItem::create(hasFunction ? tapCallback(L, 2) : nullptr));
  return 1;
}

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
const EventName kControlEvents[] = {
    {"touchDown", kControlEventTouchDown},         {"dragInside", kControlEventTouchDragInside},
    {"dragOutside", kControlEventTouchDragOutside}, {"touchUpInside", kControlEventTouchUpInside},
    {"touchUpOutside", kControlEventTouchUpOutside}, {"touchCancel", kControlEventTouchCancel},
};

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
    luaL_argerror(L, index, lua_pushfstring(L, "unknown control event '%s'", name));
    return 0;
  };
  if (lua_type(L, index) == LUA_TSTRING) return one(lua_tostring(L, index));
  if (!lua_istable(L, index)) script_args::typeError(L, index, "event name or list of event names");
  unsigned events = 0;
  const int n = static_cast<int>(lua_objlen(L, index));
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(L, index, i);
    const char* name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    if (!name) {
      lua_pop(L, 1);
      luaL_argerror(L, index, lua_pushfstring(L, "item %d is no event name", i));
    }
    events |= one(name);
    lua_pop(L, 1);
  }
  return events;
}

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

// Edit boxes: fn(event, box, text) with event "began" (the text input
// opens) or "changed" (the text was refreshed).
class ScriptEditBoxDelegate : public EditBoxDelegate {
 public:
  ScriptEditBoxDelegate(lua_State* L, int index) : m_callback(L, index) {}
  void editBoxEditingDidBegin(EditBox* box) override { send("began", box, box->getText()); }
  void editBoxTextChanged(EditBox* box, const std::string& text) override { send("changed", box, text); }

 private:
  void send(const char* event, EditBox* box, const std::string& text) {
    RefPtr<EditBox> keep(box);
    m_callback.call("edit box function", [&](lua_State* S) {
      lua_pushstring(S, event);
      pushNode(S, box);
      script_args::pushText(S, text);
      return 3;
    });
  }
  ScriptCallback m_callback;
};

int editBox_registerScriptEditBoxHandler(lua_State* L) {
  EditBox* box = checkObject<EditBox>(L, 1, "EditBox");
  script_args::checkFunction(L, 2);
  box->setDelegate(std::make_shared<ScriptEditBoxDelegate>(L, 2));
  return 0;
}

int editBox_unregisterScriptEditBoxHandler(lua_State* L) {
  checkObject<EditBox>(L, 1, "EditBox")->setDelegate(std::shared_ptr<EditBoxDelegate>());
  return 0;
}

int editBox_freshText(lua_State* L) {
  checkObject<EditBox>(L, 1, "EditBox")->freshText(script_args::checkText(L, 2));
  return 0;
}

int editBox_setPlaceHolder(lua_State* L) {
  checkObject<EditBox>(L, 1, "EditBox")->setPlaceHolder(script_args::checkText(L, 2));
  return 0;
}

int editBox_getPlaceHolder(lua_State* L) {
  script_args::pushText(L, checkObject<EditBox>(L, 1, "EditBox")->getPlaceHolder());
  return 1;
}

int editBox_setMaxLength(lua_State* L) {
  checkObject<EditBox>(L, 1, "EditBox")->setMaxLength(script_args::checkInteger(L, 2));
  return 0;
}

// Labels

TextHAlignment hAlignArg(lua_State* L, int index) {
  const char* name = script_args::checkText(L, index);
  if (std::strcmp(name, "left") == 0) return TextHAlignment::LEFT;
  if (std::strcmp(name, "center") == 0) return TextHAlignment::CENTER;
  if (std::strcmp(name, "right") == 0) return TextHAlignment::RIGHT;
  luaL_argerror(L, index, "\"left\", \"center\" or \"right\" expected");
  return TextHAlignment::CENTER;
}

TextVAlignment vAlignArg(lua_State* L, int index) {
  const char* name = script_args::checkText(L, index);
  if (std::strcmp(name, "top") == 0) return TextVAlignment::TOP;
  if (std::strcmp(name, "center") == 0) return TextVAlignment::CENTER;
  if (std::strcmp(name, "bottom") == 0) return TextVAlignment::BOTTOM;
  luaL_argerror(L, index, "\"top\", \"center\" or \"bottom\" expected");
  return TextVAlignment::TOP;
}

LabelTTF* label(lua_State* L) { return checkObject<LabelTTF>(L, 1, "LabelTTF"); }

// label:setDimensions(width, height), (Size) or ({width =, height =}): the box;
// 0 for a free side.
int label_setDimensions(lua_State* L) {
  LabelTTF* self = label(L);
  self->setDimensions(script_args::checkSize(L, 2));
  return 0;
}

int label_getDimensions(lua_State* L) {
  script_args::pushSize(L, label(L)->getDimensions());
  return 1;
}

int label_setHorizontalAlignment(lua_State* L) {
  label(L)->setHorizontalAlignment(hAlignArg(L, 2));
  return 0;
}

int label_setVerticalAlignment(lua_State* L) {
  label(L)->setVerticalAlignment(vAlignArg(L, 2));
  return 0;
}

int label_setFontSize(lua_State* L) {
  const double size = script_args::checkNumber(L, 2);
  if (!(size > 0)) return luaL_argerror(L, 2, "a size above 0 expected");
  label(L)->setFontSize(static_cast<float>(size));
  return 0;
}

int label_getFontSize(lua_State* L) {
  lua_pushnumber(L, label(L)->getFontSize());
  return 1;
}

int label_setFontName(lua_State* L) {
  label(L)->setFontName(script_args::checkText(L, 2));
  return 0;
}

}  // namespace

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
  script_args::addMethods(L, "EditBox",
                          {{"registerScriptEditBoxHandler", guarded<editBox_registerScriptEditBoxHandler>},
                           {"unregisterScriptEditBoxHandler", guarded<editBox_unregisterScriptEditBoxHandler>},
                           {"freshText", guarded<editBox_freshText>},
                           {"setPlaceHolder", guarded<editBox_setPlaceHolder>},
                           {"getPlaceHolder", guarded<editBox_getPlaceHolder>},
                           {"setMaxLength", guarded<editBox_setMaxLength>}});
  script_args::addMethods(L, "LabelTTF",
                          {{"setDimensions", guarded<label_setDimensions>},
                           {"getDimensions", guarded<label_getDimensions>},
                           {"setHorizontalAlignment", guarded<label_setHorizontalAlignment>},
                           {"setVerticalAlignment", guarded<label_setVerticalAlignment>},
                           {"setFontSize", guarded<label_setFontSize>},
                           {"getFontSize", guarded<label_getFontSize>},
                           {"setFontName", guarded<label_setFontName>}});
}

}  // namespace engine
