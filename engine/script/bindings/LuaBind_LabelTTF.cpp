// Labels for scripts: their text, font, outline and fill, and their layout
// (size, alignment, word wrap in a box).
#include <cstring>

#include <lua.hpp>

#include "engine/scene/LabelTTF.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using bindings::pushNode;
using script_args::checkObject;
using script_args::guarded;
using script_args::optColor;
using script_args::optFloat;
using script_args::optText;

// LabelTTF:create(text, font, size): nil when no font opens.
int label_create(lua_State* L) {
  // Arguments left out take defaults: LabelTTF:create("Hi") asks for an empty font name and size
  // 12. When create returns null, pushNode hands the script nil.
  pushNode(L, LabelTTF::create(optText(L, 2, ""), optText(L, 3, ""), optFloat(L, 4, 12.f)));
  return 1;
}

// With no argument the text becomes "", which clears the label.
int label_setString(lua_State* L) {
  checkObject<LabelTTF>(L, 1, "LabelTTF")->setString(optText(L, 2, ""));
  return 0;
}

int label_getString(lua_State* L) {
  lua_pushstring(L, checkObject<LabelTTF>(L, 1, "LabelTTF")->getString().c_str());
  return 1;
}

// enableStroke(colour, size) with a Color3B, or (r, g, b, size).
int label_enableStroke(lua_State* L) {
  LabelTTF* self = checkObject<LabelTTF>(L, 1, "LabelTTF");
  int next = 0;
  // optColor stores in next the index of the first argument after the colour, so it has to run
  // before the size is read. With a Color3B the size is argument 3; with (r, g, b, size) it is
  // argument 5. A missing size means 1.
  const Color3B colour = optColor(L, 2, &next);
  self->enableStroke(colour, optFloat(L, next, 1.f));
  return 0;
}

int label_disableStroke(lua_State* L) {
  checkObject<LabelTTF>(L, 1, "LabelTTF")->disableStroke();
  return 0;
}

// Takes the colour in the same forms as enableStroke, but nothing follows it, so the next index is
// not asked for.
int label_setFontFillColor(lua_State* L) {
  checkObject<LabelTTF>(L, 1, "LabelTTF")->setFontFillColor(optColor(L, 2));
  return 0;
}

// Turns a script's word into the alignment. The match is exact and case-sensitive: "left" is
// accepted, "Left" raises an error.
TextHAlignment hAlignArg(lua_State* L, int index) {
  const char* name = script_args::checkText(L, index);
  if (std::strcmp(name, "left") == 0) return TextHAlignment::LEFT;
  if (std::strcmp(name, "center") == 0) return TextHAlignment::CENTER;
  if (std::strcmp(name, "right") == 0) return TextHAlignment::RIGHT;
  luaL_argerror(L, index, "\"left\", \"center\" or \"right\" expected");
  // Not reached, since luaL_argerror does not return; it gives the function a value on every path.
  return TextHAlignment::CENTER;
}

// Vertical counterpart of hAlignArg. "center" is valid for both, but "left" is an error here just
// as "top" is there.
TextVAlignment vAlignArg(lua_State* L, int index) {
  const char* name = script_args::checkText(L, index);
  if (std::strcmp(name, "top") == 0) return TextVAlignment::TOP;
  if (std::strcmp(name, "center") == 0) return TextVAlignment::CENTER;
  if (std::strcmp(name, "bottom") == 0) return TextVAlignment::BOTTOM;
  luaL_argerror(L, index, "\"top\", \"center\" or \"bottom\" expected");
  return TextVAlignment::TOP;
}

// Shorthand for the checked `self` at index 1, used by the layout and font methods below.
LabelTTF* label(lua_State* L) { return checkObject<LabelTTF>(L, 1, "LabelTTF"); }

// label:setDimensions(width, height), (Size) or ({width =, height =}): the box;
// 0 for a free side.
int label_setDimensions(lua_State* L) {
  // Taken in its own statement so that a wrong `self` is reported before a wrong size.
  LabelTTF* self = label(L);
  self->setDimensions(script_args::checkSize(L, 2));
  return 0;
}

int label_getDimensions(lua_State* L) {
  script_args::pushSize(L, label(L)->getDimensions());
  return 1;
}

int label_setHorizontalAlignment(lua_State* L) {
  label(L)->setHorizontalAlignment(hAlignArg(L, 2));
  return 0;
}

int label_setVerticalAlignment(lua_State* L) {
  label(L)->setVerticalAlignment(vAlignArg(L, 2));
  return 0;
}

int label_setFontSize(lua_State* L) {
  // Read as a double and tested before it is narrowed to float.
  const double size = script_args::checkNumber(L, 2);
  // Written as a negation so that NaN fails too: 0, -3 and NaN are all refused, whereas `size <=
  // 0` would let NaN through.
  if (!(size > 0)) return luaL_argerror(L, 2, "a size above 0 expected");
  label(L)->setFontSize(script_args::saturateToFloat(size));
  return 0;
}

int label_getFontSize(lua_State* L) {
  lua_pushnumber(L, label(L)->getFontSize());
  return 1;
}

// The name is required here, unlike in create, where a missing font becomes "".
int label_setFontName(lua_State* L) {
  label(L)->setFontName(script_args::checkText(L, 2));
  return 0;
}

}  // namespace

// Binds the methods to "LabelTTF", the same class name that checkObject tests `self` against.
void registerLabelBindings(lua_State* L) {
  script_args::addMethods(L, "LabelTTF",
                          {{"create", guarded<label_create>},
                           {"setString", guarded<label_setString>},
                           {"getString", guarded<label_getString>},
                           {"enableStroke", guarded<label_enableStroke>},
                           {"disableStroke", guarded<label_disableStroke>},
                           {"setFontFillColor", guarded<label_setFontFillColor>},
                           {"setDimensions", guarded<label_setDimensions>},
                           {"getDimensions", guarded<label_getDimensions>},
                           {"setHorizontalAlignment", guarded<label_setHorizontalAlignment>},
                           {"setVerticalAlignment", guarded<label_setVerticalAlignment>},
                           {"setFontSize", guarded<label_setFontSize>},
                           {"getFontSize", guarded<label_getFontSize>},
                           {"setFontName", guarded<label_setFontName>}});
}

}  // namespace engine
