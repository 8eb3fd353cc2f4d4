// Scenes for scripts.
#include <lua.hpp>

#include "engine/scene/Scene.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using bindings::pushNode;
using script_args::guarded;

// Gives scripts Scene:create, which makes an engine scene and returns it through pushNode, as
// Node:create does with a plain node; it reads no arguments.
int scene_create(lua_State* L) {
  pushNode(L, Scene::create());
  return 1;
}

}  // namespace

void registerSceneBindings(lua_State* L) {
  script_args::addMethods(L, "Scene", {{"create", guarded<scene_create>}});
}

}  // namespace engine
