#pragma once
// Quads of one texture drawn in one call; sprite batches keep their
// children's quads here in the batch node's space.
#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Texture2D;

// One vertex: position (12 bytes), premultiplied colour (4), texture point (8).
struct V3F_C4B_T2F {
  float x = 0.f, y = 0.f, z = 0.f;
  uint8_t r = 255, g = 255, b = 255, a = 255;
  float u = 0.f, v = 0.f;
};
static_assert(sizeof(V3F_C4B_T2F) == 24, "vertex layout is fixed at 24 bytes");

// Corners in this order: bottom left, bottom right, top left, top right.
struct V3F_C4B_T2F_Quad {
  V3F_C4B_T2F bl, br, tl, tr;
};

// Sets up the three standard attributes from vertices of this layout.
void setQuadVertexPointers(const V3F_C4B_T2F* first);

class TextureAtlas : public Ref {
 public:
  // Retains the texture (may be nullptr: coloured quads only). Autoreleased.
  static TextureAtlas* createWithTexture(Texture2D* texture, size_t capacity);
  ~TextureAtlas() override;

  Texture2D* getTexture() const { return m_texture; }
  size_t getTotalQuads() const { return m_quads.size(); }
  void updateQuad(const V3F_C4B_T2F_Quad& quad, size_t index);
  // New quads are degenerate (all corners at the origin: nothing drawn).
  void resizeQuads(size_t count) { m_quads.resize(count, V3F_C4B_T2F_Quad{}); }

  // With the current program, blend function and matrices.
  void drawQuads();

 private:
  TextureAtlas() = default;

  Texture2D* m_texture = nullptr;
  std::vector<V3F_C4B_T2F_Quad> m_quads;
  std::vector<GLushort> m_indices;
};

}  // namespace engine
