// The director for scripts: the running scene, the notification node, the
// frame and design sizes and the frame clock.
#include <lua.hpp>

#include "engine/render/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using bindings::pushNode;
using script_args::checkObject;
using script_args::guarded;
using script_args::object;
using script_args::pushSize;

// Lets scripts read the director's state and change its running scene and notification node. A
// script first takes the director from getInstance and then calls the other methods on it with a
// colon. Each of those goes through director(L), which raises an error unless `self` is the one
// instance. The frame size and the design resolution come from the director's GLView, which may be
// absent, so those two functions handle a null view themselves.
int director_getInstance(lua_State* L) {
  tolua_pushusertype(L, Director::getInstance(), "Director");
  return 1;
}

// The director is no reference-counted object: `self` must carry its address.
Director* director(lua_State* L) {
  // getInstance pushed this same address, so a plain pointer comparison is enough. The result is
  // then taken from Director::getInstance(), and the script's value is never used as a pointer.
  if (script_args::address(L, 1) != Director::getInstance()) script_args::typeError(L, 1, "Director");
  return Director::getInstance();
}

int director_getRunningScene(lua_State* L) {
  pushNode(L, director(L)->getRunningScene());
  return 1;
}

// One method serves both the first scene and later ones: it starts the director with the scene
// when none is running and replaces the running one otherwise. The argument is checked before
// either call, so a wrong one leaves the running scene as it was.
int director_runWithScene(lua_State* L) {
  Director* d = director(L);
  Scene* scene = checkObject<Scene>(L, 2, "Scene");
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
  director(L)->setNotificationNode(object<Node>(L, 2));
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

// Gives a size in every case: without a view it is 0 by 0, so scripts can read width and height
// with no nil check.
int director_getFrameSize(lua_State* L) {
  GLView* view = director(L)->getOpenGLView();
  pushSize(L, view ? view->getFrameSize() : Size{0, 0});
  return 1;
}

int director_getDesignResolution(lua_State* L) {
  GLView* view = director(L)->getOpenGLView();
  // No results at all here, unlike director_getFrameSize: after `local size, policy =
  // d:getDesignResolution()` both variables are nil.
  if (!view) return 0;
  pushSize(L, view->getDesignResolutionSize());
  // Stays as it is for ResolutionPolicy::UNKNOWN and for a value that no case names.
  const char* policy = "unknown";
  switch (view->getResolutionPolicy()) {
    case ResolutionPolicy::SHOW_ALL:
      policy = "showAll";
      break;
    case ResolutionPolicy::NO_BORDER:
      policy = "noBorder";
      break;
    case ResolutionPolicy::EXACT_FIT:
      policy = "exactFit";
      break;
    case ResolutionPolicy::UNKNOWN:
      break;
  }
  lua_pushstring(L, policy);
  // The size was pushed first and the policy name second, which is the order the script receives
  // them in.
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

}  // namespace

// Adds the methods to the class "Director", the name getInstance pushes its pointer under; the two
// must agree for a script to find the methods on the object.
void registerDirectorBindings(lua_State* L) {
  script_args::addMethods(L, "Director",
                          {{"getInstance", guarded<director_getInstance>},
                           {"getRunningScene", guarded<director_getRunningScene>},
                           {"runWithScene", guarded<director_runWithScene>},
                           {"getNotificationNode", guarded<director_getNotificationNode>},
                           {"setNotificationNode", guarded<director_setNotificationNode>},
                           {"getAnimationInterval", guarded<director_getAnimationInterval>},
                           {"getContentScaleFactor", guarded<director_getContentScaleFactor>},
                           {"getWinSize", guarded<director_getWinSize>},
                           {"getVisibleSize", guarded<director_getVisibleSize>},
                           {"getFrameSize", guarded<director_getFrameSize>},
                           {"getDesignResolution", guarded<director_getDesignResolution>},
                           {"getTotalFrames", guarded<director_getTotalFrames>},
                           {"isAnimating", guarded<director_isAnimating>}});
}

}  // namespace engine
