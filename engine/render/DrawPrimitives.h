#pragma once
// Immediate drawing of lines, rectangles and polygons in the current
// model-view space with one drawing colour (debug overlays rely on it).
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {

namespace DrawPrimitives {

// Straight alpha; blended like everything else (premultiplied on the way).
void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

void drawLine(const Vec2& from, const Vec2& to);
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
void drawPoly(const std::vector<Vec2>& points, bool closed);
void drawSolidPoly(const std::vector<Vec2>& points, const Color4F& color);

}  // namespace DrawPrimitives

}  // namespace engine
