#include "engine/script/LuaBindings.h"

#include <lua.hpp>
#include <tolua++.h>

#include "engine/base/ObjectRegistry.h"
#include "engine/base/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/script/InputBindings.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using script_args::checkObject;
using script_args::checkValue;
using script_args::guarded;
using script_args::object;
using script_args::pushValue;
using script_args::value;

template <class T>
T* checkSelf(lua_State* L, const char* className) {
  return checkObject<T>(L, 1, className);
}

using bindings::pushNode;
using script_args::optByte;
using script_args::optColor;
using script_args::optFloat;
using script_args::optPoint;
using script_args::optSize;
using script_args::optText;
using script_args::pushSize;

// A field of a value class: colour channels saturate into a byte.
template <class Field>
Field fieldValue(double v) {
  if constexpr (std::is_integral_v<Field>)
    return script_args::saturate<Field>(v);
  else
    return static_cast<Field>(v);
}

// Field accessors of the value classes: `self` must be a value of the class
// that the script state owns (a cast engine object or a bare address is not).
#define VALUE_FIELD(Type, type, name, field, member)                     \
  int type##_get_##field(lua_State* L) {                                 \
    lua_pushnumber(L, checkValue<Type>(L, 1, name)->member);             \
    return 1;                                                            \
  }                                                                      \
  int type##_set_##field(lua_State* L) {                                 \
    Type* v = checkValue<Type>(L, 1, name);                              \
    v->member = fieldValue<decltype(v->member)>(script_args::checkNumber(L, 2)); \
    return 0;                                                            \
  }

VALUE_FIELD(Vec2, point, "Point", x, x)
VALUE_FIELD(Vec2, point, "Point", y, y)
VALUE_FIELD(Size, size, "Size", width, width)
VALUE_FIELD(Size, size, "Size", height, height)
VALUE_FIELD(Rect, rect, "Rect", x, origin.x)
VALUE_FIELD(Rect, rect, "Rect", y, origin.y)
VALUE_FIELD(Rect, rect, "Rect", width, size.width)
VALUE_FIELD(Rect, rect, "Rect", height, size.height)
VALUE_FIELD(Color3B, color, "Color3B", r, r)
VALUE_FIELD(Color3B, color, "Color3B", g, g)
VALUE_FIELD(Color3B, color, "Color3B", b, b)
#undef VALUE_FIELD

int point_new(lua_State* L) {
  pushValue(L, Vec2(optFloat(L, 2), optFloat(L, 3)), "Point");
  return 1;
}

int size_new(lua_State* L) {
  pushValue(L, Size(optFloat(L, 2), optFloat(L, 3)), "Size");
  return 1;
}

int rect_new(lua_State* L) {
  pushValue(L, Rect(optFloat(L, 2), optFloat(L, 3), optFloat(L, 4), optFloat(L, 5)), "Rect");
  return 1;
}

int rect_containsPoint(lua_State* L) {
  Rect* r = checkValue<Rect>(L, 1, "Rect");
  lua_pushboolean(L, r->containsPoint(optPoint(L, 2)));
  return 1;
}

int color_new(lua_State* L) {
  pushValue(L, Color3B(optByte(L, 2, 0), optByte(L, 3, 0), optByte(L, 4, 0)), "Color3B");
  return 1;
}

// Director

int director_getInstance(lua_State* L) {
  tolua_pushusertype(L, Director::getInstance(), "Director");
  return 1;
}

// The director is no reference-counted object: `self` must carry its address.
Director* director(lua_State* L) {
  if (script_args::address(L, 1) != Director::getInstance()) script_args::typeError(L, 1, "Director");
  return Director::getInstance();
}

int director_getRunningScene(lua_State* L) {
  pushNode(L, director(L)->getRunningScene());
  return 1;
}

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

// Scene

int scene_create(lua_State* L) {
  pushNode(L, Scene::create());
  return 1;
}

// Sprites and labels

// Sprite:create([file]): nil when the picture cannot be loaded.
int sprite_create(lua_State* L) {
  const char* file = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
  pushNode(L, file ? Sprite::create(file) : Sprite::create());
  return 1;
}

