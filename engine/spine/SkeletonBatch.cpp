/*
 * Turns a posed skeleton into vertices, 16-bit indices and runs that can each be drawn with one
 * call. The build walks the slots in draw order, works out a premultiplied colour, moves region
 * corners or mesh vertices to skeleton space and appends them to the current run. A run continues
 * while texture and blend mode stay the same and the vertices fit, so drawing order is kept. World
 * transforms must be up to date before building, as the bones' matrices are used as they stand.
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
  // Written as a negated comparison because each comparison with NaN is false. Both limits are
  // handled before the cast, which is undefined for values that do not fit; 0.5 becomes 127.5 +
  // 0.5 = 128.
  if (!(v > 0)) return 0;
  return v >= 1 ? 255 : static_cast<uint8_t>(v * 255.f + 0.5f);
}
}  // namespace

// Makes the last run ready for vertexCount more vertices, opening a new one if needed. Call it
// before appending vertices, and compute the index base afterwards, since a new run moves
// m_runBase.
void SkeletonBatch::beginRun(Texture2D* texture, BlendMode blend, size_t vertexCount) {
  // Indices are 16 bits: a run starts afresh before it would overflow them.
  if (!m_runs.empty()) {
    BatchRun& last = m_runs.back();
    // Vertices already in the current run plus the new ones: 100 present and 50 to come need a
    // limit of at least 150.
    const bool fits = m_vertices.size() - m_runBase + vertexCount <= kMaxRunVertices;
    if (last.texture == texture && last.blend == blend && fits) return;
  }
  BatchRun run;
  run.texture = texture;
  run.blend = blend;
  run.firstIndex = m_indices.size();
  run.firstVertex = m_vertices.size();
  m_runs.push_back(run);
  m_runBase = m_vertices.size();
}

void SkeletonBatch::build(const Skeleton& skeleton, const Color& tint) {
  // Clearing keeps the vectors' capacity, so rebuilding each frame can reuse their memory.
  m_vertices.clear();
  m_indices.clear();
  m_runs.clear();
  m_runBase = 0;
  const auto& bones = skeleton.bones();
  const auto& slots = skeleton.slots();
  for (int slotIndex : skeleton.drawOrder()) {
    const Slot& slot = slots[slotIndex];
    const Attachment* attachment = slot.attachment;
    if (!attachment) continue;
    const Bone& bone = bones[slot.data->bone];
    if (!bone.active) continue;
    const Color* own = nullptr;
    const AtlasRegion* region = nullptr;
    if (attachment->type == AttachmentType::Region) {
      const auto* r = static_cast<const RegionAttachment*>(attachment);
      own = &r->color;
      region = r->region;
    } else if (attachment->type == AttachmentType::Mesh) {
      const auto* m = static_cast<const MeshAttachment*>(attachment);
      own = &m->color;
      region = m->region;
    } else {
      // Other attachment types have no picture to draw.
      continue;
    }
    if (!region || !region->pageTexture) continue;
    const float a = tint.a * skeleton.color.a * slot.color.a * own->a;
    // Fully transparent attachments are dropped; the negated test drops a NaN alpha too.
    if (!(a > 0)) continue;
    V3F_C4B_T2F corner;
    // Colour is multiplied by the final alpha to match the premultiplied page pictures: full red
    // at alpha 0.5 is stored as r = 128, a = 128.
    corner.r = byte(tint.r * skeleton.color.r * slot.color.r * own->r * a);
    corner.g = byte(tint.g * skeleton.color.g * slot.color.g * own->g * a);
    corner.b = byte(tint.b * skeleton.color.b * slot.color.b * own->b * a);
    corner.a = byte(a);

    if (attachment->type == AttachmentType::Region) {
      const auto* r = static_cast<const RegionAttachment*>(attachment);
      beginRun(region->pageTexture, slot.data->blend, 4);
      const GLushort base = static_cast<GLushort>(m_vertices.size() - m_runBase);
      for (int i = 0; i < 4; ++i) {
        bone.localToWorld(r->offset[2 * i], r->offset[2 * i + 1], &corner.x, &corner.y);
        corner.u = r->uvs[2 * i];
        corner.v = r->uvs[2 * i + 1];
        m_vertices.push_back(corner);
      }
      // BL-TL-TR and TR-BR-BL.
      const GLushort quad[6] = {0, 1, 2, 2, 3, 0};
      // Indices are relative to the run: with 8 vertices already in it, the quad becomes 8, 9, 10,
      // 10, 11, 8.
      for (GLushort q : quad) m_indices.push_back(static_cast<GLushort>(base + q));
      m_runs.back().vertexCount += 4;
      m_runs.back().indexCount += 6;
      continue;
    }

    const auto* mesh = static_cast<const MeshAttachment*>(attachment);
    const size_t count = static_cast<size_t>(mesh->vertexCount);
    // Each vertex needs a u and a v, so a mesh with too few is skipped before anything is
    // appended.
    if (count == 0 || mesh->uvs.size() < count * 2) continue;
    m_world.resize(count * 2);
    const std::vector<float>& deform = slot.deform;
    if (!mesh->weighted()) {
      // Offsets apply only when they match the vertex array in length; otherwise the setup shape
      // is drawn.
      const bool deformed = deform.size() == mesh->vertices.size();
      for (size_t v = 0; v < count; ++v) {
        float x = mesh->vertices[2 * v], y = mesh->vertices[2 * v + 1];
        if (deformed) x += deform[2 * v], y += deform[2 * v + 1];
        bone.localToWorld(x, y, &m_world[2 * v], &m_world[2 * v + 1]);
      }
    } else {
      const bool deformed = deform.size() == mesh->deformLength();
      // Two cursors walk arrays of different layout. For each vertex, bones holds an influence
      // count followed by that many bone indices, while vertices holds an x, y, weight triple per
      // influence and deform an x, y pair. A first vertex stored as 2, 5, 7 blends bones 5 and 7
      // with triples 0 and 1, leaving b at 3 and influence at 2.
      size_t b = 0, influence = 0;
      for (size_t v = 0; v < count; ++v) {
        const int n = mesh->bones[b++];
        float wx = 0, wy = 0;
        for (int k = 0; k < n; ++k, ++b, ++influence) {
          const Bone& inf = bones[mesh->bones[b]];
          float bx = mesh->vertices[3 * influence], by = mesh->vertices[3 * influence + 1];
          const float w = mesh->vertices[3 * influence + 2];
          if (deformed) bx += deform[2 * influence], by += deform[2 * influence + 1];
          // Each influence has its position in its own bone's space; the weighted world positions
          // add up, so 10 and 20 at weight 0.5 each give 15.
          wx += w * (inf.a * bx + inf.b * by + inf.worldX);
          wy += w * (inf.c * bx + inf.d * by + inf.worldY);
        }
        m_world[2 * v] = wx;
        m_world[2 * v + 1] = wy;
      }
    }
    // A mesh this large fits no run, not even an empty one, so it is left out.
    if (count > kMaxRunVertices) continue;
    beginRun(region->pageTexture, slot.data->blend, count);
    const size_t base = m_vertices.size() - m_runBase;
    for (size_t v = 0; v < count; ++v) {
      corner.x = m_world[2 * v];
      corner.y = m_world[2 * v + 1];
      corner.u = mesh->uvs[2 * v];
      corner.v = mesh->uvs[2 * v + 1];
      m_vertices.push_back(corner);
    }
    // Mesh triangles count from the mesh's own first vertex; with base 4, the triangle 0, 1, 2
    // becomes 4, 5, 6.
    for (unsigned short t : mesh->triangles) m_indices.push_back(static_cast<GLushort>(base + t));
    m_runs.back().vertexCount += count;
    m_runs.back().indexCount += mesh->triangles.size();
  }
}

}  // namespace spine
}  // namespace engine
