// Edit boxes for scripts: their text and place holder, and a script
// function told when editing begins and when the text changes.
#include <memory>
#include <string>

#include <lua.hpp>

#include "engine/base/RefPtr.h"
#include "engine/scene/EditBox.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using bindings::pushNode;
using script_args::checkObject;
using script_args::guarded;
using script_args::optSize;
using script_args::optText;

// Lets scripts create edit boxes, read and set their text and place holder, and hear about
// editing. Methods other than create check `self` as an EditBox at index 1 and pass the call on to
// it. For events, a script function is wrapped in a ScriptEditBoxDelegate that the box is given.
// The box calls the delegate, which forwards the event name, the box and the text to the function.
int editBox_create(lua_State* L) {
  pushNode(L, EditBox::create(optSize(L, 2)));
  return 1;
}

// A missing text counts as "", so box:setText() clears the box. The place holder's setter has no
// such default and requires its argument.
int editBox_setText(lua_State* L) {
  checkObject<EditBox>(L, 1, "EditBox")->setText(optText(L, 2, ""));
  return 0;
}

int editBox_getText(lua_State* L) {
  lua_pushstring(L, checkObject<EditBox>(L, 1, "EditBox")->getText().c_str());
  return 1;
}

// Edit boxes: fn(event, box, text) with event "began" (the text input
// opens) or "changed" (the text was refreshed).
class ScriptEditBoxDelegate : public EditBoxDelegate {
 public:
  // The function at index is taken into m_callback here, so the delegate can call it long after
  // this Lua call has returned.
  ScriptEditBoxDelegate(lua_State* L, int index) : m_callback(L, index) {}
  // This event brings no text of its own, so the box's current text is read and sent. That way
  // both events reach the script with the same three arguments.
  void editBoxEditingDidBegin(EditBox* box) override { send("began", box, box->getText()); }
  void editBoxTextChanged(EditBox* box, const std::string& text) override { send("changed", box, text); }

 private:
  // Common path of both events. The values are pushed in the order of the script function's
  // parameters, and the 3 returned must match the number of pushes.
  void send(const char* event, EditBox* box, const std::string& text) {
    // The script function may remove the box, so a reference is held until the call is over.
    RefPtr<EditBox> keep(box);
    m_callback.call("edit box function", [&](lua_State* S) {
      lua_pushstring(S, event);
      pushNode(S, box);
      script_args::pushText(S, text);
      return 3;
    });
  }
  // Held by value, so the script function is kept for as long as the delegate exists.
  ScriptCallback m_callback;
};

// The argument is checked before the delegate is made, so anything but a function leaves the
// present delegate in place.
int editBox_registerScriptEditBoxHandler(lua_State* L) {
  EditBox* box = checkObject<EditBox>(L, 1, "EditBox");
  script_args::checkFunction(L, 2);
  box->setDelegate(std::make_shared<ScriptEditBoxDelegate>(L, 2));
  return 0;
}

// Sets an empty pointer as the delegate, so no further events are sent to the script function.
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

}  // namespace

// Script names on the left, functions on the right; a function of this file can be called from
// scripts only through its entry here.
void registerEditBoxBindings(lua_State* L) {
  script_args::addMethods(L, "EditBox",
                          {{"create", guarded<editBox_create>},
                           {"setText", guarded<editBox_setText>},
                           {"getText", guarded<editBox_getText>},
                           {"registerScriptEditBoxHandler", guarded<editBox_registerScriptEditBoxHandler>},
                           {"unregisterScriptEditBoxHandler", guarded<editBox_unregisterScriptEditBoxHandler>},
                           {"freshText", guarded<editBox_freshText>},
                           {"setPlaceHolder", guarded<editBox_setPlaceHolder>},
                           {"getPlaceHolder", guarded<editBox_getPlaceHolder>},
                           {"setMaxLength", guarded<editBox_setMaxLength>}});
}

}  // namespace engine
