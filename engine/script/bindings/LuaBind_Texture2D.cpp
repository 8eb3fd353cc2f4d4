// Textures for scripts.
#include <lua.hpp>

#include "engine/render/Texture2D.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using script_args::checkObject;
using script_args::guarded;
using script_args::pushSize;

// Gives scripts the content size of a texture, after checking argument 1 as a Texture2D. No create
// is registered here; scripts can get a texture from a sprite's or batch node's getTexture.
int texture_getContentSize(lua_State* L) {
  pushSize(L, checkObject<Texture2D>(L, 1, "Texture2D")->getContentSize());
  return 1;
}

}  // namespace

void registerTextureBindings(lua_State* L) {
  script_args::addMethods(L, "Texture2D", {{"getContentSize", guarded<texture_getContentSize>}});
}

}  // namespace engine
