// The skeleton rows of the UI module: skeleton animation nodes, their data
// cache, their end handlers and the shared sound-event handler.
#include "src/ui/ScriptBind_UI.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/SkeletonSoundEvent.h"
#include "src/ui/SkeletonDataCache.h"

namespace ui_bind {

using script_args::pushText;

namespace {

// A list of texts as a sequence table.
template <class List, class Name>
int pushNames(lua_State* L, const List& list, Name name) {
  // The size is known up front, so the array part is allocated once; the table stays on top of the
  // stack as the single result.
  lua_createtable(L, static_cast<int>(list.size()), 0);
  int i = 0;
  for (const auto& item : list) {
    script_args::pushText(L, name(item));
    // With the text on top, the table sits at -2, and lua_rawseti pops the text again. The counter
    // is raised before use, so three items take keys 1, 2 and 3, and an empty list gives an empty
    // table, not nil.
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

// Skin names from the sequence table at `index`; false when it is no table,
// holds anything else or more than a character is ever made of.
bool skinNames(lua_State* L, int index, std::vector<std::string>* out) {
  constexpr size_t kMaxParts = 256;
  if (!lua_istable(L, index)) return false;
  const size_t count = lua_objlen(L, index);
  if (count > kMaxParts) return false;
  // Names are appended as they are read, so after a false result `out` may hold the names ahead of
  // the bad entry and must not be used.
  for (size_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, index, static_cast<int>(i));
    // lua_type is used because lua_isstring also accepts numbers; an entry such as 5 makes the
    // list fail.
    const bool isText = lua_type(L, -1) == LUA_TSTRING;
    // The text is copied before the pop, since Lua guarantees the pointer only while the value is
    // on the stack.
    if (isText) out->push_back(lua_tostring(L, -1));
    lua_pop(L, 1);
    if (!isText) return false;
  }
  return true;
}

}  // namespace

// A node argument is a live skeleton animation node or counts as missing.
using engine::spine::SkeletonAnimation;

// Any argument that is not a function clears the handler; the result is
// always true. A reload leaves the handler in place, calling nothing until
// the new scripts register again; replacing it lets the old function go.
int combatSoundRegister(lua_State* L) {
  // Shared ownership lets copies of the handler lambda refer to one and the same callback.
  std::shared_ptr<engine::ScriptCallback> callback = engine::ScriptCallback::take(L, 1);
  if (!callback) {
    engine::SkeletonSoundEvent::m_soundHandler = nullptr;
  } else {
    engine::SkeletonSoundEvent::m_soundHandler = [callback](const std::string& sound) {
      // The inner lambda borrows `sound`, so it has to run before the handler returns. It pushes
      // to the state it is handed, not to the one that registered, and returns the number of
      // values pushed.
      callback->call("skeleton sound event", [&sound](lua_State* L) {
        pushText(L, sound);
        return 1;
      });
    };
  }
  lua_pushboolean(L, 1);
  return 1;
}

// Builds a node on data from the shared cache. If no node can be made the script gets no result,
// which it reads as nil.
int CreateAnmiSpine(lua_State* L) {
  auto data = SkeletonDataCache::getInstance()->GetSkeletonData(script_args::textOr(L, 1), script_args::textOr(L, 2),
                                                                script_args::floatNumber(L, 3, 1));
  SkeletonAnimation* node = SkeletonAnimation::createWithData(std::move(data));
  if (!node) return 0;
  node->setTimeScale(script_args::floatNumber(L, 4, 1));
  // With a default mix of 0, a change between animations switches at once unless SetSpineMix has
  // set a time for that pair.
  node->getStateData().setDefaultMix(0);
  pushObject(L, node);
  return 1;
}

// Makes the same cache request as CreateAnmiSpine, fallback of 1 included, and drops the answer;
// it is of use for what the cache keeps.
int CacheSpineResources(lua_State* L) {
  SkeletonDataCache::getInstance()->GetSkeletonData(script_args::textOr(L, 1), script_args::textOr(L, 2),
                                                    script_args::floatNumber(L, 3, 1));
  return 0;
}

int ClearSpineSkeletonCache(lua_State*) {
  SkeletonDataCache::getInstance()->ClearCache();
  return 0;
}

// True also comes back when the node is missing, so it is no proof that something plays; false
// means the animation was not found.
int PlaySpineAnimation(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  if (!node) {
    lua_pushboolean(L, 1);
    return 1;
  }
  const std::string name = script_args::textOr(L, 2);
  const bool loop = script_args::boolean(L, 3);
  const float start = script_args::floatNumber(L, 4);
  const int track = script_args::integer(L, 5);
  // The setup pose comes back first, so that what the last animation changed and the new one does
  // not key is not left standing.
  node->getSkeleton().setToSetupPose();
  // The old handler goes before setAnimation, so an end raised by the replacement finds nobody to
  // call. It stays cleared even if the new name is not found.
  node->clearEndHandler();
  engine::spine::TrackEntry* entry = node->setAnimation(track, name, loop);
  node->update(0);
  if (!entry) {
    engine::log("skeleton %s has no animation with name:%s", node->getSkeletonData()->name.c_str(), name.c_str());
    lua_pushboolean(L, 0);
    return 1;
  }
  if (std::shared_ptr<engine::ScriptCallback> callback = engine::ScriptCallback::take(L, 6)) {
    node->setEndHandler(entry, [callback](const engine::spine::TrackEntry& ended) {
      callback->call("skeleton animation end", [&ended](lua_State* L) {
        // The script function receives four arguments: track index, animation name, the fixed text
        // and 0. The returned count must match the pushes.
        lua_pushinteger(L, ended.trackIndex);
        pushText(L, ended.animation->name);
        lua_pushstring(L, "AnimationEnd");
        lua_pushinteger(L, 0);
        return 4;
      });
    });
  }
  // The offset is added after update(0), so an entry at 0 with a start of 0.5 goes on from 0.5.
  entry->trackTime += start;
  lua_pushboolean(L, 1);
  return 1;
}

// A missing node, a missing name and an unknown animation give 0, just as an animation of no
// length does. Time scales are not counted in.
int GetSpineAnimationLength(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  const char* name = script_args::text(L, 2);
  const engine::spine::Animation* animation = node && name ? node->getSkeletonData()->findAnimation(name) : nullptr;
  lua_pushnumber(L, animation ? animation->duration : 0);
  return 1;
}

int SetSpineMix(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  const char* from = script_args::text(L, 2);
  const char* to = script_args::text(L, 3);
  if (node && from && to) node->setMix(from, to, script_args::floatNumber(L, 4));
  return 0;
}

// False covers a missing node as well as a failed binding, but only the failed binding is logged.
int Spine_BindSlot(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  engine::Node* bound = script_args::object<engine::Node>(L, 3);
  const std::string slot = script_args::textOr(L, 2);
  bool done = false;
  if (node && bound) {
    done = node->bindNodeToSlot(slot, bound, script_args::boolean(L, 4));
    if (!done) engine::log("skeleton %s has no bone with name:%s", node->getSkeletonData()->name.c_str(), slot.c_str());
  }
  lua_pushboolean(L, done);
  return 1;
}

int Spine_GetSlotPos(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  engine::Vec2 position;
  if (!node || !node->getSlotBonePosition(script_args::textOr(L, 2), &position)) return 0;
  const engine::Vec2 world = node->convertToWorldSpace(position);
  lua_pushnumber(L, world.x);
  lua_pushnumber(L, world.y);
  return 2;
}

// Uses the same lookup as Spine_GetSlotPos but leaves out the world conversion, so the position
// stays in the node's own space.
int Spine_GetSlotRelativePos(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  engine::Vec2 position;
  if (!node || !node->getSlotBonePosition(script_args::textOr(L, 2), &position)) return 0;
  lua_pushnumber(L, position.x);
  lua_pushnumber(L, position.y);
  return 2;
}

int Spine_SetSkin(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  if (node) node->setSkin(script_args::textOr(L, 2));
  return 0;
}

int Spine_GetAnimations(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  if (!node) return 0;
  // Animations and skins are reached through pointers, bones and slots as plain values, hence the
  // differing lambdas.
  return pushNames(L, node->getSkeletonData()->animations, [](const auto& a) { return a->name; });
}

int Spine_GetSkins(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  if (!node) return 0;
  return pushNames(L, node->getSkeletonData()->skins, [](const auto& s) { return s->getName(); });
}

int Spine_GetBones(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  if (!node) return 0;
  return pushNames(L, node->getSkeletonData()->bones, [](const auto& b) { return b.name; });
}

int Spine_GetSlots(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  if (!node) return 0;
  return pushNames(L, node->getSkeletonData()->slots, [](const auto& s) { return s.name; });
}

int Spine_SetSkins(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  std::vector<std::string> names;
  // The && order means setSkins sees a list only after every entry has passed; an empty table
  // passes and hands it an empty list.
  const bool done = node && skinNames(L, 2, &names) && node->setSkins(names);
  lua_pushboolean(L, done);
  return 1;
}

int Spine_GetBoneWorld(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  const char* name = script_args::text(L, 2);
  if (!node || !name) return 0;
  const engine::spine::Skeleton& skeleton = node->getSkeleton();
  const int bone = skeleton.findBone(name);
  // The sign is tested before the number is used as an index; an inactive bone counts as missing.
  if (bone < 0 || !skeleton.bones()[bone].active) return 0;
  const engine::spine::Bone& b = skeleton.bones()[bone];
  lua_pushnumber(L, b.worldX);
  lua_pushnumber(L, b.worldY);
  lua_pushnumber(L, b.worldRotationX());
  return 3;
}

int Spine_SetConstraintMix(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  const char* name = script_args::text(L, 2);
  bool done = false;
  if (node && name) {
    // Nil and 0 differ here: nil clears the mix, 0 sets it to 0.
    if (lua_isnoneornil(L, 3))
      done = node->clearConstraintMix(name);
    else
      done = node->setConstraintMix(name, script_args::floatNumber(L, 3));
  }
  lua_pushboolean(L, done);
  return 1;
}

int Spine_SetBonePosition(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  const char* name = script_args::text(L, 2);
  bool done = false;
  if (node && name) {
    engine::spine::Skeleton& skeleton = node->getSkeleton();
    const int bone = skeleton.findBone(name);
    // A number no float holds is refused like NaN, not cast (undefined).
    const float x = script_args::floatNumber(L, 3), y = script_args::floatNumber(L, 4);
    // Nil is tested on the stack, ahead of the numbers, because a missing x asks for a release,
    // whatever y holds.
    if (lua_isnoneornil(L, 3))
      done = skeleton.releaseBonePosition(bone);
    else if (std::isfinite(x) && std::isfinite(y))
      done = skeleton.holdBonePosition(bone, x, y);
  }
  lua_pushboolean(L, done);
  return 1;
}

int Spine_ResetPhysics(lua_State* L) {
  if (SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1)) node->getSkeleton().resetPhysics();
  return 0;
}

// Sets a value shared by skeleton nodes, unlike argument 4 of CreateAnmiSpine, which scales one
// node.
int Spin_SeteTimeScale(lua_State* L) {
  SkeletonAnimation::setGlobalTimeScale(script_args::floatNumber(L, 1, 1));
  return 0;
}

}  // namespace ui_bind
