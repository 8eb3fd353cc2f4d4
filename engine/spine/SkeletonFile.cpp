/*
 * Loads a skeleton from bytes or from a file and picks the binary or the JSON reader by looking at
 * the content. readSkeletonFile checks the size, fetches the bytes and passes them to
 * readSkeleton, which asks isBinarySkeleton and hands on the chosen reader's message when there is
 * no result.
 */
#include "engine/spine/SkeletonFile.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/spine/SkeletonBinary.h"
#include "engine/spine/SkeletonJson.h"
#include "engine/spine/SkeletonReaderShared.h"

namespace engine {
namespace spine {

bool isBinarySkeleton(std::string_view bytes) {
  // The hash may hold any byte, "{" too: the version text after it decides.
  if (!SkeletonBinary::binaryVersion(bytes).empty()) return true;
  const size_t first = bytes.find_first_not_of(" \t\r\n");
  // Empty or blank input counts as text, so the JSON reader is the one to refuse it.
  if (first == std::string_view::npos || bytes[first] == '{') return false;
  // A header damaged before its version still is no text.
  const std::string_view head = bytes.substr(0, 9);
  // Without the cast a char of 0x80 or above may be negative and pass for a control byte, which
  // would turn UTF-8 text into a binary skeleton.
  return std::any_of(head.begin(), head.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n'; });
}

std::unique_ptr<SkeletonData> readSkeleton(std::string_view bytes, const std::string& name, const Atlas* atlas,
                                           float scale, std::string* error) {
  std::unique_ptr<SkeletonData> data;
  if (isBinarySkeleton(bytes)) {
    SkeletonBinary reader(atlas);
    reader.setScale(scale);
    data = reader.readSkeletonData(bytes, name);
    if (!data && error) *error = reader.getError();
  } else {
    SkeletonJson reader(atlas);
    reader.setScale(scale);
    data = reader.readSkeletonData(bytes, name);
    if (!data && error) *error = reader.getError();
  }
  return data;
}

std::unique_ptr<SkeletonData> readSkeletonFile(const std::string& path, const Atlas* atlas, float scale,
                                               std::string* error) {
  std::string bytes, reason;
  std::unique_ptr<SkeletonData> data;
  // The size is compared before the contents are fetched, so an oversized file costs no memory.
  if (FileUtils::getInstance()->getFileSize(path) > static_cast<long>(kMaxSkeletonFileBytes))
    reason = "file too large";
  else if (!FileUtils::getInstance()->getContents(path, true, &bytes))
    reason = "cannot be read";
  else
    data = readSkeleton(bytes, path, atlas, scale, &reason);
  if (!data) {
    log("skeleton %s: %s", path.c_str(), reason.c_str());
    if (error) *error = reason;
  }
  return data;
}

}  // namespace spine
}  // namespace engine
