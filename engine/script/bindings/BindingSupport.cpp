/*
 * Carries values between the Lua stack and engine types for the class bindings. On the way out, a
 * node's dynamic type picks the class name under which it is pushed, and a null object becomes
 * nil. On the way in, a reader first tries the argument as a bound value object and otherwise
 * takes loose numbers, reporting through next where the following argument starts. The plain
 * readers fill in absent numbers, while the check functions raise a script error.
 */
#include "engine/script/bindings/BindingSupport.h"

#include <cmath>

#include <tolua++.h>

#include "engine/scene/ControlButton.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/script/ScriptArgs.h"

namespace engine {
namespace bindings {

// dynamic_cast also succeeds for a base class, so a class has to be tested before its bases: Menu
// and ControlButton are registered under Layer and would come out as "Layer" if that test ran
// first.
const char* classOf(Node* node) {
  if (dynamic_cast<LabelTTF*>(node)) return "LabelTTF";
  if (dynamic_cast<Sprite*>(node)) return "Sprite";
  if (dynamic_cast<SpriteBatchNode*>(node)) return "SpriteBatchNode";
  if (dynamic_cast<ScrollView*>(node)) return "ScrollView";
  if (dynamic_cast<EditBox*>(node)) return "EditBox";
  if (dynamic_cast<ControlButton*>(node)) return "ControlButton";
  if (dynamic_cast<Menu*>(node)) return "Menu";
  if (dynamic_cast<MenuItem*>(node)) return "MenuItem";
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
  // tolua keeps a void pointer, so the node is turned into its Ref part first, the same address
  // that pushObject hands over.
  tolua_pushusertype(L, static_cast<Ref*>(node), classOf(node));
}

void pushObject(lua_State* L, Ref* object, const char* className) {
  if (!object)
    lua_pushnil(L);
  else
    tolua_pushusertype(L, object, className);
}

float numberArg(lua_State* L, int index, float fallback) {
  return static_cast<float>(luaL_optnumber(L, index, fallback));
}

// NaN fails both comparisons and would reach the cast, which is undefined for it, hence the test
// of its own. 300 gives 255, -4 gives 0 and 12.7 gives 12.
uint8_t toByte(double v) { return static_cast<uint8_t>(v < 0 || std::isnan(v) ? 0 : v > 255 ? 255 : v); }

uint8_t byteArg(lua_State* L, int index, double fallback) { return toByte(luaL_optnumber(L, index, fallback)); }

Vec2 pointArg(lua_State* L, int index, int* next) {
  if (Vec2* p = script_args::value<Vec2>(L, index, "Point")) {
    if (next) *next = index + 1;
    return *p;
  }
  if (next) *next = index + 2;
  return Vec2(numberArg(L, index), numberArg(L, index + 1));
}

Vec2 checkPointArg(lua_State* L, int index, int* next) {
  if (Vec2* p = script_args::value<Vec2>(L, index, "Point")) {
    if (next) *next = index + 1;
    return *p;
  }
  if (!lua_isnumber(L, index)) script_args::typeError(L, index, "Point or number");
  if (next) *next = index + 2;
  return Vec2(static_cast<float>(lua_tonumber(L, index)), static_cast<float>(luaL_checknumber(L, index + 1)));
}

Size sizeArg(lua_State* L, int index, int* next) {
  if (Size* s = script_args::value<Size>(L, index, "Size")) {
    if (next) *next = index + 1;
    return *s;
  }
  if (next) *next = index + 2;
  return Size(numberArg(L, index), numberArg(L, index + 1));
}

Color3B colorArg(lua_State* L, int index, int* next) {
  if (Color3B* c = script_args::value<Color3B>(L, index, "Color3B")) {
    if (next) *next = index + 1;
    return *c;
  }
  // Channels left out become 255, so (200) reads as 200, 255, 255.
  if (next) *next = index + 3;
  return Color3B(byteArg(L, index), byteArg(L, index + 1), byteArg(L, index + 2));
}

void pushPoint(lua_State* L, const Vec2& p) { script_args::pushValue(L, p, "Point"); }
void pushSize(lua_State* L, const Size& size) { script_args::pushValue(L, size, "Size"); }
void pushRect(lua_State* L, const Rect& rect) { script_args::pushValue(L, rect, "Rect"); }
void pushColor(lua_State* L, const Color3B& color) { script_args::pushValue(L, color, "Color3B"); }

void checkFunction(lua_State* L, int index) {
  if (!lua_isfunction(L, index)) script_args::typeError(L, index, "function");
}

bool checkOptFunction(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return false;
  if (!lua_isfunction(L, index)) script_args::typeError(L, index, "function or nil");
  return true;
}

}  // namespace bindings
}  // namespace engine
