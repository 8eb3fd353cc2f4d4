#include "engine/script/LuaBindings.h"

#include <lua.hpp>
#include <tolua++.h>

#include "engine/base/Director.h"
#include "engine/base/ObjectRegistry.h"
#include "engine/base/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GLView.h"
#include "engine/script/LuaStack.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// The object at `index` when it is a live engine object of kind T, else null.
template <class T>
T* toObject(lua_State* L, int index) {
  if (!lua_isuserdata(L, index)) return nullptr;
  return ObjectRegistry::find<T>(tolua_touserdata(L, index, nullptr));
}

template <class T>
T* checkSelf(lua_State* L, const char* className) {
  T* self = toObject<T>(L, 1);
  if (!self) luaL_error(L, "invalid 'self' for %s (not a live %s)", className, className);
  return self;
}

void pushSize(lua_State* L, const Size& size) {
  lua_createtable(L, 0, 2);
  lua_pushnumber(L, size.width);
  lua_setfield(L, -2, "width");
  lua_pushnumber(L, size.height);
  lua_setfield(L, -2, "height");
}

// Pushes a node as the most specific bound class.
void pushNode(lua_State* L, Node* node) {
  if (!node) {
    lua_pushnil(L);
    return;
  }
  tolua_pushusertype(L, static_cast<Ref*>(node), dynamic_cast<Scene*>(node) ? "Scene" : "Node");
}

// Director

int director_getInstance(lua_State* L) {
  tolua_pushusertype(L, Director::getInstance(), "Director");
  return 1;
}

Director* director(lua_State* L) {
  if (tolua_tousertype(L, 1, nullptr) != Director::getInstance())
    luaL_error(L, "invalid 'self' for Director");
  return Director::getInstance();
}

int director_getRunningScene(lua_State* L) {
  pushNode(L, director(L)->getRunningScene());
  return 1;
}

int director_runWithScene(lua_State* L) {
  Director* d = director(L);
  Scene* scene = toObject<Scene>(L, 2);
  if (!scene) return luaL_argerror(L, 2, "a live Scene expected");
  if (d->getRunningScene())
    d->replaceScene(scene);
  else
    d->runWithScene(scene);
  return 0;
}

int director_getNotificationNode(lua_State* L) {
  pushNode(L, director(L)->getNotificationNode());
  return 1;
}

int director_setNotificationNode(lua_State* L) {
  director(L)->setNotificationNode(toObject<Node>(L, 2));
  return 0;
}

int director_getAnimationInterval(lua_State* L) {
  lua_pushnumber(L, director(L)->getAnimationInterval());
  return 1;
}

int director_getContentScaleFactor(lua_State* L) {
  lua_pushnumber(L, director(L)->getContentScaleFactor());
  return 1;
}

int director_getWinSize(lua_State* L) {
  pushSize(L, director(L)->getWinSize());
  return 1;
}

int director_getVisibleSize(lua_State* L) {
  pushSize(L, director(L)->getVisibleSize());
  return 1;
}

int director_getFrameSize(lua_State* L) {
  GLView* view = director(L)->getOpenGLView();
  pushSize(L, view ? view->getFrameSize() : Size{0, 0});
  return 1;
}

int director_getDesignResolution(lua_State* L) {
  GLView* view = director(L)->getOpenGLView();
  if (!view) return 0;
  pushSize(L, view->getDesignResolutionSize());
  const char* policy = "unknown";
  switch (view->getResolutionPolicy()) {
    case ResolutionPolicy::SHOW_ALL: policy = "showAll"; break;
    case ResolutionPolicy::NO_BORDER: policy = "noBorder"; break;
    case ResolutionPolicy::EXACT_FIT: policy = "exactFit"; break;
    case ResolutionPolicy::UNKNOWN: break;
  }
  lua_pushstring(L, policy);
  return 2;
}

int director_getTotalFrames(lua_State* L) {
  lua_pushnumber(L, director(L)->getTotalFrames());
  return 1;
}

int director_isAnimating(lua_State* L) {
  lua_pushboolean(L, director(L)->isAnimating());
  return 1;
}

// Node and Scene

int node_create(lua_State* L) {
  pushNode(L, Node::create());
  return 1;
}

int scene_create(lua_State* L) {
  pushNode(L, Scene::create());
  return 1;
}

int node_addChild(lua_State* L) {
  Node* self = checkSelf<Node>(L, "Node");
  Node* child = toObject<Node>(L, 2);
  if (!child) return luaL_argerror(L, 2, "a live Node expected");
  if (child->getParent()) return luaL_argerror(L, 2, "the node has a parent already");
  self->addChild(child, static_cast<int>(luaL_optnumber(L, 3, 0)), static_cast<int>(luaL_optnumber(L, 4, -1)));
  return 0;
}

int node_removeFromParent(lua_State* L) {
  checkSelf<Node>(L, "Node")->removeFromParent();
  return 0;
}

int node_getParent(lua_State* L) {
  pushNode(L, checkSelf<Node>(L, "Node")->getParent());
  return 1;
}

int node_getChildrenCount(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(checkSelf<Node>(L, "Node")->getChildrenCount()));
  return 1;
}

