// Key handlers of layers for scripts: fn(event, key) while the layer is in
// the running scene, event "pressed" or "released", key the name that
// engine.onKey gives ("back" for the device's back key).
#include <memory>

#include <lua.hpp>

#include "engine/scene/Layer.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using script_args::checkObject;
using script_args::guarded;

class ScriptKeyHandler : public LayerKeyHandler {
 public:
  ScriptKeyHandler(lua_State* L, int index) : m_callback(L, index) {}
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

void registerKeyBindings(lua_State* L) {
  script_args::addMethods(L, "Layer",
                          {{"registerScriptKeyHandler", guarded<layer_registerScriptKeyHandler>},
                           {"unregisterScriptKeyHandler", guarded<layer_unregisterScriptKeyHandler>}});
}

}  // namespace engine