// sprite:setTextureRect(rect[, rotated]) or (x, y, w, h[, rotated]).
int sprite_setTextureRect(lua_State* L) {
  Sprite* self = checkSelf<Sprite>(L, "Sprite");
  int next = 0;
  const Rect rect = script_args::optRect(L, 2, &next);
  self->setTextureRect(rect, lua_toboolean(L, next) != 0, rect.size, Vec2());
  return 0;
}

int sprite_setFlipX(lua_State* L) {
  checkSelf<Sprite>(L, "Sprite")->setFlipX(lua_toboolean(L, 2) != 0);
  return 0;
}

int sprite_setFlipY(lua_State* L) {
  checkSelf<Sprite>(L, "Sprite")->setFlipY(lua_toboolean(L, 2) != 0);
  return 0;
}

int sprite_getTexture(lua_State* L) {
  bindings::pushObject(L, checkSelf<Sprite>(L, "Sprite")->getTexture(), "Texture2D");
  return 1;
}

// Anything but a live texture gives the plain sprite's white.
int sprite_setTexture(lua_State* L) {
  checkSelf<Sprite>(L, "Sprite")->setTexture(object<Texture2D>(L, 2));
  return 0;
}

int texture_getContentSize(lua_State* L) {
  pushSize(L, checkSelf<Texture2D>(L, "Texture2D")->getContentSize());
  return 1;
}

// SpriteBatchNode:create(file[, capacity]): nil when the picture cannot be loaded.
int spriteBatchNode_create(lua_State* L) {
  const char* file = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
  const double capacity = script_args::optNumber(L, 3, double(SpriteBatchNode::kDefaultCapacity));
  const size_t bounded = capacity >= 1 && capacity <= 65536 ? size_t(capacity) : SpriteBatchNode::kDefaultCapacity;
  pushNode(L, file ? SpriteBatchNode::create(file, bounded) : nullptr);
  return 1;
}

int spriteBatchNode_getTexture(lua_State* L) {
  bindings::pushObject(L, checkSelf<SpriteBatchNode>(L, "SpriteBatchNode")->getTexture(), "Texture2D");
  return 1;
}

// LabelTTF:create(text, font, size): nil when no font opens.
int label_create(lua_State* L) {
  pushNode(L, LabelTTF::create(optText(L, 2, ""), optText(L, 3, ""), optFloat(L, 4, 12.f)));
  return 1;
}

int label_setString(lua_State* L) {
  checkSelf<LabelTTF>(L, "LabelTTF")->setString(optText(L, 2, ""));
  return 0;
}

int label_getString(lua_State* L) {
  lua_pushstring(L, checkSelf<LabelTTF>(L, "LabelTTF")->getString().c_str());
  return 1;
}

// enableStroke(colour, size) with a Color3B, or (r, g, b, size).
int label_enableStroke(lua_State* L) {
  LabelTTF* self = checkSelf<LabelTTF>(L, "LabelTTF");
  int next = 0;
  const Color3B colour = optColor(L, 2, &next);
  self->enableStroke(colour, optFloat(L, next, 1.f));
  return 0;
}

int label_disableStroke(lua_State* L) {
  checkSelf<LabelTTF>(L, "LabelTTF")->disableStroke();
  return 0;
}

int label_setFontFillColor(lua_State* L) {
  checkSelf<LabelTTF>(L, "LabelTTF")->setFontFillColor(optColor(L, 2));
  return 0;
}

// Edit box and scroll view

int editBox_create(lua_State* L) {
  pushNode(L, EditBox::create(optSize(L, 2)));
  return 1;
}

int editBox_setText(lua_State* L) {
  checkSelf<EditBox>(L, "EditBox")->setText(optText(L, 2, ""));
  return 0;
}

int editBox_getText(lua_State* L) {
  lua_pushstring(L, checkSelf<EditBox>(L, "EditBox")->getText().c_str());
  return 1;
}

int scrollView_create(lua_State* L) {
  int next = 0;
  const Size size = optSize(L, 2, &next);
  pushNode(L, ScrollView::create(size, object<Node>(L, next)));
  return 1;
}

int scrollView_setContainer(lua_State* L) {
  checkSelf<ScrollView>(L, "ScrollView")->setContainer(object<Node>(L, 2));
  return 0;
}

int scrollView_getContainer(lua_State* L) {
  pushNode(L, checkSelf<ScrollView>(L, "ScrollView")->getContainer());
  return 1;
}

