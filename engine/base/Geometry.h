/*
 * Small records that own nothing and are copied freely, with every field zero by default.
 * Comparison is exact, field by field with no tolerance, and each != is the negation of its ==, so
 * a new field has to be added to == alone. Rect builds on Vec2 and Size, and its hit tests go
 * through the edge getters.
 */
#pragma once
// Plain value records of the engine: points in the engine's points (origin
// bottom left), sizes, rectangles and colours; callers rely on value semantics.
#include <cstdint>

namespace engine {

struct Vec2 {
  float x = 0.f;
  float y = 0.f;

  constexpr Vec2() = default;
  constexpr Vec2(float px, float py) : x(px), y(py) {}

  constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
  Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Exact, so results of different float calculations may differ in the last bit and compare
  // unequal; a NaN coordinate makes a vector unequal even to itself.
  constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const Vec2& o) const { return !(*this == o); }

  float length() const;
};

// Lets the factor stand on the left as well, as in 2.f * v.
constexpr Vec2 operator*(float s, const Vec2& v) { return v * s; }

using Point = Vec2;

struct Size {
  float width = 0.f;
  float height = 0.f;

  constexpr Size() = default;
  constexpr Size(float w, float h) : width(w), height(h) {}

  constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  constexpr bool operator!=(const Size& o) const { return !(*this == o); }
};

// Stores a corner and a size; the far edges are computed, so x 10 with width 30 gives a maximum of
// 40 and a middle of 25. A negative size is not normalised: width -5 at x 10 puts the maximum at
// 5, and no x passes containsPoint.
struct Rect {
  Vec2 origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
  constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

  constexpr float getMinX() const { return origin.x; }
  constexpr float getMaxX() const { return origin.x + size.width; }
  constexpr float getMidX() const { return origin.x + size.width / 2.f; }
  constexpr float getMinY() const { return origin.y; }
  constexpr float getMaxY() const { return origin.y + size.height; }

  // Edges count as inside, so a touch on the border of a widget hits it.
  constexpr bool containsPoint(const Vec2& p) const {
    // Two rectangles side by side both contain a point on their shared edge, and one of zero size
    // still contains its origin.
    return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
  }
  // Rectangles that only touch along an edge intersect.
  constexpr bool intersectsRect(const Rect& r) const {
    // Looks for a gap on either axis and negates the answer. Spans 0 to 10 and 10 to 20 have none,
    // since 10 < 10 is false.
    return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
             r.getMaxY() < getMinY());
  }

  constexpr bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
  constexpr bool operator!=(const Rect& o) const { return !(*this == o); }
};

struct Color3B {
  uint8_t r = 0, g = 0, b = 0;

  constexpr Color3B() = default;
  constexpr Color3B(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
  constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
  constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }
};

// Alpha is 0 by default, so a default colour is fully transparent black.
struct Color4B {
  uint8_t r = 0, g = 0, b = 0, a = 0;

  constexpr Color4B() = default;
  constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
      : r(red), g(green), b(blue), a(alpha) {}
  constexpr bool operator==(const Color4B& o) const {
    return r == o.r && g == o.g && b == o.b && a == o.a;
  }
  constexpr bool operator!=(const Color4B& o) const { return !(*this == o); }
};

struct Color4F {
  float r = 0.f, g = 0.f, b = 0.f, a = 0.f;

  constexpr Color4F() = default;
  constexpr Color4F(float red, float green, float blue, float alpha)
      : r(red), g(green), b(blue), a(alpha) {}
  // Maps 0 to 255 onto 0 to 1, so 51 becomes 0.2. Explicit, so bytes never turn into floats
  // unnoticed.
  constexpr explicit Color4F(const Color4B& c)
      : r(c.r / 255.f), g(c.g / 255.f), b(c.b / 255.f), a(c.a / 255.f) {}
  constexpr bool operator==(const Color4F& o) const {
    return r == o.r && g == o.g && b == o.b && a == o.a;
  }
  constexpr bool operator!=(const Color4F& o) const { return !(*this == o); }
};

}  // namespace engine
