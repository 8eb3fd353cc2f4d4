#pragma once
// Reader of the JSON skeleton format, in both the 3.x and the 4.x layouts:
// bones, slots, skins (object or array form, "default" as the fallback
// skin), region and mesh attachments (weighted or not, with frame
// sequences), linked meshes, bounding box, path, clipping and point
// attachments, IK, transform, path and physics constraints, events and
// animations with their constraint keys. Unknown keys are ignored; what is
// read but not applied (unknown attachment types, timeline kinds, sections
// and sequence modes) is named in one log line per skeleton and listed in the
// data. A broken file gives no data and an error naming what is wrong.
// Files of either form are loaded by readSkeletonFile (SkeletonFile.h).
#include <memory>
#include <string>
#include <string_view>

#include "engine/spine/SkeletonData.h"

namespace engine {
namespace spine {

class Atlas;

class SkeletonJson {
 public:
  // Regions are looked up in the atlas (not owned; may be null: attachments
  // then have no region and are not drawn).
  explicit SkeletonJson(const Atlas* atlas) : m_atlas(atlas) {}

  // Lengths and positions of the file are multiplied by it.
  void setScale(float scale) { m_scale = scale; }
  float getScale() const { return m_scale; }

  // name: for messages (the file's path). Null on failure, with getError().
  std::unique_ptr<SkeletonData> readSkeletonData(std::string_view text, const std::string& name);
  const std::string& getError() const { return m_error; }

 private:
  const Atlas* m_atlas;
  float m_scale = 1;
  std::string m_error;
};

}  // namespace spine
}  // namespace engine
