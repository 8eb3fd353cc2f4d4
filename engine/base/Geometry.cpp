/*
 * Computes the Euclidean length of a vector, and distance as the length of a difference.
 */
#include "engine/base/Geometry.h"

#include <cmath>

namespace engine {

float Vec2::length() const { return std::sqrt(x * x + y * y); }

float Vec2::distance(const Vec2& o) const { return (*this - o).length(); }

}  // namespace engine
