#pragma once
// UTF-8 character count: the script text helpers rely on it giving the code
// points of a valid text and 0 for anything that is not valid UTF-8.
#include <cstddef>
#include <string_view>

namespace engine {

// Valid means RFC 3629: shortest forms only, no surrogates, at most U+10FFFF.
size_t utf8CharCount(std::string_view text);

}  // namespace engine