int scrollView_getViewSize(lua_State* L) {
  pushSize(L, checkSelf<ScrollView>(L, "ScrollView")->getViewSize());
  return 1;
}

int scrollView_setContentOffset(lua_State* L) {
  ScrollView* self = checkSelf<ScrollView>(L, "ScrollView");
  int next = 0;
  const Vec2 offset = optPoint(L, 2, &next);
  self->setContentOffset(offset, lua_toboolean(L, next) != 0);
  return 0;
}

int scrollView_getContentOffset(lua_State* L) {
  const Vec2 p = checkSelf<ScrollView>(L, "ScrollView")->getContentOffset();
  lua_pushnumber(L, p.x);
  lua_pushnumber(L, p.y);
  return 2;
}

// engine table

int engine_scheduleScript(lua_State* L) {
  script_args::checkFunction(L, 1);
  float interval = optFloat(L, 2);
  int handler = script_args::functionRef(L, 1);
  unsigned id = Director::getInstance()->getScheduler()->scheduleScriptFunc(handler, interval, false);
  lua_pushnumber(L, id);
  return 1;
}

int engine_unscheduleScript(lua_State* L) {
  const int handler = Director::getInstance()->getScheduler()->unscheduleScriptEntry(
      script_args::saturate<unsigned>(script_args::checkNumber(L, 1)));
  // The entry held the only reference the engine keeps to the function.
  if (LuaStack* stack = LuaStack::fromState(L)) stack->removeScriptHandler(handler);
  return 0;
}

int engine_writablePath(lua_State* L) {
  lua_pushstring(L, FileUtils::getInstance()->getWritablePath().c_str());
  return 1;
}

// The engine's classes; the table's guard covers every method and field.
void registerClasses(lua_State* L) {
  script_args::registerClasses(
      L, {
             {"Director",
              "",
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
               {"isAnimating", guarded<director_isAnimating>}}},
             {"Node", "", {}},  // its methods: registerNodeBindings
             {"Scene", "Node", {{"create", guarded<scene_create>}}},
             {"Layer", "Node", {}},  // its methods and LayerColor's: registerLayerBindings
             {"LayerColor", "Layer", {}},
             {"Sprite",
              "Node",
              {{"create", guarded<sprite_create>},
               {"setTextureRect", guarded<sprite_setTextureRect>},
               {"setFlipX", guarded<sprite_setFlipX>},
               {"setFlipY", guarded<sprite_setFlipY>},
               {"getTexture", guarded<sprite_getTexture>},
               {"setTexture", guarded<sprite_setTexture>}}},
             {"SpriteBatchNode",
              "Node",
              {{"create", guarded<spriteBatchNode_create>}, {"getTexture", guarded<spriteBatchNode_getTexture>}}},
             {"Texture2D", "", {{"getContentSize", guarded<texture_getContentSize>}}},
             {"LabelTTF",
              "Sprite",
              {{"create", guarded<label_create>},
               {"setString", guarded<label_setString>},
               {"getString", guarded<label_getString>},
               {"enableStroke", guarded<label_enableStroke>},
               {"disableStroke", guarded<label_disableStroke>},
               {"setFontFillColor", guarded<label_setFontFillColor>}}},
             {"ControlButton", "Layer", {}},
             {"EditBox",
              "ControlButton",
              {{"create", guarded<editBox_create>},
               {"setText", guarded<editBox_setText>},
               {"getText", guarded<editBox_getText>}}},
             {"ScrollView",
              "Layer",
              {{"create", guarded<scrollView_create>},
               {"setContainer", guarded<scrollView_setContainer>},
               {"getContainer", guarded<scrollView_getContainer>},
               {"getViewSize", guarded<scrollView_getViewSize>},
               {"setContentOffset", guarded<scrollView_setContentOffset>},
               {"getContentOffset", guarded<scrollView_getContentOffset>}}},
             {"Point",
              "",
              {{"new", guarded<point_new>}},
              {{"x", guarded<point_get_x>, guarded<point_set_x>}, {"y", guarded<point_get_y>, guarded<point_set_y>}},
              guarded<script_args::collectValue>},
             {"Size",
              "",
              {{"new", guarded<size_new>}},
              {{"width", guarded<size_get_width>, guarded<size_set_width>},
               {"height", guarded<size_get_height>, guarded<size_set_height>}},
              guarded<script_args::collectValue>},
             {"Rect",
              "",
              {{"new", guarded<rect_new>}, {"containsPoint", guarded<rect_containsPoint>}},
              {{"x", guarded<rect_get_x>, guarded<rect_set_x>},
               {"y", guarded<rect_get_y>, guarded<rect_set_y>},
               {"width", guarded<rect_get_width>, guarded<rect_set_width>},
               {"height", guarded<rect_get_height>, guarded<rect_set_height>}},
              guarded<script_args::collectValue>},
             {"Color3B",
              "",
              {{"new", guarded<color_new>}},
              {{"r", guarded<color_get_r>, guarded<color_set_r>},
               {"g", guarded<color_get_g>, guarded<color_set_g>},
               {"b", guarded<color_get_b>, guarded<color_set_b>}},
              guarded<script_args::collectValue>},
         });
}

