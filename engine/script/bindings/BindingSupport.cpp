/*
 * Carries engine objects between C++ and scripts. pushNode sends a node out under the name classOf
 * finds for it, pushObject uses the name its caller gives, and both turn null into nil; frameArg
 * takes a frame in by name or as an object.
 */
#include "engine/script/bindings/BindingSupport.h"

#include <tolua++.h>

#include "engine/scene/ControlButton.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/script/ScriptArgs.h"

namespace engine {
namespace bindings {

namespace {

// The most specific bound class of a node.
const char* classOf(Node* node) {
  // The first match wins, so a class must be tested before its bases; placed after one, it would
  // go out under the base's name.
  if (dynamic_cast<LabelTTF*>(node)) return "LabelTTF";
  if (dynamic_cast<Sprite*>(node)) return "Sprite";
  if (dynamic_cast<SpriteBatchNode*>(node)) return "SpriteBatchNode";
  if (dynamic_cast<ScrollView*>(node)) return "ScrollView";
  if (dynamic_cast<EditBox*>(node)) return "EditBox";
  if (dynamic_cast<ControlButton*>(node)) return "ControlButton";
  if (dynamic_cast<Menu*>(node)) return "Menu";
  if (dynamic_cast<MenuItem*>(node)) return "MenuItem";
  if (dynamic_cast<LayerColor*>(node)) return "LayerColor";
  if (dynamic_cast<Layer*>(node)) return "Layer";
  if (dynamic_cast<Scene*>(node)) return "Scene";
  return "Node";
}

}  // namespace

void pushNode(lua_State* L, Node* node) {
  if (!node) {
    lua_pushnil(L);
    return;
  }
  // tolua takes a void pointer, so the node goes in as a Ref*, the same kind of address that
  // pushObject hands over.
  tolua_pushusertype(L, static_cast<Ref*>(node), classOf(node));
}

void pushObject(lua_State* L, Ref* object, const char* className) {
  if (!object)
    lua_pushnil(L);
  else
    tolua_pushusertype(L, object, className);
}

SpriteFrame* frameArg(lua_State* L, int index) {
  // lua_isstring would accept a number too; here only a true string counts as a name.
  if (lua_type(L, index) == LUA_TSTRING)
    return SpriteFrameCache::getInstance()->getSpriteFrameByName(lua_tostring(L, index));
  return script_args::object<SpriteFrame>(L, index);
}

}  // namespace bindings
}  // namespace engine
