// Every method of Node for scripts: building and walking the tree, removal,
// lookup by tag and name, placement, z order, colour, scale, hit tests,
// running actions, and the node's own scheduled script functions (they
// pause with the node and end with its cleanup).
#include <memory>
#include <string>

#include <lua.hpp>

#include "engine/scene/Action.h"
#include "engine/scene/Node.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using namespace bindings;
using script_args::checkInteger;
using script_args::checkObject;
using script_args::guarded;
using script_args::optByte;
using script_args::optColor;
using script_args::optFloat;
using script_args::optInteger;
using script_args::optPoint;
using script_args::optSize;

// Exposes Node to Lua through free functions that share one pattern: self() checks argument 1 as a
// Node, the other arguments are read from stack index 2 on, and the returned int is the number of
// results left on the stack. registerNodeBindings at the end ties each function to its script
// name, wrapped in guarded. Functions that change the tree or start an action look at the current
// parent or target first and raise a Lua argument error when it does not fit. Scheduled script
// functions live on the node under string keys, so scheduling, unscheduling and querying must
// build the same key.
Node* self(lua_State* L) { return checkObject<Node>(L, 1, "Node"); }

// Only a direct child is accepted. The optional third argument is handed on as the second argument
// of removeChild and counts as true when left out.
int node_removeChild(lua_State* L) {
  Node* node = self(L);
  Node* child = checkObject<Node>(L, 2, "Node");
  // A grandchild or a detached node has another parent or none, so it ends here as a script error.
  // luaL_argerror does not come back; the return only makes the flow plain.
  if (child->getParent() != node) return luaL_argerror(L, 2, "not a child of this node");
  node->removeChild(child, script_args::boolean(L, 3, true));
  return 0;
}

// Works through the parent, because the flag is an argument of the parent's removeChild. A node
// without a parent is left as it is and no error is raised. The flag sits at index 2 here, not 3,
// since there is no child argument.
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

