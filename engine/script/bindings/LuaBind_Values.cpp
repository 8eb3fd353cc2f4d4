// The plain values of scripts: Point, Size, Rect and Color3B, made by
// scripts and owned by their state, with their fields.
#include <type_traits>

#include <lua.hpp>

#include "engine/base/Geometry.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using script_args::checkValue;
using script_args::guarded;
using script_args::optByte;
using script_args::optFloat;
using script_args::optPoint;
using script_args::pushValue;

// A field of a value class: colour channels saturate into a byte, the rest
// are floats.
template <class Field>
Field fieldValue(double v) {
  // Stops the build when a value class gets a field of another kind, such as double, which would
  // otherwise be narrowed through the float branch without notice.
  static_assert(std::is_integral_v<Field> || std::is_same_v<Field, float>, "a byte or a float field");
  // The choice is made at compile time, so the saturate call is not instantiated for float. For a
  // colour channel, 300 becomes 255 and -5 becomes 0 instead of wrapping round.
  if constexpr (std::is_integral_v<Field>)
    return script_args::saturate<Field>(v);
  else
    return script_args::saturateToFloat(v);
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

// Each line makes a getter and a setter, here point_get_x and point_set_x, which the tables at the
// end refer to by name. The fourth argument is the script's field name and the last is the C++
// member path. They differ for Rect, where the script's x is origin.x and its width is size.width.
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

// Takes x, y, width and height in that order: position and extent, not two corners.
int rect_new(lua_State* L) {
  pushValue(L, Rect(optFloat(L, 2), optFloat(L, 3), optFloat(L, 4), optFloat(L, 5)), "Rect");
  return 1;
}

// The rectangle must be a value owned by the script state, as for the field accessors, while the
// point is read by optPoint.
int rect_containsPoint(lua_State* L) {
  Rect* r = checkValue<Rect>(L, 1, "Rect");
  lua_pushboolean(L, r->containsPoint(optPoint(L, 2)));
  return 1;
}

// Channels left out are 0, so Color3B:new(255) is pure red.
int color_new(lua_State* L) {
  pushValue(L, Color3B(optByte(L, 2, 0), optByte(L, 3, 0), optByte(L, 4, 0)), "Color3B");
  return 1;
}

}  // namespace

// A field row holds the script name, the getter and the setter. Each of the four classes also ends
// with collectValue, because the script state owns these values and has to release them when they
// are collected; the engine classes registered elsewhere in these bindings have no such entry. A
// new field needs both a VALUE_FIELD line above and a row here.
void registerValueBindings(lua_State* L) {
  script_args::registerClasses(
      L, {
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

}  // namespace engine
