#pragma once
// What the JSON and the binary skeleton readers share, so that a skeleton
// loads to the same data from either form: the limits of what a file may ask
// for, how attachments map onto their atlas regions, and the log line of what
// is read but not applied.
#include <string>
#include <vector>

#include "engine/spine/SkeletonData.h"

namespace engine {
namespace spine {

class Atlas;

// Larger skeleton files are refused before they are read, in either form.
constexpr size_t kMaxSkeletonFileBytes = 16u << 20;
// Deform and draw-order keys expand to a full list each: a small file could
// otherwise ask for gigabytes.
constexpr size_t kMaxExpandedValues = 16u << 20;
// Frames of one sequence: each is a region looked up by name.
constexpr int kMaxSequenceFrames = 10000;
// A clipping polygon is cut into convex parts every frame, in time growing
// faster than its points: larger ones are not applied.
constexpr size_t kMaxClippingPoints = 256;

// The region name of frame `frame` of a sequence on the attachment path `path`.
std::string sequenceFramePath(const std::string& path, const Sequence& sequence, int frame);

// Corners (bone space) and texture points of a region attachment showing region r.
void computeRegionCorners(const RegionAttachment& a, const AtlasRegion* r, float* offset, float* uvs);

// Texture points into the page of region r for mesh texture points given as
// fractions of the image (left unchanged without an atlas or region).
void computePageUVs(const Atlas* atlas, const std::vector<float>& regionUVs, const AtlasRegion* r, float* out);

// The region's corners and texture points, of its region or, with a
// sequence, of the setup frame and of every frame (a->region is then the
// setup frame's).
void setUpRegion(RegionAttachment& a);
// Values setUpRegion and setUpMeshUVs keep per sequence frame, for the
// readers' bound on what a file may expand to.
inline size_t sequenceValues(const RegionAttachment& a) { return a.sequence ? static_cast<size_t>(a.sequence->count) * 16 : 0; }
inline size_t sequenceValues(const MeshAttachment& a) {
  return a.sequence ? a.regionUVs.size() * static_cast<size_t>(a.sequence->count) : 0;
}

// The mesh's texture points into the page, for its region and for every frame of its sequence.
void setUpMeshUVs(const Atlas* atlas, MeshAttachment& a);

// A linked mesh takes the geometry of its parent (or of the parent's own
// source): a copy of that many values, which a file of many small linked
// meshes could multiply.
void linkMesh(MeshAttachment& mesh, const MeshAttachment& parent);
inline size_t geometryValues(const MeshAttachment& m) {
  return m.bones.size() + m.vertices.size() + m.regionUVs.size() + m.triangles.size();
}

// A path constraint's position and spacing are lengths (scaled with the
// file) where they are not fractions of the path.
inline float positionScale(const PathConstraintData& p, float scale) {
  return p.positionMode == PathConstraintData::PositionMode::Fixed ? scale : 1.f;
}
inline float spacingScale(const PathConstraintData& p, float scale) {
  using S = PathConstraintData::SpacingMode;
  return p.spacingMode == S::Length || p.spacingMode == S::Fixed ? scale : 1.f;
}

bool isVertexAttachment(const Attachment* a);
// The sequence of a region or mesh; null for other kinds or none.
const Sequence* sequenceOf(const Attachment* a);

// One log line per skeleton names what it holds that is not shown.
void logNotApplied(const SkeletonData& data);

}  // namespace spine
}  // namespace engine
