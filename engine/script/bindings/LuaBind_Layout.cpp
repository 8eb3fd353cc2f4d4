// The UI-layout loader for scripts: LayoutReader:load(path) builds a node
// tree from a layout file, LayoutReader:findByName(root, name) finds a node in it.
#include <string>

#include <lua.hpp>

#include "engine/scene/LayoutReader.h"
#include "engine/scene/Node.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using script_args::guarded;

// The root node, or nil and the reason.
int layout_load(lua_State* L) {
  std::string error;
  Node* root = LayoutReader::load(script_args::checkText(L, 2), &error);
  if (!root) {
    lua_pushnil(L);
    script_args::pushText(L, error);
    return 2;
  }
  bindings::pushNode(L, root);
  return 1;
}

int layout_findByName(lua_State* L) {
  Node* root = script_args::checkObject<Node>(L, 2, "Node");
  bindings::pushNode(L, LayoutReader::findByName(root, script_args::checkText(L, 3)));
  return 1;
}

}  // namespace

void registerLayoutBindings(lua_State* L) {
  script_args::registerClasses(L, {{"LayoutReader",
                                    "",
                                    {{"load", guarded<layout_load>}, {"findByName", guarded<layout_findByName>}}}});
}

}  // namespace engine
