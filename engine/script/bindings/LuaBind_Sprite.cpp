// Sprites for scripts: from a picture or a frame, the part of the picture
// shown, flipping and the texture.
#include <lua.hpp>

#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using bindings::frameArg;
using bindings::pushNode;
using script_args::checkObject;
using script_args::guarded;
using script_args::object;

// Sprite:create([file]): nil when the picture cannot be loaded.
int sprite_create(lua_State* L) {
  const char* file = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
  pushNode(L, file ? Sprite::create(file) : Sprite::create());
  return 1;
}

// sprite:setTextureRect(rect[, rotated]), ({x =, y =, width =, height =}[, rotated])
// or (x, y, w, h[, rotated]).
int sprite_setTextureRect(lua_State* L) {
  Sprite* self = checkObject<Sprite>(L, 1, "Sprite");
  int next = 0;
  const Rect rect = script_args::optRect(L, 2, &next);
  self->setTextureRect(rect, lua_toboolean(L, next) != 0, rect.size, Vec2());
  return 0;
}

int sprite_setFlipX(lua_State* L) {
  checkObject<Sprite>(L, 1, "Sprite")->setFlipX(lua_toboolean(L, 2) != 0);
  return 0;
}

int sprite_setFlipY(lua_State* L) {
  checkObject<Sprite>(L, 1, "Sprite")->setFlipY(lua_toboolean(L, 2) != 0);
  return 0;
}

int sprite_getTexture(lua_State* L) {
  bindings::pushObject(L, checkObject<Sprite>(L, 1, "Sprite")->getTexture(), "Texture2D");
  return 1;
}

// Anything but a live texture gives the plain sprite's white.
int sprite_setTexture(lua_State* L) {
  checkObject<Sprite>(L, 1, "Sprite")->setTexture(object<Texture2D>(L, 2));
  return 0;
}

int sprite_createWithSpriteFrameName(lua_State* L) {
  pushNode(L, Sprite::createWithSpriteFrame(SpriteFrameCache::getInstance()->needSpriteFrame(
                  script_args::checkText(L, 2), "Sprite:createWithSpriteFrameName")));
  return 1;
}

int sprite_createWithSpriteFrame(lua_State* L) {
  pushNode(L, Sprite::createWithSpriteFrame(checkObject<SpriteFrame>(L, 2, "SpriteFrame")));
  return 1;
}

// sprite:setSpriteFrame(frame or name); false when there is no such frame.
int sprite_setSpriteFrame(lua_State* L) {
  Sprite* self = checkObject<Sprite>(L, 1, "Sprite");
  if (lua_type(L, 2) != LUA_TSTRING && !script_args::object<SpriteFrame>(L, 2))
    return script_args::typeError(L, 2, "SpriteFrame or frame name");
  SpriteFrame* frame = frameArg(L, 2);
  if (frame) self->setSpriteFrame(frame);
  lua_pushboolean(L, frame != nullptr);
  return 1;
}

}  // namespace

void registerSpriteBindings(lua_State* L) {
  script_args::addMethods(L, "Sprite",
                          {{"create", guarded<sprite_create>},
                           {"setTextureRect", guarded<sprite_setTextureRect>},
                           {"setFlipX", guarded<sprite_setFlipX>},
                           {"setFlipY", guarded<sprite_setFlipY>},
                           {"getTexture", guarded<sprite_getTexture>},
                           {"setTexture", guarded<sprite_setTexture>},
                           {"createWithSpriteFrameName", guarded<sprite_createWithSpriteFrameName>},
                           {"createWithSpriteFrame", guarded<sprite_createWithSpriteFrame>},
                           {"setSpriteFrame", guarded<sprite_setSpriteFrame>}});
}

}  // namespace engine
