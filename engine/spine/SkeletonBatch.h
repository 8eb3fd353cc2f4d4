#pragma once
// The vertices of a posed skeleton in drawing order, gathered into runs that
// share a texture page, blend mode and tinting: each run is one draw call,
// or part of one when the sprite batcher joins it with its neighbours.
// Slots shown with a dark colour make two-colour runs, drawn by a program
// of their own; slots inside a clipping range are clipped to its polygon.
#include <GLES2/gl2.h>

#include <vector>

#include "engine/render/TextureAtlas.h"
#include "engine/spine/SkeletonClipping.h"
#include "engine/spine/SkeletonData.h"

namespace engine {

class Texture2D;

namespace spine {

class Skeleton;
struct Slot;

// The dark colour of a two-colour vertex, premultiplied by the vertex's alpha.
struct DarkColor {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct BatchRun {
  Texture2D* texture = nullptr;
  BlendMode blend = BlendMode::Normal;
  bool twoColor = false;  // its vertices' dark colours are drawn
  size_t firstIndex = 0, indexCount = 0;
  size_t firstVertex = 0, vertexCount = 0;  // the run's indices count from its first vertex
  size_t firstDarkColor = 0;  // of a two-colour run: one dark colour per vertex from here
};

class SkeletonBatch {
 public:
  // Rebuilds the vertices (skeleton space, premultiplied colours tinted by
  // `tint`) of every drawn slot: region and mesh attachments with a page
  // picture, on an active bone, not fully transparent.
  void build(const Skeleton& skeleton, const Color& tint);

  const std::vector<V3F_C4B_T2F>& vertices() const { return m_vertices; }
  // The vertices' dark colours, of two-colour runs only (see BatchRun).
  const std::vector<DarkColor>& darkColors() const { return m_darkColors; }
  const std::vector<GLushort>& indices() const { return m_indices; }
  const std::vector<BatchRun>& runs() const { return m_runs; }

 private:
  void addSlot(const Skeleton& skeleton, const Slot& slot, const Color& tint);
  void beginRun(Texture2D* texture, BlendMode blend, bool twoColor, size_t vertexCount);
  // Triangles of one attachment, clipped when a clipping range is open.
  void addTriangles(Texture2D* texture, BlendMode blend, const V3F_C4B_T2F& corner, const DarkColor& dark,
                    const float* positions, const float* uvs, size_t vertexCount, const unsigned short* triangles,
                    size_t indexCount);

  std::vector<V3F_C4B_T2F> m_vertices;
  std::vector<DarkColor> m_darkColors;
  std::vector<GLushort> m_indices;
  std::vector<BatchRun> m_runs;
  std::vector<float> m_world;
  size_t m_runBase = 0;  // first vertex of the current run: indices count from it
  SkeletonClipping m_clipping;
};

}  // namespace spine
}  // namespace engine
