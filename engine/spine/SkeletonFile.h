#pragma once
// Loading a skeleton file of either form, chosen by its content rather than
// by its extension: a binary skeleton starts with its 8-byte hash and a
// version text, a JSON one with "{" after optional white space.
#include <memory>
#include <string>
#include <string_view>

#include "engine/spine/SkeletonData.h"

namespace engine {
namespace spine {

class Atlas;

bool isBinarySkeleton(std::string_view bytes);

// name: for messages (the file's path). Null on failure, with *error set.
std::unique_ptr<SkeletonData> readSkeleton(std::string_view bytes, const std::string& name, const Atlas* atlas,
                                           float scale, std::string* error);

// Reads the file through the file utilities; a failure is logged with the path.
std::unique_ptr<SkeletonData> readSkeletonFile(const std::string& path, const Atlas* atlas, float scale,
                                               std::string* error = nullptr);

}  // namespace spine
}  // namespace engine