// The functions of the `tolua` table trust their arguments' types. Each is
// wrapped so that it runs only with arguments of the kinds it needs; any
// other call is a script error.
bool isToluaObject(lua_State* L, int index) { return script_args::className(L, index) != nullptr; }

bool tableOrNil(lua_State* L, int index) { return lua_istable(L, index) || lua_isnil(L, index); }

// Calls the original (upvalue 1) with copies of the arguments.
int callOriginal(lua_State* L) {
  const int count = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  for (int i = 1; i <= count; ++i) lua_pushvalue(L, i);
  lua_call(L, count, LUA_MULTRET);
  return lua_gettop(L) - count;
}

int tolua_inherit(lua_State* L) {
  if (!lua_istable(L, 1)) return script_args::typeError(L, 1, "table");
  if (!isToluaObject(L, 2)) return script_args::typeError(L, 2, "engine object");
  return callOriginal(L);
}

int tolua_setpeer(lua_State* L) {
  if (!isToluaObject(L, 1)) return script_args::typeError(L, 1, "engine object");
  if (!tableOrNil(L, 2)) return script_args::typeError(L, 2, "table");
  lua_settop(L, 2);
  return callOriginal(L);
}

int tolua_objectOnly(lua_State* L) {
  if (!isToluaObject(L, 1)) return script_args::typeError(L, 1, "engine object");
  return callOriginal(L);
}

int tolua_cast(lua_State* L) {
  if (!lua_isuserdata(L, 1) && !lua_isnil(L, 1)) return script_args::typeError(L, 1, "engine object");
  script_args::checkText(L, 2);
  return callOriginal(L);
}

void hardenToluaTable(lua_State* L) {
  lua_getglobal(L, "tolua");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  const script_args::Function checked[] = {
      {"inherit", guarded<tolua_inherit>},          {"setpeer", guarded<tolua_setpeer>},
      {"getpeer", guarded<tolua_objectOnly>},       {"releaseownership", guarded<tolua_objectOnly>},
      {"cast", guarded<tolua_cast>},
  };
  for (const script_args::Function& f : checked) {
    lua_getfield(L, -1, f.name);
    if (!lua_isfunction(L, -1)) {
      lua_pop(L, 1);
      continue;
    }
    lua_pushcclosure(L, f.function, 1);
    lua_setfield(L, -2, f.name);
  }
  // Scripts may own values again, never engine objects.
  lua_pushcfunction(L, guarded<script_args::takeOwnership>);
  lua_setfield(L, -2, "takeownership");
  lua_pop(L, 1);
}

}  // namespace

void registerEngineBindings(lua_State* L) {
  registerClasses(L);
  hardenToluaTable(L);
  script_args::registerTable(L, "engine",
                             {
                                 {"scheduleScript", guarded<engine_scheduleScript>},
                                 {"unscheduleScript", guarded<engine_unscheduleScript>},
                                 {"writablePath", guarded<engine_writablePath>},
                             });
  registerInputBindings(L);
  registerLayerBindings(L);
  registerNodeBindings(L);
  registerActionBindings(L);
  registerSpriteFrameBindings(L);
  registerAudioBindings(L);
  registerControlBindings(L);
  registerAppBindings(L);
}

}  // namespace engine
