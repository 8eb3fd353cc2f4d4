#pragma once
// The engine's one family of conversions from a double (a script number, a
// JSON number) to narrower types. Out-of-range values saturate and NaN gives
// 0 for integers, as the device's conversion instructions do, instead of the
// undefined behaviour of a plain cast.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

// Truncation toward zero into 32 bits.
inline int32_t truncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The same truncation into any integer type.
template <class Int>
Int saturate(double value) {
  static_assert(std::numeric_limits<Int>::is_integer, "an integer type");
  if (std::isnan(value)) return 0;
  constexpr double low = static_cast<double>(std::numeric_limits<Int>::lowest());
  constexpr double high = static_cast<double>(std::numeric_limits<Int>::max());
  if (value <= low) return std::numeric_limits<Int>::lowest();
  if (value >= high) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

// Rounding to the nearest float, as IEEE arithmetic does: a value too large
// for a float becomes an infinity of its sign (only those within half a step
// of the largest float round down to it); NaN stays NaN.
inline float saturateToFloat(double value) {
  // The largest float plus half the step between floats at that magnitude.
  constexpr double roundsToInfinity = static_cast<double>(FLT_MAX) + 0x1p103;
  if (std::fabs(value) > static_cast<double>(FLT_MAX)) {
    const float sign = value < 0 ? -1.f : 1.f;
    return std::fabs(value) < roundsToInfinity ? sign * FLT_MAX : sign * std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

}  // namespace engine
