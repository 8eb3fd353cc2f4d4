#include "engine/script/LuaBindings.h"

#include <lua.hpp>
#include <tolua++.h>

#include "engine/base/Director.h"
#include "engine/base/ObjectRegistry.h"
#include "engine/base/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/script/LuaStack.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"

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

// The most specific bound class of a node.
const char* classOf(Node* node) {
  if (dynamic_cast<LabelTTF*>(node)) return "LabelTTF";
  if (dynamic_cast<Sprite*>(node)) return "Sprite";
  if (dynamic_cast<SpriteBatchNode*>(node)) return "SpriteBatchNode";
  if (dynamic_cast<ScrollView*>(node)) return "ScrollView";
  if (dynamic_cast<EditBox*>(node)) return "EditBox";
  if (dynamic_cast<LayerColor*>(node)) return "LayerColor";
  if (dynamic_cast<Layer*>(node)) return "Layer";
  if (dynamic_cast<Scene*>(node)) return "Scene";
  return "Node";
}

void pushNode(lua_State* L, Node* node) {
  if (!node) {
    lua_pushnil(L);
    return;
  }
  tolua_pushusertype(L, static_cast<Ref*>(node), classOf(node));
}

float numberArg(lua_State* L, int index, float fallback = 0.f) {
  return static_cast<float>(luaL_optnumber(L, index, fallback));
}

uint8_t byteArg(lua_State* L, int index, double fallback = 255) {
  const double v = luaL_optnumber(L, index, fallback);
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Value types owned by the script state (collected with their userdata).
template <class T>
int collectValue(lua_State* L) {
  delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
  return 0;
}

template <class T>
T* valueArg(lua_State* L, int index, const char* type) {
  tolua_Error error;
  if (!tolua_isusertype(L, index, type, 0, &error)) return nullptr;
  return static_cast<T*>(tolua_tousertype(L, index, nullptr));
}

template <class T>
void pushValue(lua_State* L, const T& value, const char* type) {
  tolua_pushusertype_and_takeownership(L, new T(value), type);
}

// Colour from a Color3B argument or three numbers at index.
Color3B colorArg(lua_State* L, int index) {
  if (Color3B* c = valueArg<Color3B>(L, index, "Color3B")) return *c;
  return Color3B(byteArg(L, index), byteArg(L, index + 1), byteArg(L, index + 2));
}

// Point from a Point argument or two numbers at index.
Vec2 pointArg(lua_State* L, int index) {
  if (Vec2* p = valueArg<Vec2>(L, index, "Point")) return *p;
  return Vec2(numberArg(L, index), numberArg(L, index + 1));
}

Size sizeArg(lua_State* L, int index) {
  if (Size* p = valueArg<Size>(L, index, "Size")) return *p;
  return Size(numberArg(L, index), numberArg(L, index + 1));
}

#define VALUE_FIELD(Type, type, field, member)                                              \
  int type##_get_##field(lua_State* L) {                                                     \
    auto* v = static_cast<Type*>(tolua_tousertype(L, 1, nullptr));                           \
    if (!v) return 0;                                                                        \
    lua_pushnumber(L, v->member);                                                            \
    return 1;                                                                                \
  }                                                                                          \
  int type##_set_##field(lua_State* L) {                                                     \
    auto* v = static_cast<Type*>(tolua_tousertype(L, 1, nullptr));                           \
    if (v) v->member = static_cast<decltype(v->member)>(luaL_checknumber(L, 2));             \
    return 0;                                                                                \
  }

VALUE_FIELD(Vec2, point, x, x)
VALUE_FIELD(Vec2, point, y, y)
VALUE_FIELD(Size, size, width, width)
VALUE_FIELD(Size, size, height, height)
VALUE_FIELD(Rect, rect, x, origin.x)
VALUE_FIELD(Rect, rect, y, origin.y)
VALUE_FIELD(Rect, rect, width, size.width)
VALUE_FIELD(Rect, rect, height, size.height)
VALUE_FIELD(Color3B, color, r, r)
VALUE_FIELD(Color3B, color, g, g)
VALUE_FIELD(Color3B, color, b, b)
#undef VALUE_FIELD

int point_new(lua_State* L) {
  pushValue(L, Vec2(numberArg(L, 2), numberArg(L, 3)), "Point");
  return 1;
}

int size_new(lua_State* L) {
  pushValue(L, Size(numberArg(L, 2), numberArg(L, 3)), "Size");
  return 1;
}

