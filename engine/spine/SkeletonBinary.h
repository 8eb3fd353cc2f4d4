#pragma once
// Reader of the binary skeleton format (.skel) of version 4.2: the same
// skeleton data the JSON reader builds from the same skeleton. Every count
// and length is checked against what is left of the file before anything is
// allocated and nothing is read past the end; a damaged file gives no data
// and an error naming the section and the byte offset. A binary of another
// version is refused with the version it names.
#include <memory>
#include <string>
#include <string_view>

#include "engine/spine/SkeletonData.h"

namespace engine {
namespace spine {

class Atlas;

class SkeletonBinary {
 public:
  // Regions are looked up in the atlas (not owned; may be null: attachments
  // then have no region and are not drawn).
  explicit SkeletonBinary(const Atlas* atlas) : m_atlas(atlas) {}

  // Lengths and positions of the file are multiplied by it.
  void setScale(float scale) { m_scale = scale; }

  // name: for messages (the file's path). Null on failure, with getError().
  std::unique_ptr<SkeletonData> readSkeletonData(std::string_view bytes, const std::string& name);
  const std::string& getError() const { return m_error; }

  // The version a binary skeleton names in its header (in the current or in
  // the older header layout); empty when the bytes do not start as one.
  static std::string binaryVersion(std::string_view bytes);

 private:
  const Atlas* m_atlas;
  float m_scale = 1;
  std::string m_error;
};

}  // namespace spine
}  // namespace engine
