#pragma once
// What the engine's class bindings share: nodes pushed as their most
// specific bound class, argument readers for points, sizes and colours given
// as values or as numbers, and the typed check of a function argument.
#include <cstdint>

#include <lua.hpp>

#include "engine/base/Geometry.h"

namespace engine {

class Node;
class Ref;

namespace bindings {

// The most specific bound class of a node.
const char* classOf(Node* node);
// nil for nullptr.
void pushNode(lua_State* L, Node* node);
// An engine object as a script object of `className`; nil for nullptr.
void pushObject(lua_State* L, Ref* object, const char* className);

float numberArg(lua_State* L, int index, float fallback = 0.f);
uint8_t toByte(double v);
uint8_t byteArg(lua_State* L, int index, double fallback = 255);
// A Point at index, or two numbers x, y there; *next is the index after it.
Vec2 pointArg(lua_State* L, int index, int* next = nullptr);
Size sizeArg(lua_State* L, int index, int* next = nullptr);
Color3B colorArg(lua_State* L, int index, int* next = nullptr);
// Two numbers (required): a script error naming the argument otherwise.
Vec2 checkPointArg(lua_State* L, int index, int* next = nullptr);

void pushPoint(lua_State* L, const Vec2& p);
void pushSize(lua_State* L, const Size& size);
void pushRect(lua_State* L, const Rect& rect);
void pushColor(lua_State* L, const Color3B& color);

// A function argument: a script error "function expected, got T" otherwise.
void checkFunction(lua_State* L, int index);
// A function or nil; false for nil.
bool checkOptFunction(lua_State* L, int index);

}  // namespace bindings
}  // namespace engine
