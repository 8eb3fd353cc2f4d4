#pragma once
// The vertices of a posed skeleton in drawing order, gathered into runs that
// share a texture page and blend mode: each run is one draw call, or part of
// one when the sprite batcher joins it with its neighbours.
#include <GLES2/gl2.h>

#include <vector>

#include "engine/render/TextureAtlas.h"
#include "engine/spine/SkeletonData.h"

namespace engine {

class Texture2D;

namespace spine {

class Skeleton;

struct BatchRun {
  Texture2D* texture = nullptr;
  BlendMode blend = BlendMode::Normal;
  size_t firstIndex = 0, indexCount = 0;
  size_t firstVertex = 0, vertexCount = 0;  // the run's indices count from its first vertex
};

class SkeletonBatch {
 public:
  // Rebuilds the vertices (skeleton space, premultiplied colours tinted by
  // `tint`) of every drawn slot: region and mesh attachments with a page
  // picture, on an active bone, not fully transparent.
  void build(const Skeleton& skeleton, const Color& tint);

  const std::vector<V3F_C4B_T2F>& vertices() const { return m_vertices; }
  const std::vector<GLushort>& indices() const { return m_indices; }
  const std::vector<BatchRun>& runs() const { return m_runs; }

 private:
  void beginRun(Texture2D* texture, BlendMode blend, size_t vertexCount);

  std::vector<V3F_C4B_T2F> m_vertices;
  std::vector<GLushort> m_indices;
  std::vector<BatchRun> m_runs;
  std::vector<float> m_world;
  size_t m_runBase = 0;  // first vertex of the current run: indices count from it
};

}  // namespace spine
}  // namespace engine
