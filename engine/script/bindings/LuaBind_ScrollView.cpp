// The engine's scroll view for scripts.
#include <lua.hpp>

#include "engine/scene/ScrollView.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using bindings::pushNode;
using script_args::checkObject;
using script_args::guarded;
using script_args::object;
using script_args::optPoint;
using script_args::optSize;
using script_args::pushSize;

// Lets scripts make a scroll view, set and read its container, read its view size and set or read
// its content offset. Apart from create, each function first checks argument 1 as a ScrollView. A
// size or point can take up a varying number of arguments, so the reader reports through next
// where the following argument starts.
int scrollView_create(lua_State* L) {
  int next = 0;
  const Size size = optSize(L, 2, &next);
  // The size is read in its own statement because next must be set before it is used; within one
  // call C++ does not fix the order in which arguments are evaluated.
  pushNode(L, ScrollView::create(size, object<Node>(L, next)));
  return 1;
}

// Uses object, not checkObject, so a value that is not a live Node reaches setContainer as null
// and raises no argument error here.
int scrollView_setContainer(lua_State* L) {
  checkObject<ScrollView>(L, 1, "ScrollView")->setContainer(object<Node>(L, 2));
  return 0;
}

int scrollView_getContainer(lua_State* L) {
  pushNode(L, checkObject<ScrollView>(L, 1, "ScrollView")->getContainer());
  return 1;
}

int scrollView_getViewSize(lua_State* L) {
  pushSize(L, checkObject<ScrollView>(L, 1, "ScrollView")->getViewSize());
  return 1;
}

int scrollView_setContentOffset(lua_State* L) {
  ScrollView* self = checkObject<ScrollView>(L, 1, "ScrollView");
  int next = 0;
  const Vec2 offset = optPoint(L, 2, &next);
  // The flag follows the point, wherever that ended, and a missing one counts as false.
  self->setContentOffset(offset, lua_toboolean(L, next) != 0);
  return 0;
}

int scrollView_getContentOffset(lua_State* L) {
  return script_args::pushXY(L, checkObject<ScrollView>(L, 1, "ScrollView")->getContentOffset());
}

}  // namespace

void registerScrollViewBindings(lua_State* L) {
  script_args::addMethods(L, "ScrollView",
                          {{"create", guarded<scrollView_create>},
                           {"setContainer", guarded<scrollView_setContainer>},
                           {"getContainer", guarded<scrollView_getContainer>},
                           {"getViewSize", guarded<scrollView_getViewSize>},
                           {"setContentOffset", guarded<scrollView_setContentOffset>},
                           {"getContentOffset", guarded<scrollView_getContentOffset>}});
}

}  // namespace engine
