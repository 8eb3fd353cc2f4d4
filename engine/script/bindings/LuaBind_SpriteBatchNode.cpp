// Sprite batch nodes for scripts: many sprites of one picture in one draw.
#include <cstddef>

#include <lua.hpp>

#include "engine/render/Texture2D.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using bindings::pushNode;
using script_args::checkObject;
using script_args::guarded;

// SpriteBatchNode:create(file[, capacity]): nil when the picture cannot be loaded.
int spriteBatchNode_create(lua_State* L) {
  const char* file = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
  const double capacity = script_args::optNumber(L, 3, double(SpriteBatchNode::kDefaultCapacity));
  const size_t bounded = capacity >= 1 && capacity <= 65536 ? size_t(capacity) : SpriteBatchNode::kDefaultCapacity;
  pushNode(L, file ? SpriteBatchNode::create(file, bounded) : nullptr);
  return 1;
}

int spriteBatchNode_getTexture(lua_State* L) {
  bindings::pushObject(L, checkObject<SpriteBatchNode>(L, 1, "SpriteBatchNode")->getTexture(), "Texture2D");
  return 1;
}

}  // namespace

void registerSpriteBatchNodeBindings(lua_State* L) {
  script_args::addMethods(L, "SpriteBatchNode",
                          {{"create", guarded<spriteBatchNode_create>},
                           {"getTexture", guarded<spriteBatchNode_getTexture>}});
}

}  // namespace engine