// Returns a new Lua table on each call, so a script may remove children while it walks the result
// without disturbing the node's own vector.
int node_getChildren(lua_State* L) {
  const std::vector<Node*>& children = self(L)->getChildren();
  // The array part is sized up front, so the table need not grow while it is filled.
  lua_createtable(L, static_cast<int>(children.size()), 0);
  int i = 0;
  for (Node* child : children) {
    pushNode(L, child);
    // lua_rawseti pops the child just pushed and stores it in the table below it, at -2. The
    // increment comes first because Lua lists start at 1: the vector's element 0 lands at index 1.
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

// pushXY's result is returned directly, so it must be the count of values it pushed; the position
// and conversion functions rely on the same thing.
int node_getAnchorPoint(lua_State* L) {
  return script_args::pushXY(L, self(L)->getAnchorPoint());
}

// One fixed key means one update function per node. It cannot clash with the keys of
// node_schedule, which have digits after "script ", as in "script 7".
const char* const kUpdateKey = "script update";

// Calls fn(dt) and, when it is given, fn(dt) goes on until the node's cleanup.
void scheduleScript(Node* node, lua_State* L, int index, const std::string& key, float interval, unsigned repeat,
                    float delay) {
  // Copies of the lambda below share this one ScriptCallback, which is destroyed with the last
  // copy. The lambda therefore must hold the shared_ptr by value, since this function returns long
  // before the first call.
  auto callback = std::make_shared<ScriptCallback>(L, index);
  node->schedule(
      [callback](float dt) {
        // The inner lambda puts the arguments for the script function on the stack and returns how
        // many there are, here just dt.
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
  // Checked before the old function is unscheduled, so a call with a wrong argument raises its
  // error and leaves the running update function in place.
  script_args::checkFunction(L, 2);
  node->unschedule(kUpdateKey);
  // An interval of 0 together with kRepeatForever is what makes this run every frame.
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
  // For example, node:schedule(fn, 0.5, 2) gives interval 0.5, repeat 2 and no delay, which makes
  // three calls; node:schedule(fn) gives interval 0 and repeats without end.
  Node* node = self(L);
  script_args::checkFunction(L, 2);
  const double interval = script_args::optNumber(L, 3, 0);
  // A missing or nil count means forever, so 0 is not the way to ask for that: it is a real count
  // and gives a single call. Any other number is saturated into unsigned before use.
  const unsigned repeat =
      lua_isnoneornil(L, 4) ? Scheduler::kRepeatForever : script_args::saturate<unsigned>(script_args::checkNumber(L, 4));
  const float delay = script_args::optFloat(L, 5);
  // The counter is shared by all nodes and is raised before use, so the first id is 1 and two
  // nodes do not receive the same id in normal use. An id is still only meaningful on the node
  // that returned it, because the function is stored there.
  static unsigned s_next = 0;
  const unsigned id = ++s_next;
  // A negative interval becomes 0, and so does NaN, because NaN > 0 is false. Both then run every
  // frame. The delay on the next line is treated the same way.
  const float every = interval > 0 ? script_args::saturateToFloat(interval) : 0.f;
  scheduleScript(node, L, 2, "script " + std::to_string(id), every, repeat, delay > 0 ? delay : 0.f);
  lua_pushinteger(L, static_cast<lua_Integer>(id));
  return 1;
}

// Rebuilds the key from the id exactly as node_schedule made it: id 3 becomes "script 3". A change
// to the prefix must be made in both functions and in node_isScheduled.
int node_unschedule(lua_State* L) {
  self(L)->unschedule("script " + std::to_string(script_args::saturate<unsigned>(script_args::checkNumber(L, 2))));
  return 0;
}

// Without an id, or with nil, the question is about the function set by scheduleUpdate; with an id
// it is about the one that node_schedule returned that id for.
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

// Scene building

int node_create(lua_State* L) {
  pushNode(L, Node::create());
  return 1;
}

// The third and fourth arguments are optional and default to 0 and -1. All the checks run before
// addChild, so a refused call leaves both nodes unchanged.
int node_addChild(lua_State* L) {
  Node* node = self(L);
  Node* child = checkObject<Node>(L, 2, "Node");
  // A node is not moved from one parent to another implicitly; the script has to remove it from
  // the old parent first.
  if (child->getParent()) return luaL_argerror(L, 2, "the node has a parent already");
  // The walk starts at the node itself, so adding a node to itself is caught in the first step.
  // The parent check above does not cover ancestors: if A is a root holding B, then B:addChild(A)
  // passes it, and this loop finds A one step up from B. Without the loop the tree would become a
  // ring, and a walk up the parents like this one would not end.
  for (Node* n = node; n; n = n->getParent())
    if (n == child) return luaL_argerror(L, 2, "a node cannot contain itself or its own ancestor");
  node->addChild(child, optInteger(L, 3, 0), optInteger(L, 4, -1));
  return 0;
}

// Takes no flag, unlike removeFromParentAndCleanup, and leaves the case of a missing parent to the
// engine's method.
int node_removeFromParent(lua_State* L) {
  self(L)->removeFromParent();
  return 0;
}

int node_getParent(lua_State* L) {
  pushNode(L, self(L)->getParent());
  return 1;
}

int node_getChildrenCount(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(self(L)->getChildrenCount()));
  return 1;
}

int node_getChildByTag(lua_State* L) {
  pushNode(L, self(L)->getChildByTag(checkInteger(L, 2)));
  return 1;
}

int node_setTag(lua_State* L) {
  self(L)->setTag(checkInteger(L, 2));
  return 0;
}

int node_getTag(lua_State* L) {
  lua_pushnumber(L, self(L)->getTag());
  return 1;
}

int node_setPosition(lua_State* L) {
  self(L)->setPosition(script_args::checkPoint(L, 2));
  return 0;
}

int node_getPosition(lua_State* L) {
  return script_args::pushXY(L, self(L)->getPosition());
}

// Follows Lua's truth rules: nil, false or no argument hides the node, while any other value shows
// it, including the number 0.
int node_setVisible(lua_State* L) {
  self(L)->setVisible(lua_toboolean(L, 2) != 0);
  return 0;
}

int node_isVisible(lua_State* L) {
  lua_pushboolean(L, self(L)->isVisible());
  return 1;
}

int node_isRunning(lua_State* L) {
  lua_pushboolean(L, self(L)->isRunning());
  return 1;
}

int node_setLocalZOrder(lua_State* L) {
  self(L)->setLocalZOrder(checkInteger(L, 2));
  return 0;
}

int node_setAnchorPoint(lua_State* L) {
  self(L)->setAnchorPoint(optPoint(L, 2));
  return 0;
}

int node_setContentSize(lua_State* L) {
  self(L)->setContentSize(optSize(L, 2));
  return 0;
}

int node_getContentSize(lua_State* L) {
  script_args::pushSize(L, self(L)->getContentSize());
  return 1;
}

// Without an argument the scale becomes 1, so node:setScale() puts the node back to its unscaled
// size.
int node_setScale(lua_State* L) {
  self(L)->setScale(optFloat(L, 2, 1.f));
  return 0;
}

// Reports the X scale alone. When setScaleX and setScaleY have been given different values, a
// script needs getScaleX and getScaleY to see both.
int node_getScale(lua_State* L) {
  lua_pushnumber(L, self(L)->getScaleX());
  return 1;
}

int node_setRotation(lua_State* L) {
  self(L)->setRotation(optFloat(L, 2));
  return 0;
}

int node_getRotation(lua_State* L) {
  lua_pushnumber(L, self(L)->getRotation());
  return 1;
}

int node_setColor(lua_State* L) {
  self(L)->setColor(optColor(L, 2));
  return 0;
}

int node_setOpacity(lua_State* L) {
  self(L)->setOpacity(optByte(L, 2));
  return 0;
}

int node_getOpacity(lua_State* L) {
  lua_pushnumber(L, self(L)->getOpacity());
  return 1;
}

// Hit tests

int node_getBoundingBox(lua_State* L) {
  script_args::pushRect(L, self(L)->getBoundingBox());
  return 1;
}

int node_getWorldBoundingBox(lua_State* L) {
  script_args::pushRect(L, self(L)->getWorldBoundingBox());
  return 1;
}

int node_convertToNodeSpace(lua_State* L) {
  Node* node = self(L);
  return script_args::pushXY(L, node->convertToNodeSpace(script_args::checkPoint(L, 2)));
}

int node_convertToWorldSpace(lua_State* L) {
  Node* node = self(L);
  return script_args::pushXY(L, node->convertToWorldSpace(script_args::checkPoint(L, 2)));
}

// Whether a world point falls on the node's content, turned and scaled as drawn.
int node_hitTest(lua_State* L) {
  Node* node = self(L);
  // Converting the point undoes the node's placement, turning and scaling, so it can be compared
  // with the unscaled content size instead of a turned shape in world space.
  const Vec2 local = node->convertToNodeSpace(script_args::checkPoint(L, 2));
  const Size s = node->getContentSize();
  // All four edges count as inside: with a content size of 100 by 50, local (100, 50) hits and
  // (100.5, 10) misses. Visibility is not looked at, so a hidden node can be hit too.
  lua_pushboolean(L, local.x >= 0 && local.y >= 0 && local.x <= s.width && local.y <= s.height);
  return 1;
}

// Actions

int node_runAction(lua_State* L) {
  Node* node = self(L);
  Action* action = checkObject<Action>(L, 2, "Action");
  // A target means the action already belongs to a node. Running it a second time, on this node or
  // another, is refused, since an action holds only one target.
  if (action->getTarget()) return luaL_argerror(L, 2, "the action is running already");
  node->runAction(action);
  // Gives back the very value the script passed in, so an action can be created, run and kept in
  // one expression.
  lua_pushvalue(L, 2);
  return 1;
}

int node_stopAction(lua_State* L) {
  Node* node = self(L);
  Action* action = checkObject<Action>(L, 2, "Action");
  // An action that runs on another node, or on none, is passed over without an error. This makes
  // it harmless to stop an action that has lost its target, whereas removeChild raises an error
  // for a child that is not its own.
  if (action->getTarget() == node) node->stopAction(action);
  return 0;
}

int node_stopActionByTag(lua_State* L) {
  self(L)->stopActionByTag(script_args::checkInteger(L, 2));
  return 0;
}

int node_stopAllActions(lua_State* L) {
  self(L)->stopAllActions();
  return 0;
}

int node_getActionByTag(lua_State* L) {
  pushAction(L, self(L)->getActionByTag(script_args::checkInteger(L, 2)));
  return 1;
}

int node_getNumberOfRunningActions(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(self(L)->getNumberOfRunningActions()));
  return 1;
}

}  // namespace

// Each function is a template argument of guarded, so each gets its own wrapper that can be handed
// to Lua as a plain function. A function added above stays out of reach for scripts until it has a
// row here, and the string in the row is the name that scripts call.
void registerNodeBindings(lua_State* L) {
  script_args::addMethods(L, "Node",
                          {{"create", guarded<node_create>},
                           {"addChild", guarded<node_addChild>},
                           {"removeFromParent", guarded<node_removeFromParent>},
                           {"getParent", guarded<node_getParent>},
                           {"getChildrenCount", guarded<node_getChildrenCount>},
                           {"getChildByTag", guarded<node_getChildByTag>},
                           {"setTag", guarded<node_setTag>},
                           {"getTag", guarded<node_getTag>},
                           {"setPosition", guarded<node_setPosition>},
                           {"getPosition", guarded<node_getPosition>},
                           {"setVisible", guarded<node_setVisible>},
                           {"isVisible", guarded<node_isVisible>},
                           {"isRunning", guarded<node_isRunning>},
                           {"setLocalZOrder", guarded<node_setLocalZOrder>},
                           {"setAnchorPoint", guarded<node_setAnchorPoint>},
                           {"setContentSize", guarded<node_setContentSize>},
                           {"getContentSize", guarded<node_getContentSize>},
                           {"setScale", guarded<node_setScale>},
                           {"getScale", guarded<node_getScale>},
                           {"setRotation", guarded<node_setRotation>},
                           {"getRotation", guarded<node_getRotation>},
                           {"setColor", guarded<node_setColor>},
                           {"setOpacity", guarded<node_setOpacity>},
                           {"getOpacity", guarded<node_getOpacity>},
                           {"getBoundingBox", guarded<node_getBoundingBox>},
                           {"getWorldBoundingBox", guarded<node_getWorldBoundingBox>},
                           {"convertToNodeSpace", guarded<node_convertToNodeSpace>},
                           {"convertToWorldSpace", guarded<node_convertToWorldSpace>},
                           {"hitTest", guarded<node_hitTest>},
                           {"runAction", guarded<node_runAction>},
                           {"stopAction", guarded<node_stopAction>},
                           {"stopActionByTag", guarded<node_stopActionByTag>},
                           {"stopAllActions", guarded<node_stopAllActions>},
                           {"getActionByTag", guarded<node_getActionByTag>},
                           {"getNumberOfRunningActions", guarded<node_getNumberOfRunningActions>},
                           {"removeChild", guarded<node_removeChild>},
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