int node_getChildByTag(lua_State* L) {
  pushNode(L, checkSelf<Node>(L, "Node")->getChildByTag(static_cast<int>(luaL_checknumber(L, 2))));
  return 1;
}

int node_setTag(lua_State* L) {
  checkSelf<Node>(L, "Node")->setTag(static_cast<int>(luaL_checknumber(L, 2)));
  return 0;
}

int node_getTag(lua_State* L) {
  lua_pushnumber(L, checkSelf<Node>(L, "Node")->getTag());
  return 1;
}

int node_setPosition(lua_State* L) {
  checkSelf<Node>(L, "Node")->setPosition(static_cast<float>(luaL_checknumber(L, 2)),
                                          static_cast<float>(luaL_checknumber(L, 3)));
  return 0;
}

int node_getPosition(lua_State* L) {
  Vec2 p = checkSelf<Node>(L, "Node")->getPosition();
  lua_pushnumber(L, p.x);
  lua_pushnumber(L, p.y);
  return 2;
}

int node_setVisible(lua_State* L) {
  checkSelf<Node>(L, "Node")->setVisible(lua_toboolean(L, 2) != 0);
  return 0;
}

int node_isVisible(lua_State* L) {
  lua_pushboolean(L, checkSelf<Node>(L, "Node")->isVisible());
  return 1;
}

int node_isRunning(lua_State* L) {
  lua_pushboolean(L, checkSelf<Node>(L, "Node")->isRunning());
  return 1;
}

int node_setLocalZOrder(lua_State* L) {
  checkSelf<Node>(L, "Node")->setLocalZOrder(static_cast<int>(luaL_checknumber(L, 2)));
  return 0;
}

// engine table

int engine_scheduleScript(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  float interval = static_cast<float>(luaL_optnumber(L, 2, 0));
  int handler = LuaStack::fromState(L)->refFunction(1);
  unsigned id = Director::getInstance()->getScheduler()->scheduleScriptFunc(handler, interval, false);
  lua_pushnumber(L, id);
  return 1;
}

int engine_unscheduleScript(lua_State* L) {
  Director::getInstance()->getScheduler()->unscheduleScriptEntry(static_cast<unsigned>(luaL_checknumber(L, 1)));
  return 0;
}

int engine_writablePath(lua_State* L) {
  lua_pushstring(L, FileUtils::getInstance()->getWritablePath().c_str());
  return 1;
}

}  // namespace

void registerEngineBindings(lua_State* L) {
  tolua_usertype(L, "Director");
  tolua_usertype(L, "Node");
  tolua_usertype(L, "Scene");
  tolua_module(L, nullptr, 0);
  tolua_beginmodule(L, nullptr);

  tolua_cclass(L, "Director", "Director", "", nullptr);
  tolua_beginmodule(L, "Director");
  tolua_function(L, "getInstance", director_getInstance);
  tolua_function(L, "getRunningScene", director_getRunningScene);
  tolua_function(L, "runWithScene", director_runWithScene);
  tolua_function(L, "getNotificationNode", director_getNotificationNode);
  tolua_function(L, "setNotificationNode", director_setNotificationNode);
  tolua_function(L, "getAnimationInterval", director_getAnimationInterval);
  tolua_function(L, "getContentScaleFactor", director_getContentScaleFactor);
  tolua_function(L, "getWinSize", director_getWinSize);
  tolua_function(L, "getVisibleSize", director_getVisibleSize);
  tolua_function(L, "getFrameSize", director_getFrameSize);
  tolua_function(L, "getDesignResolution", director_getDesignResolution);
  tolua_function(L, "getTotalFrames", director_getTotalFrames);
  tolua_function(L, "isAnimating", director_isAnimating);
  tolua_endmodule(L);

  tolua_cclass(L, "Node", "Node", "", nullptr);
  tolua_beginmodule(L, "Node");
  tolua_function(L, "create", node_create);
  tolua_function(L, "addChild", node_addChild);
  tolua_function(L, "removeFromParent", node_removeFromParent);
  tolua_function(L, "getParent", node_getParent);
  tolua_function(L, "getChildrenCount", node_getChildrenCount);
  tolua_function(L, "getChildByTag", node_getChildByTag);
  tolua_function(L, "setTag", node_setTag);
  tolua_function(L, "getTag", node_getTag);
  tolua_function(L, "setPosition", node_setPosition);
  tolua_function(L, "getPosition", node_getPosition);
  tolua_function(L, "setVisible", node_setVisible);
  tolua_function(L, "isVisible", node_isVisible);
  tolua_function(L, "isRunning", node_isRunning);
  tolua_function(L, "setLocalZOrder", node_setLocalZOrder);
  tolua_endmodule(L);

  tolua_cclass(L, "Scene", "Scene", "Node", nullptr);
  tolua_beginmodule(L, "Scene");
  tolua_function(L, "create", scene_create);
  tolua_endmodule(L);

  tolua_endmodule(L);

  static const luaL_Reg engineFunctions[] = {
      {"scheduleScript", engine_scheduleScript},
      {"unscheduleScript", engine_unscheduleScript},
      {"writablePath", engine_writablePath},
      {nullptr, nullptr},
  };
  luaL_register(L, "engine", engineFunctions);
  lua_pop(L, 1);
}

}  // namespace engine
