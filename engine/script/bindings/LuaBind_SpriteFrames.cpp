// Sprite frames from sprite sheets and frame animations, for scripts.
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/scene/AnimationCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using namespace bindings;
using script_args::checkObject;
using script_args::guarded;

// SpriteFrameCache:addSpriteFrames(sheet[, picture]) -> count, or nil and the reason.
int frameCache_addSpriteFrames(lua_State* L) {
  const char* sheet = script_args::checkText(L, 2);
  std::string error;
  // The picture argument is optional, and the error text is filled in by the cache for the failure
  // branch below.
  const int added =
      SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet, script_args::textOr(L, 3), &error);
  // Only a negative count is a failure. A result of 0 is still returned as a number, so scripts
  // should test for nil, not for 0, which is true in Lua anyway.
  if (added < 0) {
    lua_pushnil(L);
    script_args::pushText(L, error);
    return 2;
  }
  lua_pushinteger(L, added);
  return 1;
}

int frameCache_getSpriteFrame(lua_State* L) {
  pushObject(L, SpriteFrameCache::getInstance()->getSpriteFrameByName(script_args::checkText(L, 2)), "SpriteFrame");
  return 1;
}

int frameCache_removeSpriteFrameByName(lua_State* L) {
  SpriteFrameCache::getInstance()->removeSpriteFrameByName(script_args::checkText(L, 2));
  return 0;
}

// The state parameter has no name because no argument is read and nothing is returned.
int frameCache_removeSpriteFrames(lua_State*) {
  SpriteFrameCache::getInstance()->removeSpriteFrames();
  return 0;
}

int spriteFrame_getRect(lua_State* L) {
  script_args::pushRect(L, checkObject<SpriteFrame>(L, 1, "SpriteFrame")->getRect());
  return 1;
}

int spriteFrame_isRotated(lua_State* L) {
  lua_pushboolean(L, checkObject<SpriteFrame>(L, 1, "SpriteFrame")->isRotated());
  return 1;
}

// Animation:create(frames, delay): frames a list of SpriteFrame objects or
// cached frame names; nil and the first missing name when one is missing.
int animation_create(lua_State* L) {
  script_args::checkTable(L, 2);
  const double delay = script_args::checkNumber(L, 3);
  // Accepts delays above 0 and below 3600, both ends excluded. The test is written as a negated
  // range so that NaN is refused as well: its comparisons are all false, and the negation turns
  // that into an error.
  if (!(delay > 0 && delay < 3600)) return luaL_argerror(L, 3, "a delay above 0 seconds expected");
  std::vector<SpriteFrame*> frames;
  const int n = static_cast<int>(lua_objlen(L, 2));
  // An empty table is a script error, not a nil result, so nil from this function means a missing
  // frame name.
  if (n < 1) return luaL_argerror(L, 2, "at least one frame expected");
  for (int i = 1; i <= n; ++i) {
    // Pushes item i without calling metamethods; frameArg then reads it from the top of the stack.
    // Each pass must leave the stack as it found it, which is why the item is popped before the
    // next one.
    lua_rawgeti(L, 2, i);
    SpriteFrame* frame = frameArg(L, -1);
    if (!frame) {
      // A null frame has two causes. A string is a name that the cache does not know, which the
      // script can handle; anything else is a mistake in the call and raises an error with the
      // item's position. lua_type is used because lua_isstring would accept numbers too.
      if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        return luaL_argerror(L, 2, lua_pushfstring(L, "item %d is no SpriteFrame or frame name", i));
      }
      lua_pushnil(L);
      // The name is still on top when nil is pushed, so the two are swapped to put nil first. If
      // "run_03" is missing, the script receives nil, "run_03", and the items after it are not
      // looked at.
      lua_insert(L, -2);  // nil, the missing name
      return 2;
    }
    lua_pop(L, 1);
    // Order and repeats are kept: a list of a, b, a gives three entries, which allows a frame to
    // be shown again without a second copy in the cache.
    frames.push_back(frame);
  }
  pushObject(L, Animation::create(frames, static_cast<float>(delay)), "Animation");
  return 1;
}

int animation_getDuration(lua_State* L) {
  lua_pushnumber(L, checkObject<Animation>(L, 1, "Animation")->getDuration());
  return 1;
}

int animation_getFrameCount(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(checkObject<Animation>(L, 1, "Animation")->getFrames().size()));
  return 1;
}

// The animation comes before the name, so the name is argument 3 here but argument 2 in
// getAnimation and removeAnimation.
int animationCache_addAnimation(lua_State* L) {
  AnimationCache::getInstance()->addAnimation(checkObject<Animation>(L, 2, "Animation"), script_args::checkText(L, 3));
  return 0;
}

int animationCache_getAnimation(lua_State* L) {
  pushObject(L, AnimationCache::getInstance()->getAnimation(script_args::checkText(L, 2)), "Animation");
  return 1;
}

int animationCache_removeAnimation(lua_State* L) {
  AnimationCache::getInstance()->removeAnimation(script_args::checkText(L, 2));
  return 0;
}

}  // namespace

// Registers four classes in one call. The functions of the two caches read from index 2, so
// scripts must call them with a colon, although argument 1 is not used: the cache comes from
// getInstance. SpriteFrame has no create, so scripts get frames from the cache by name.
void registerSpriteFrameBindings(lua_State* L) {
  script_args::registerClasses(
      L, {
             {"SpriteFrameCache",
              "",
              {{"addSpriteFrames", guarded<frameCache_addSpriteFrames>},
               {"getSpriteFrame", guarded<frameCache_getSpriteFrame>},
               {"removeSpriteFrameByName", guarded<frameCache_removeSpriteFrameByName>},
               {"removeSpriteFrames", guarded<frameCache_removeSpriteFrames>}}},
             {"SpriteFrame",
              "",
              {{"getRect", guarded<spriteFrame_getRect>}, {"isRotated", guarded<spriteFrame_isRotated>}}},
             {"Animation",
              "",
              {{"create", guarded<animation_create>},
               {"getDuration", guarded<animation_getDuration>},
               {"getFrameCount", guarded<animation_getFrameCount>}}},
             {"AnimationCache",
              "",
              {{"addAnimation", guarded<animationCache_addAnimation>},
               {"getAnimation", guarded<animationCache_getAnimation>},
               {"removeAnimation", guarded<animationCache_removeAnimation>}}},
         });
}

}  // namespace engine
