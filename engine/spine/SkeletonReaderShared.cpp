/*
 * Turns what a skeleton file says about region and mesh attachments into drawable geometry: quad
 * corners, page texture coordinates and the same data for each frame of a sequence. Region
 * attachments go through setUpRegion, which calls computeRegionCorners for the current region and
 * for the sequence frames; meshes go through setUpMeshUVs, which does the same with
 * computePageUVs. A linked mesh has to pass through linkMesh before setUpMeshUVs, because its
 * regionUVs are copied from the source mesh. Atlas regions may be null throughout, and the
 * geometry is still sized and filled.
 */
#include "engine/spine/SkeletonReaderShared.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/base/Log.h"
#include "engine/spine/Atlas.h"

namespace engine {
namespace spine {

namespace {
constexpr float kDegRad = 3.14159265358979323846f / 180.f;
// Elements named in the line of what is read but not applied; the rest are counted.
constexpr size_t kMaxNamedNotApplied = 24;
}  // namespace

void logNotApplied(const SkeletonData& data) {
  const std::vector<std::string>& items = data.notApplied;
  if (items.empty()) return;
  std::string line;
  for (size_t i = 0; i < items.size() && i < kMaxNamedNotApplied; ++i) line += (i ? ", " : "") + items[i];
  if (items.size() > kMaxNamedNotApplied) line += " and " + std::to_string(items.size() - kMaxNamedNotApplied) + " more";
  log("skeleton %s: read but not applied: %s", data.name.c_str(), line.c_str());
}

std::string sequenceFramePath(const std::string& path, const Sequence& sequence, int frame) {
  // Added in 64 bits so that a large start plus frame cannot overflow an int. With start 1, frame
  // 2 and digits 4 the suffix is "0003"; a number already longer than digits is kept whole.
  std::string number = std::to_string(static_cast<int64_t>(sequence.start) + frame);
  if (number.size() < static_cast<size_t>(sequence.digits))
    number.insert(0, static_cast<size_t>(sequence.digits) - number.size(), '0');
  return path + number;
}

void computeRegionCorners(const RegionAttachment& a, const AtlasRegion* r, float* offset, float* uvs) {
  const float pw = r ? static_cast<float>(r->width) : a.width;
  const float ph = r ? static_cast<float>(r->height) : a.height;
  const float ow = r && r->originalWidth > 0 ? static_cast<float>(r->originalWidth) : pw;
  const float oh = r && r->originalHeight > 0 ? static_cast<float>(r->originalHeight) : ph;
  const float ox = r ? static_cast<float>(r->offsetX) : 0.f;
  const float oy = r ? static_cast<float>(r->offsetY) : 0.f;
  // Scale from atlas pixels to attachment units, measured on the untrimmed size. For width 100,
  // originalWidth 50, offsetX 5, region width 40 and scaleX 1, kx is 2 and the quad runs from -40
  // to 40 instead of -50 to 50.
  const float kx = ow > 0 ? a.width / ow * a.scaleX : 0.f;
  const float ky = oh > 0 ? a.height / oh * a.scaleY : 0.f;
  const float x1 = -a.width / 2 * a.scaleX + ox * kx;
  const float y1 = -a.height / 2 * a.scaleY + oy * ky;
  const float x2 = x1 + pw * kx, y2 = y1 + ph * ky;
  const float corners[8] = {x1, y1, x1, y2, x2, y2, x2, y1};  // BL, TL, TR, BR
  const float cs = std::cos(a.rotation * kDegRad), sn = std::sin(a.rotation * kDegRad);
  for (int i = 0; i < 4; ++i) {
    const float px = corners[2 * i], py = corners[2 * i + 1];
    offset[2 * i] = a.x + cs * px - sn * py;
    offset[2 * i + 1] = a.y + sn * px + cs * py;
  }
  // Without a region the corners are set but uvs keeps its previous contents.
  if (!r) return;
  const float u1 = r->u, v1 = r->v, u2 = r->u2, v2 = r->v2;
  const float unrotated[8] = {u1, v2, u1, v1, u2, v1, u2, v2};
  const float rotated[8] = {u2, v2, u1, v2, u1, v1, u2, v1};
  std::copy(r->rotated ? rotated : unrotated, (r->rotated ? rotated : unrotated) + 8, uvs);
}

void setUpRegion(RegionAttachment& a) {
  if (const Sequence* seq = a.sequence.get()) {
    // The regions list must not be empty here, and must not hold more than count entries, since
    // the buffers below are sized by count.
    a.region = seq->regions[static_cast<size_t>(seq->frame(-1))];
    a.sequenceOffsets.resize(static_cast<size_t>(seq->count) * 8);
    a.sequenceUVs.resize(static_cast<size_t>(seq->count) * 8);
    for (size_t f = 0; f < seq->regions.size(); ++f)
      computeRegionCorners(a, seq->regions[f], &a.sequenceOffsets[8 * f], &a.sequenceUVs[8 * f]);
  }
  computeRegionCorners(a, a.region, a.offset, a.uvs);
}

void setUpMeshUVs(const Atlas* atlas, MeshAttachment& a) {
  // Zeroed first because computePageUVs writes nothing when the region or atlas is null.
  a.uvs.assign(a.regionUVs.size(), 0.f);
  computePageUVs(atlas, a.regionUVs, a.region, a.uvs.data());
  const Sequence* sequence = a.sequence.get();
  if (!sequence) return;
  const size_t n = a.regionUVs.size();
  a.sequenceUVs.assign(n * static_cast<size_t>(sequence->count), 0.f);
  for (size_t f = 0; f < sequence->regions.size(); ++f)
    computePageUVs(atlas, a.regionUVs, sequence->regions[f], &a.sequenceUVs[n * f]);
}

void linkMesh(MeshAttachment& mesh, const MeshAttachment& parent) {
  // Links are flattened to the root: if B is linked to A, then linking C to B stores A. This needs
  // B to be linked before C.
  const MeshAttachment* source = parent.parentMesh ? parent.parentMesh : &parent;
  mesh.parentMesh = source;
  mesh.vertexCount = source->vertexCount;
  mesh.bones = source->bones;
  mesh.vertices = source->vertices;
  mesh.regionUVs = source->regionUVs;
  mesh.triangles = source->triangles;
  mesh.hullLength = source->hullLength;
}

bool isVertexAttachment(const Attachment* a) {
  return a && (a->type == AttachmentType::Mesh || a->type == AttachmentType::BoundingBox ||
               a->type == AttachmentType::Path || a->type == AttachmentType::Clipping);
}

const Sequence* sequenceOf(const Attachment* a) {
  if (!a) return nullptr;
  if (a->type == AttachmentType::Region) return static_cast<const RegionAttachment*>(a)->sequence.get();
  if (a->type == AttachmentType::Mesh) return static_cast<const MeshAttachment*>(a)->sequence.get();
  return nullptr;
}

void computePageUVs(const Atlas* atlas, const std::vector<float>& regionUVs, const AtlasRegion* r, float* out) {
  if (!r || !atlas) return;
  const AtlasPage& page = atlas->pages()[r->page];
  if (page.width <= 0 || page.height <= 0) return;
  const float PW = static_cast<float>(page.width), PH = static_cast<float>(page.height);
  const float rx = static_cast<float>(r->x), ry = static_cast<float>(r->y);
  const float pw = static_cast<float>(r->width), ph = static_cast<float>(r->height);
  const float ox = static_cast<float>(r->offsetX), oy = static_cast<float>(r->offsetY);
  const float ow = static_cast<float>(r->originalWidth), oh = static_cast<float>(r->originalHeight);
  for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
    const float s = regionUVs[i], t = regionUVs[i + 1];
    float px, py;
    if (r->rotated) {
      // offsetY counts from the bottom, so oh - oy - ph is the strip trimmed off the top: 40 - 4 -
      // 30 = 6. In a rotated region t runs along page x and s runs backwards along page y, so the
      // two axes swap.
      px = rx - (oh - oy - ph) + t * oh;
      py = ry + ox + pw - s * ow;
    } else {
      px = rx - ox + s * ow;
      py = ry - (oh - oy - ph) + t * oh;
    }
    out[i] = px / PW;
    out[i + 1] = py / PH;
  }
}

}  // namespace spine
}  // namespace engine