int rect_new(lua_State* L) {
  pushValue(L, Rect(numberArg(L, 2), numberArg(L, 3), numberArg(L, 4), numberArg(L, 5)), "Rect");
  return 1;
}

int rect_containsPoint(lua_State* L) {
  Rect* r = valueArg<Rect>(L, 1, "Rect");
  if (!r) return luaL_argerror(L, 1, "a Rect expected");
  lua_pushboolean(L, r->containsPoint(pointArg(L, 2)));
  return 1;
}

int color_new(lua_State* L) {
  pushValue(L, Color3B(byteArg(L, 2, 0), byteArg(L, 3, 0), byteArg(L, 4, 0)), "Color3B");
  return 1;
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

int node_setAnchorPoint(lua_State* L) {
  checkSelf<Node>(L, "Node")->setAnchorPoint(pointArg(L, 2));
  return 0;
}

int node_setContentSize(lua_State* L) {
  checkSelf<Node>(L, "Node")->setContentSize(sizeArg(L, 2));
  return 0;
}

int node_getContentSize(lua_State* L) {
  pushSize(L, checkSelf<Node>(L, "Node")->getContentSize());
  return 1;
}

int node_setScale(lua_State* L) {
  checkSelf<Node>(L, "Node")->setScale(numberArg(L, 2, 1.f));
  return 0;
}

int node_getScale(lua_State* L) {
  lua_pushnumber(L, checkSelf<Node>(L, "Node")->getScaleX());
  return 1;
}

int node_setRotation(lua_State* L) {
  checkSelf<Node>(L, "Node")->setRotation(numberArg(L, 2));
  return 0;
}

int node_getRotation(lua_State* L) {
  lua_pushnumber(L, checkSelf<Node>(L, "Node")->getRotation());
  return 1;
}

int node_setColor(lua_State* L) {
  checkSelf<Node>(L, "Node")->setColor(colorArg(L, 2));
  return 0;
}

int node_setOpacity(lua_State* L) {
  checkSelf<Node>(L, "Node")->setOpacity(byteArg(L, 2));
  return 0;
}

int node_getOpacity(lua_State* L) {
  lua_pushnumber(L, checkSelf<Node>(L, "Node")->getOpacity());
  return 1;
}

// Layers

int layer_create(lua_State* L) {
  pushNode(L, Layer::create());
  return 1;
}

int layer_setTouchEnabled(lua_State* L) {
  checkSelf<Layer>(L, "Layer")->setTouchEnabled(lua_toboolean(L, 2) != 0);
  return 0;
}

int layer_isTouchEnabled(lua_State* L) {
  lua_pushboolean(L, checkSelf<Layer>(L, "Layer")->isTouchEnabled());
  return 1;
}

// LayerColor:create(r, g, b, a[, width, height]): the window's size by default.
int layerColor_create(lua_State* L) {
  const Color4B c(byteArg(L, 2), byteArg(L, 3), byteArg(L, 4), byteArg(L, 5));
  if (lua_isnumber(L, 6))
    pushNode(L, LayerColor::create(c, numberArg(L, 6), numberArg(L, 7)));
  else
    pushNode(L, LayerColor::create(c));
  return 1;
}

// Sprites and labels

// Sprite:create([file]): nil when the picture cannot be loaded.
int sprite_create(lua_State* L) {
  const char* file = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
  pushNode(L, file ? Sprite::create(file) : Sprite::create());
  return 1;
}

int sprite_setTextureRect(lua_State* L) {
  Sprite* self = checkSelf<Sprite>(L, "Sprite");
  if (Rect* r = valueArg<Rect>(L, 2, "Rect"))
    self->setTextureRect(*r);
  else
    self->setTextureRect(Rect(numberArg(L, 2), numberArg(L, 3), numberArg(L, 4), numberArg(L, 5)));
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

void pushTexture(lua_State* L, Texture2D* texture) {
  if (texture)
    tolua_pushusertype(L, static_cast<Ref*>(texture), "Texture2D");
  else
    lua_pushnil(L);
}

int sprite_getTexture(lua_State* L) {
  pushTexture(L, checkSelf<Sprite>(L, "Sprite")->getTexture());
  return 1;
}

// Anything but a live texture gives the plain sprite's white.
int sprite_setTexture(lua_State* L) {
  checkSelf<Sprite>(L, "Sprite")->setTexture(toObject<Texture2D>(L, 2));
  return 0;
}

int texture_getContentSize(lua_State* L) {
  pushSize(L, checkSelf<Texture2D>(L, "Texture2D")->getContentSize());
  return 1;
}

// SpriteBatchNode:create(file[, capacity]): nil when the picture cannot be loaded.
int spriteBatchNode_create(lua_State* L) {
  const char* file = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
  const double capacity = luaL_optnumber(L, 3, double(SpriteBatchNode::kDefaultCapacity));
  const size_t bounded = capacity >= 1 && capacity <= 65536 ? size_t(capacity) : SpriteBatchNode::kDefaultCapacity;
  pushNode(L, file ? SpriteBatchNode::create(file, bounded) : nullptr);
  return 1;
}

int spriteBatchNode_getTexture(lua_State* L) {
  pushTexture(L, checkSelf<SpriteBatchNode>(L, "SpriteBatchNode")->getTexture());
  return 1;
}

// LabelTTF:create(text, font, size): nil when no font opens.
int label_create(lua_State* L) {
  pushNode(L, LabelTTF::create(luaL_optstring(L, 2, ""), luaL_optstring(L, 3, ""), numberArg(L, 4, 12.f)));
  return 1;
}

int label_setString(lua_State* L) {
  checkSelf<LabelTTF>(L, "LabelTTF")->setString(luaL_optstring(L, 2, ""));
  return 0;
}

int label_getString(lua_State* L) {
  lua_pushstring(L, checkSelf<LabelTTF>(L, "LabelTTF")->getString().c_str());
  return 1;
}

// enableStroke(colour, size) with a Color3B, or (r, g, b, size).
int label_enableStroke(lua_State* L) {
  LabelTTF* self = checkSelf<LabelTTF>(L, "LabelTTF");
  if (Color3B* c = valueArg<Color3B>(L, 2, "Color3B"))
    self->enableStroke(*c, numberArg(L, 3, 1.f));
  else
    self->enableStroke(colorArg(L, 2), numberArg(L, 5, 1.f));
  return 0;
}

int label_disableStroke(lua_State* L) {
  checkSelf<LabelTTF>(L, "LabelTTF")->disableStroke();
  return 0;
}

int label_setFontFillColor(lua_State* L) {
  checkSelf<LabelTTF>(L, "LabelTTF")->setFontFillColor(colorArg(L, 2));
  return 0;
}

// Edit box and scroll view

int editBox_create(lua_State* L) {
  pushNode(L, EditBox::create(sizeArg(L, 2)));
  return 1;
}

int editBox_setText(lua_State* L) {
  checkSelf<EditBox>(L, "EditBox")->setText(luaL_optstring(L, 2, ""));
  return 0;
}

int editBox_getText(lua_State* L) {
  lua_pushstring(L, checkSelf<EditBox>(L, "EditBox")->getText().c_str());
  return 1;
}

int scrollView_create(lua_State* L) {
  const int containerIndex = valueArg<Size>(L, 2, "Size") ? 3 : 4;
  pushNode(L, ScrollView::create(sizeArg(L, 2), toObject<Node>(L, containerIndex)));
  return 1;
}

int scrollView_setContainer(lua_State* L) {
  checkSelf<ScrollView>(L, "ScrollView")->setContainer(toObject<Node>(L, 2));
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
  const bool pointGiven = valueArg<Vec2>(L, 2, "Point") != nullptr;
  self->setContentOffset(pointArg(L, 2), lua_toboolean(L, pointGiven ? 3 : 4) != 0);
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
  for (const char* type : {"Layer", "LayerColor", "Sprite", "SpriteBatchNode", "Texture2D", "LabelTTF", "EditBox", "ScrollView", "Point", "Size",
                           "Rect", "Color3B"})
    tolua_usertype(L, type);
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
  tolua_function(L, "setAnchorPoint", node_setAnchorPoint);
  tolua_function(L, "setContentSize", node_setContentSize);
  tolua_function(L, "getContentSize", node_getContentSize);
  tolua_function(L, "setScale", node_setScale);
  tolua_function(L, "getScale", node_getScale);
  tolua_function(L, "setRotation", node_setRotation);
  tolua_function(L, "getRotation", node_getRotation);
  tolua_function(L, "setColor", node_setColor);
  tolua_function(L, "setOpacity", node_setOpacity);
  tolua_function(L, "getOpacity", node_getOpacity);
  tolua_endmodule(L);

  tolua_cclass(L, "Scene", "Scene", "Node", nullptr);
  tolua_beginmodule(L, "Scene");
  tolua_function(L, "create", scene_create);
  tolua_endmodule(L);

  tolua_cclass(L, "Layer", "Layer", "Node", nullptr);
  tolua_beginmodule(L, "Layer");
  tolua_function(L, "create", layer_create);
  tolua_function(L, "setTouchEnabled", layer_setTouchEnabled);
  tolua_function(L, "isTouchEnabled", layer_isTouchEnabled);
  tolua_endmodule(L);

  tolua_cclass(L, "LayerColor", "LayerColor", "Layer", nullptr);
  tolua_beginmodule(L, "LayerColor");
  tolua_function(L, "create", layerColor_create);
  tolua_endmodule(L);

  tolua_cclass(L, "Sprite", "Sprite", "Node", nullptr);
  tolua_beginmodule(L, "Sprite");
  tolua_function(L, "create", sprite_create);
  tolua_function(L, "setTextureRect", sprite_setTextureRect);
  tolua_function(L, "setFlipX", sprite_setFlipX);
  tolua_function(L, "setFlipY", sprite_setFlipY);
  tolua_function(L, "getTexture", sprite_getTexture);
  tolua_function(L, "setTexture", sprite_setTexture);
  tolua_endmodule(L);

  tolua_cclass(L, "SpriteBatchNode", "SpriteBatchNode", "Node", nullptr);
  tolua_beginmodule(L, "SpriteBatchNode");
  tolua_function(L, "create", spriteBatchNode_create);
  tolua_function(L, "getTexture", spriteBatchNode_getTexture);
  tolua_endmodule(L);

  tolua_cclass(L, "Texture2D", "Texture2D", "", nullptr);
  tolua_beginmodule(L, "Texture2D");
  tolua_function(L, "getContentSize", texture_getContentSize);
  tolua_endmodule(L);

  tolua_cclass(L, "LabelTTF", "LabelTTF", "Sprite", nullptr);
  tolua_beginmodule(L, "LabelTTF");
  tolua_function(L, "create", label_create);
  tolua_function(L, "setString", label_setString);
  tolua_function(L, "getString", label_getString);
  tolua_function(L, "enableStroke", label_enableStroke);
  tolua_function(L, "disableStroke", label_disableStroke);
  tolua_function(L, "setFontFillColor", label_setFontFillColor);
  tolua_endmodule(L);

  tolua_cclass(L, "EditBox", "EditBox", "Layer", nullptr);
  tolua_beginmodule(L, "EditBox");
  tolua_function(L, "create", editBox_create);
  tolua_function(L, "setText", editBox_setText);
  tolua_function(L, "getText", editBox_getText);
  tolua_endmodule(L);

  tolua_cclass(L, "ScrollView", "ScrollView", "Layer", nullptr);
  tolua_beginmodule(L, "ScrollView");
  tolua_function(L, "create", scrollView_create);
  tolua_function(L, "setContainer", scrollView_setContainer);
  tolua_function(L, "getContainer", scrollView_getContainer);
  tolua_function(L, "getViewSize", scrollView_getViewSize);
  tolua_function(L, "setContentOffset", scrollView_setContentOffset);
  tolua_function(L, "getContentOffset", scrollView_getContentOffset);
  tolua_endmodule(L);

  tolua_cclass(L, "Point", "Point", "", collectValue<Vec2>);
  tolua_beginmodule(L, "Point");
  tolua_function(L, "new", point_new);
  tolua_variable(L, "x", point_get_x, point_set_x);
  tolua_variable(L, "y", point_get_y, point_set_y);
  tolua_endmodule(L);

  tolua_cclass(L, "Size", "Size", "", collectValue<Size>);
  tolua_beginmodule(L, "Size");
  tolua_function(L, "new", size_new);
  tolua_variable(L, "width", size_get_width, size_set_width);
  tolua_variable(L, "height", size_get_height, size_set_height);
  tolua_endmodule(L);

  tolua_cclass(L, "Rect", "Rect", "", collectValue<Rect>);
  tolua_beginmodule(L, "Rect");
  tolua_function(L, "new", rect_new);
  tolua_function(L, "containsPoint", rect_containsPoint);
  tolua_variable(L, "x", rect_get_x, rect_set_x);
  tolua_variable(L, "y", rect_get_y, rect_set_y);
  tolua_variable(L, "width", rect_get_width, rect_set_width);
  tolua_variable(L, "height", rect_get_height, rect_set_height);
  tolua_endmodule(L);

  tolua_cclass(L, "Color3B", "Color3B", "", collectValue<Color3B>);
  tolua_beginmodule(L, "Color3B");
  tolua_function(L, "new", color_new);
  tolua_variable(L, "r", color_get_r, color_set_r);
  tolua_variable(L, "g", color_get_g, color_set_g);
  tolua_variable(L, "b", color_get_b, color_set_b);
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
