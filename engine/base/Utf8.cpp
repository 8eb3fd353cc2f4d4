#include "engine/base/Utf8.h"

namespace engine {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

size_t utf8CharCount(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t count = 0;
  for (size_t i = 0; i < size; ++count) {
    unsigned char lead = p[i];
    size_t length;
    // The range that the first continuation byte may take: narrower after
    // E0, ED, F0 and F4 to rule out overlong forms, surrogates and values
    // above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return 0;
    }
    if (size - i < length) return 0;
    if (length > 1 && (p[i + 1] < low || p[i + 1] > high)) return 0;
    for (size_t k = 2; k < length; ++k)
      if (!isContinuation(p[i + k])) return 0;
    i += length;
  }
  return count;
}

}  // namespace engine
