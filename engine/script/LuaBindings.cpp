/*
 * Prepares a Lua state for engine scripts: it declares the engine classes, runs the binding
 * functions of each area and puts scheduling and path functions into the table `engine`. Functions
 * of the `tolua` table are replaced by wrappers that check the kinds of their arguments and then
 * call the original, kept as an upvalue. For that the `tolua` table must exist before
 * registerEngineBindings runs; otherwise the wrapping step changes nothing. A scheduled script
 * function belongs to its scheduler entry, and the script holds only a numeric id.
 */
#include "engine/script/LuaBindings.h"

#include <memory>

#include <lua.hpp>
#include <tolua++.h>

#include "engine/base/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/script/InputBindings.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using script_args::guarded;

// engine table

int engine_scheduleScript(lua_State* L) {
  script_args::checkFunction(L, 1);
  const float interval = script_args::optFloat(L, 2);
  // The entry owns the callback: removing the entry lets the function go.
  auto callback = std::make_shared<ScriptCallback>(L, 1);
  // Copies of the lambda share one ScriptCallback through the shared_ptr. The elapsed time is the
  // script function's single argument.
  const unsigned id = Director::getInstance()->getScheduler()->scheduleScriptFunc(
      [callback](float elapsed) {
        callback->call("scheduled script function", [elapsed](lua_State* S) {
          lua_pushnumber(S, elapsed);
          return 1;
        });
      },
      interval, false);
  // Lua's usual number type is a double, which holds a 32-bit id exactly, so the same value comes
  // back in unscheduleScript.
  lua_pushnumber(L, id);
  return 1;
}

int engine_unscheduleScript(lua_State* L) {
  // Converting a negative or too large double straight to unsigned is undefined in C++, so the
  // script's number goes through saturate.
  Director::getInstance()->getScheduler()->unscheduleScriptEntry(
      script_args::saturate<unsigned>(script_args::checkNumber(L, 1)));
  return 0;
}

int engine_writablePath(lua_State* L) {
  lua_pushstring(L, FileUtils::getInstance()->getWritablePath().c_str());
  return 1;
}

// The engine's classes and their bases, in the order scripts have always
// seen them made; each class's methods come from its own file.
void registerClasses(lua_State* L) {
  // Each base stands before the classes that name it, such as Layer before ControlButton and
  // ControlButton before EditBox; keep that when adding a class.
  script_args::registerClasses(L, {
                                      {"Director", "", {}},
                                      {"Node", "", {}},
                                      {"Scene", "Node", {}},
                                      {"Layer", "Node", {}},
                                      {"LayerColor", "Layer", {}},
                                      {"Sprite", "Node", {}},
                                      {"SpriteBatchNode", "Node", {}},
                                      {"Texture2D", "", {}},
                                      {"LabelTTF", "Sprite", {}},
                                      {"ControlButton", "Layer", {}},
                                      {"EditBox", "ControlButton", {}},
                                      {"ScrollView", "Layer", {}},
                                  });
  registerValueBindings(L);
}

// The functions of the `tolua` table trust their arguments' types. Each is
// wrapped so that it runs only with arguments of the kinds it needs; any
// other call is a script error.
bool isToluaObject(lua_State* L, int index) { return script_args::className(L, index) != nullptr; }

// lua_isnil is false for an argument left out, so only a nil actually passed is accepted.
bool tableOrNil(lua_State* L, int index) { return lua_istable(L, index) || lua_isnil(L, index); }

// Calls the original (upvalue 1) with copies of the arguments.
int callOriginal(lua_State* L) {
  // Must run in the wrapper's own frame, where upvalue 1 is the function bound by
  // hardenToluaTable. The arguments stay below their copies, and the call replaces function and
  // copies with the results: 2 arguments and 1 result leave a top of 3, so 3 - 2 = 1 is returned.
  const int count = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  for (int i = 1; i <= count; ++i) lua_pushvalue(L, i);
  lua_call(L, count, LUA_MULTRET);
  return lua_gettop(L) - count;
}

int tolua_inherit(lua_State* L) {
  if (!lua_istable(L, 1)) return script_args::typeError(L, 1, "table");
  if (!isToluaObject(L, 2)) return script_args::typeError(L, 2, "engine object");
  return callOriginal(L);
}

int tolua_setpeer(lua_State* L) {
  if (!isToluaObject(L, 1)) return script_args::typeError(L, 1, "engine object");
  if (!tableOrNil(L, 2)) return script_args::typeError(L, 2, "table");
  // Cuts off extra arguments, so the original gets just the two that were checked.
  lua_settop(L, 2);
  return callOriginal(L);
}

// Serves both getpeer and releaseownership: each closure carries its own original as upvalue.
int tolua_objectOnly(lua_State* L) {
  if (!isToluaObject(L, 1)) return script_args::typeError(L, 1, "engine object");
  return callOriginal(L);
}

int tolua_cast(lua_State* L) {
  if (!lua_isuserdata(L, 1) && !lua_isnil(L, 1)) return script_args::typeError(L, 1, "engine object");
  // Called for its check alone; the original reads the text from the stack itself.
  script_args::checkText(L, 2);
  return callOriginal(L);
}

void hardenToluaTable(lua_State* L) {
  lua_getglobal(L, "tolua");
  // Without the global there is still a nil on the stack, which must be popped to leave the stack
  // level.
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  const script_args::Function checked[] = {
      {"inherit", guarded<tolua_inherit>},          {"setpeer", guarded<tolua_setpeer>},
      {"getpeer", guarded<tolua_objectOnly>},       {"releaseownership", guarded<tolua_objectOnly>},
      {"cast", guarded<tolua_cast>},
  };
  for (const script_args::Function& f : checked) {
    lua_getfield(L, -1, f.name);
    // A name the table lacks is skipped, so no wrapper is bound to a nil original.
    if (!lua_isfunction(L, -1)) {
      lua_pop(L, 1);
      continue;
    }
    // Takes the original off the stack as the upvalue, which leaves the table at -2 for
    // lua_setfield. Running this twice on one state would wrap the wrappers.
    lua_pushcclosure(L, f.function, 1);
    lua_setfield(L, -2, f.name);
  }
  // Scripts may own values again, never engine objects.
  lua_pushcfunction(L, guarded<script_args::takeOwnership>);
  // Unlike the wrappers above, this one is bound without the original and is set even if the table
  // had no such function.
  lua_setfield(L, -2, "takeownership");
  lua_pop(L, 1);
}

}  // namespace

void registerEngineBindings(lua_State* L) {
  // Declared first, so the classes exist when the functions below add to them.
  registerClasses(L);
  registerDirectorBindings(L);
  registerSceneBindings(L);
  registerSpriteBindings(L);
  registerSpriteBatchNodeBindings(L);
  registerTextureBindings(L);
  registerLabelBindings(L);
  registerEditBoxBindings(L);
  registerScrollViewBindings(L);
  hardenToluaTable(L);
  script_args::registerTable(L, "engine",
                             {
                                 {"scheduleScript", guarded<engine_scheduleScript>},
                                 {"unscheduleScript", guarded<engine_unscheduleScript>},
                                 {"writablePath", guarded<engine_writablePath>},
                             });
  // Fills the same `engine` table as the call just above, so registerTable has to extend a table
  // that exists; replacing it would lose the scheduling functions.
  registerInputBindings(L);
  registerLayerBindings(L);
  registerNodeBindings(L);
  registerActionBindings(L);
  registerSpriteFrameBindings(L);
  registerAudioBindings(L);
  registerControlBindings(L);
  registerAppBindings(L);
}

}  // namespace engine
