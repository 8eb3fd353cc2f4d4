#pragma once
// What the engine's class bindings share beyond script_args: engine objects
// and actions pushed as their most specific bound class, and frames named
// or given.
#include <lua.hpp>

namespace engine {

class Action;
class Node;
class Ref;
class SpriteFrame;

namespace bindings {

// nil for nullptr.
void pushNode(lua_State* L, Node* node);
// An engine object as a script object of `className`; nil for nullptr.
void pushObject(lua_State* L, Ref* object, const char* className);
// An action as its most specific bound class; nil for nullptr.
void pushAction(lua_State* L, Action* action);
// A SpriteFrame object or the name of a cached frame at index; null otherwise.
SpriteFrame* frameArg(lua_State* L, int index);

}  // namespace bindings
}  // namespace engine
