// Node operations for scripts beyond building a scene: removal, lookup by
// tag and name, z order, colour, scale, and the node's own scheduled script
// functions (they pause with the node and end with its cleanup).
#include <memory>
#include <string>

#include <lua.hpp>

#include "engine/scene/Node.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using namespace bindings;
using script_args::checkObject;
using script_args::guarded;

Node* self(lua_State* L) { return checkObject<Node>(L, 1, "Node"); }

int node_removeChild(lua_State* L) {
  Node* node = self(L);
  Node* child = checkObject<Node>(L, 2, "Node");
  if (child->getParent() != node) return luaL_argerror(L, 2, "not a child of this node");
  node->removeChild(child, script_args::boolean(L, 3, true));
  return 0;
}

int node_removeFromParentAndCleanup(lua_State* L) {
  Node* node = self(L);
  if (Node* parent = node->getParent()) parent->removeChild(node, script_args::boolean(L, 2, true));
  return 0;
}

int node_removeAllChildren(lua_State* L) {
  self(L)->removeAllChildren(script_args::boolean(L, 2, true));
  return 0;
}

int node_getChildByName(lua_State* L) {
  pushNode(L, self(L)->getChildByName(script_args::checkText(L, 2)));
  return 1;
}

int node_getChildren(lua_State* L) {
  const std::vector<Node*>& children = self(L)->getChildren();
  lua_createtable(L, static_cast<int>(children.size()), 0);
  int i = 0;
  for (Node* child : children) {
    pushNode(L, child);
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

int node_setName(lua_State* L) {
  self(L)->setName(script_args::checkText(L, 2));
  return 0;
}

int node_getName(lua_State* L) {
  script_args::pushText(L, self(L)->getName());
  return 1;
}

int node_getLocalZOrder(lua_State* L) {
  lua_pushinteger(L, self(L)->getLocalZOrder());
  return 1;
}

int node_getColor(lua_State* L) {
  script_args::pushColor(L, self(L)->getColor());
  return 1;
}

int node_setScaleX(lua_State* L) {
  self(L)->setScaleX(script_args::checkFloat(L, 2));
  return 0;
}

int node_setScaleY(lua_State* L) {
  self(L)->setScaleY(script_args::checkFloat(L, 2));
  return 0;
}

int node_getScaleX(lua_State* L) {
  lua_pushnumber(L, self(L)->getScaleX());
  return 1;
}

int node_getScaleY(lua_State* L) {
  lua_pushnumber(L, self(L)->getScaleY());
  return 1;
}

int node_getAnchorPoint(lua_State* L) {
  const Vec2 a = self(L)->getAnchorPoint();
  lua_pushnumber(L, a.x);
  lua_pushnumber(L, a.y);
  return 2;
}

const char* const kUpdateKey = "script update";

// Calls fn(dt) and, when it is given, fn(dt) goes on until the node's cleanup.
void scheduleScript(Node* node, lua_State* L, int index, const std::string& key, float interval, unsigned repeat,
                    float delay) {
  auto callback = std::make_shared<ScriptCallback>(L, index);
  node->schedule(
      [callback](float dt) {
        callback->call("node script function", [dt](lua_State* S) {
          lua_pushnumber(S, dt);
          return 1;
        });
      },
      key, interval, repeat, delay);
}

// node:scheduleUpdate(fn): fn(dt) every frame while the node runs; a new
// function replaces the last.
int node_scheduleUpdate(lua_State* L) {
  Node* node = self(L);
  script_args::checkFunction(L, 2);
  node->unschedule(kUpdateKey);
  scheduleScript(node, L, 2, kUpdateKey, 0.f, Scheduler::kRepeatForever, 0.f);
  return 0;
}

int node_unscheduleUpdate(lua_State* L) {
  self(L)->unschedule(kUpdateKey);
  return 0;
}

// node:schedule(fn, interval[, repeats[, delay]]) -> id: fn(dt) every
// interval seconds (0: every frame), repeats + 1 times when repeats is given.
int node_schedule(lua_State* L) {
  Node* node = self(L);
  script_args::checkFunction(L, 2);
  const double interval = script_args::optNumber(L, 3, 0);
  const unsigned repeat =
      lua_isnoneornil(L, 4) ? Scheduler::kRepeatForever : script_args::saturate<unsigned>(script_args::checkNumber(L, 4));
  const float delay = static_cast<float>(script_args::optNumber(L, 5, 0));
  static unsigned s_next = 0;
  const unsigned id = ++s_next;
  scheduleScript(node, L, 2, "script " + std::to_string(id), static_cast<float>(interval > 0 ? interval : 0),
                 repeat, delay > 0 ? delay : 0.f);
  lua_pushinteger(L, static_cast<lua_Integer>(id));
  return 1;
}

int node_unschedule(lua_State* L) {
  self(L)->unschedule("script " + std::to_string(script_args::saturate<unsigned>(script_args::checkNumber(L, 2))));
  return 0;
}

int node_isScheduled(lua_State* L) {
  Node* node = self(L);
  const std::string key =
      lua_isnoneornil(L, 2) ? kUpdateKey : "script " + std::to_string(script_args::saturate<unsigned>(script_args::checkNumber(L, 2)));
  lua_pushboolean(L, node->isScheduled(key));
  return 1;
}

int node_pause(lua_State* L) {
  self(L)->pause();
  return 0;
}

int node_resume(lua_State* L) {
  self(L)->resume();
  return 0;
}

int node_cleanup(lua_State* L) {
  self(L)->cleanup();
  return 0;
}

}  // namespace

void registerNodeBindings(lua_State* L) {
  script_args::addMethods(L, "Node",
                          {{"removeChild", guarded<node_removeChild>},
                           {"removeFromParentAndCleanup", guarded<node_removeFromParentAndCleanup>},
                           {"removeAllChildren", guarded<node_removeAllChildren>},
                           {"getChildByName", guarded<node_getChildByName>},
                           {"getChildren", guarded<node_getChildren>},
                           {"setName", guarded<node_setName>},
                           {"getName", guarded<node_getName>},
                           {"getLocalZOrder", guarded<node_getLocalZOrder>},
                           {"getColor", guarded<node_getColor>},
                           {"setScaleX", guarded<node_setScaleX>},
                           {"setScaleY", guarded<node_setScaleY>},
                           {"getScaleX", guarded<node_getScaleX>},
                           {"getScaleY", guarded<node_getScaleY>},
                           {"getAnchorPoint", guarded<node_getAnchorPoint>},
                           {"scheduleUpdate", guarded<node_scheduleUpdate>},
                           {"unscheduleUpdate", guarded<node_unscheduleUpdate>},
                           {"schedule", guarded<node_schedule>},
                           {"unschedule", guarded<node_unschedule>},
                           {"isScheduled", guarded<node_isScheduled>},
                           {"pause", guarded<node_pause>},
                           {"resume", guarded<node_resume>},
                           {"cleanup", guarded<node_cleanup>}});
}

}  // namespace engine
