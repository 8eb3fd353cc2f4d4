/*
 * Turns a posed skeleton into one vertex list and one index list, cut into runs by texture, blend
 * mode, tinting and size. build walks the draw order and opens or closes the clipping range;
 * addSlot picks a slot's geometry and premultiplied colours, and addTriangles copies or clips the
 * triangles. beginRun has to come before the vertices are pushed, because it settles m_runBase,
 * from which the 16-bit indices count. m_world is scratch space that the next slot overwrites.
 */
#include "engine/spine/SkeletonBatch.h"

#include <algorithm>

#include "engine/render/SpriteBatcher.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/Skeleton.h"

namespace engine {
namespace spine {

namespace {
// A run is drawn with one call, by the sprite batcher or on its own.
constexpr size_t kMaxRunVertices = SpriteBatcher::kMaxVerticesPerCall;

// NaN (from infinite keyed colours) counts as 0.
uint8_t byte(float v) {
  // Written as a negation because comparisons with NaN are false: v <= 0 would let NaN through to
  // the cast, whose result is undefined.
  if (!(v > 0)) return 0;
  return v >= 1 ? 255 : static_cast<uint8_t>(v * 255.f + 0.5f);
}
}  // namespace

// Leaves the counts alone: the caller adds its vertices and indices to m_runs.back() afterwards,
// whether that run was joined or opened here.
void SkeletonBatch::beginRun(Texture2D* texture, BlendMode blend, bool twoColor, size_t vertexCount) {
  // Indices are 16 bits: a run starts afresh before it would overflow them.
  if (!m_runs.empty()) {
    BatchRun& last = m_runs.back();
    const bool fits = m_vertices.size() - m_runBase + vertexCount <= kMaxRunVertices;
    if (last.texture == texture && last.blend == blend && last.twoColor == twoColor && fits) return;
  }
  BatchRun run;
  run.texture = texture;
  run.blend = blend;
  run.twoColor = twoColor;
  run.firstIndex = m_indices.size();
  run.firstVertex = m_vertices.size();
  // Kept apart from firstVertex because plain vertices push no dark colour: after 8 plain
  // vertices, a two-colour run has firstVertex 8 and firstDarkColor 0.
  run.firstDarkColor = m_darkColors.size();
  m_runs.push_back(run);
  m_runBase = m_vertices.size();
}

void SkeletonBatch::build(const Skeleton& skeleton, const Color& tint) {
  m_vertices.clear();
  m_darkColors.clear();
  m_indices.clear();
  m_runs.clear();
  m_runBase = 0;
  m_clipping.end();
  const std::vector<int>& order = skeleton.drawOrder();
  size_t clipEnd = 0;  // the draw-order place of the clipping range's last slot
  for (size_t place = 0; place < order.size(); ++place) {
    const Slot& slot = skeleton.slots()[order[place]];
    const Attachment* attachment = slot.attachment;
    if (attachment && attachment->type == AttachmentType::Clipping) {
      // One range at a time; an end that is not later in the draw order (or
      // none) clips to the last slot.
      if (!m_clipping.active() && skeleton.bones()[slot.data->bone].active) {
        const auto* clip = static_cast<const ClippingAttachment*>(attachment);
        skeleton.computeWorldVertices(slot, *clip, &m_world);
        m_clipping.begin(m_world);
        // No place equals order.size(), so without a later end slot the range stays open until the
        // end after the loop. With order {2, 0, 1}, a clip on slot 2 and end slot 1, clipEnd
        // becomes 2.
        clipEnd = order.size();
        for (size_t later = place + 1; later < order.size(); ++later)
          if (order[later] == clip->endSlot) clipEnd = later;
      }
    } else {
      addSlot(skeleton, slot, tint);
    }
    // Checked after the slot is added, so the end slot is itself clipped. It also runs for
    // clipping slots, so a range can end on one.
    if (m_clipping.active() && place == clipEnd) m_clipping.end();
  }
  m_clipping.end();
}

void SkeletonBatch::addSlot(const Skeleton& skeleton, const Slot& slot, const Color& tint) {
  const Attachment* attachment = slot.attachment;
  if (!attachment) return;
  const Bone& bone = skeleton.bones()[slot.data->bone];
  if (!bone.active) return;
  const Color* own = nullptr;
  const AtlasRegion* region = nullptr;
  const float* uvs = nullptr;
  const RegionAttachment* quad = nullptr;
  const MeshAttachment* mesh = nullptr;
  const float* corners = nullptr;
  if (attachment->type == AttachmentType::Region) {
    quad = static_cast<const RegionAttachment*>(attachment);
    own = &quad->color;
    region = quad->region;
    corners = quad->offset;
    uvs = quad->uvs;
    if (const Sequence* sequence = quad->sequence.get()) {
      const size_t frame = static_cast<size_t>(sequence->frame(slot.sequenceIndex));
      region = sequence->regions[frame];
      // A frame takes four x, y corners, 8 floats, so frame 2 starts at 16. Mesh frames below are
      // uvs.size() floats apart instead.
      corners = &quad->sequenceOffsets[8 * frame];
      uvs = &quad->sequenceUVs[8 * frame];
    }
  } else if (attachment->type == AttachmentType::Mesh) {
    mesh = static_cast<const MeshAttachment*>(attachment);
    own = &mesh->color;
    region = mesh->region;
    uvs = mesh->uvs.data();
    if (const Sequence* sequence = mesh->sequence.get()) {
      const size_t frame = static_cast<size_t>(sequence->frame(slot.sequenceIndex));
      region = sequence->regions[frame];
      uvs = &mesh->sequenceUVs[mesh->uvs.size() * frame];
    }
  } else {
    return;
  }
  if (!region || !region->pageTexture) return;
  // The alphas multiply together and the product is then folded into each channel: full red at a =
  // 0.5 gives r = 128 and a = 128.
  const float a = tint.a * skeleton.color.a * slot.color.a * own->a;
  if (!(a > 0)) return;
  V3F_C4B_T2F corner;
  corner.r = byte(tint.r * skeleton.color.r * slot.color.r * own->r * a);
  corner.g = byte(tint.g * skeleton.color.g * slot.color.g * own->g * a);
  corner.b = byte(tint.b * skeleton.color.b * slot.color.b * own->b * a);
  corner.a = byte(a);
  // Black as the dark colour is the plain tint: such slots batch as plain ones.
  DarkColor dark;
  dark.r = byte(slot.dark.r * a);
  dark.g = byte(slot.dark.g * a);
  dark.b = byte(slot.dark.b * a);

  if (quad) {
    m_world.resize(8);
    for (int i = 0; i < 4; ++i) bone.localToWorld(corners[2 * i], corners[2 * i + 1], &m_world[2 * i], &m_world[2 * i + 1]);
    // BL-TL-TR and TR-BR-BL.
    static const unsigned short kQuad[6] = {0, 1, 2, 2, 3, 0};
    addTriangles(region->pageTexture, slot.data->blend, corner, dark, m_world.data(), uvs, 4, kQuad, 6);
    return;
  }
  const size_t count = static_cast<size_t>(mesh->vertexCount);
  // Keeps the copy in addTriangles, which takes two UVs per vertex, within the list.
  if (count == 0 || mesh->uvs.size() < count * 2) return;
  skeleton.computeWorldVertices(slot, *mesh, &m_world);
  addTriangles(region->pageTexture, slot.data->blend, corner, dark, m_world.data(), uvs, count,
               mesh->triangles.data(), mesh->triangles.size());
}

void SkeletonBatch::addTriangles(Texture2D* texture, BlendMode blend, const V3F_C4B_T2F& corner,
                                 const DarkColor& dark, const float* positions, const float* uvs, size_t vertexCount,
                                 const unsigned short* triangles, size_t indexCount) {
  // Tested on the rounded bytes, so a dark colour too faint to reach 1 (0.001 becomes 0) still
  // joins plain runs.
  const bool twoColor = dark.r || dark.g || dark.b;
  const DarkColor shownDark{dark.r, dark.g, dark.b, corner.a};
  auto push = [&](float x, float y, float u, float v) {
    V3F_C4B_T2F& out = m_vertices.emplace_back(corner);
    out.x = x;
    out.y = y;
    out.u = u;
    out.v = v;
    if (twoColor) m_darkColors.push_back(shownDark);
  };
  if (!m_clipping.active() || m_clipping.containsAll(positions, vertexCount)) {
    // An attachment is not split over runs, so one larger than a whole run is left out.
    if (vertexCount > kMaxRunVertices) return;
    beginRun(texture, blend, twoColor, vertexCount);
    // Taken after beginRun, which may move m_runBase. Joining a run of 4 vertices gives base 4,
    // and a quad's indices become 4, 5, 6, 6, 7, 4.
    const size_t base = m_vertices.size() - m_runBase;
    for (size_t v = 0; v < vertexCount; ++v) push(positions[2 * v], positions[2 * v + 1], uvs[2 * v], uvs[2 * v + 1]);
    for (size_t i = 0; i < indexCount; ++i) m_indices.push_back(static_cast<GLushort>(base + triangles[i]));
    m_runs.back().vertexCount += vertexCount;
    m_runs.back().indexCount += indexCount;
    return;
  }
  m_clipping.clip(positions, uvs, triangles, indexCount);
  const std::vector<SkeletonClipping::Point>& points = m_clipping.points();
  const std::vector<size_t>& starts = m_clipping.pieceStarts();
  // Each piece is a convex polygon of its own: a fan of triangles.
  for (size_t piece = 0; piece < starts.size(); ++piece) {
    const size_t first = starts[piece];
    const size_t n = (piece + 1 < starts.size() ? starts[piece + 1] : points.size()) - first;
    beginRun(texture, blend, twoColor, n);
    const size_t base = m_vertices.size() - m_runBase;
    for (size_t k = 0; k < n; ++k) {
      const SkeletonClipping::Point& p = points[first + k];
      push(p.x, p.y, p.u, p.v);
    }
    // Five points give the triangles 0-1-2, 0-2-3 and 0-3-4: 9 indices, the 3 * (5 - 2) added to
    // the run below.
    for (size_t k = 1; k + 1 < n; ++k)
      m_indices.insert(m_indices.end(), {static_cast<GLushort>(base), static_cast<GLushort>(base + k),
                                         static_cast<GLushort>(base + k + 1)});
    m_runs.back().vertexCount += n;
    m_runs.back().indexCount += 3 * (n - 2);
  }
}

}  // namespace spine
}  // namespace engine
