/*
 * Keeps an array of quads for one texture and draws them from client memory with a shared index
 * pattern. Drawing first flushes the sprite batcher, so that what was queued earlier lands
 * beneath, then binds the texture and issues one call per chunk. The program, blend function and
 * matrices are the caller's to set beforehand.
 */
#include "engine/render/TextureAtlas.h"

#include <algorithm>
#include <cstddef>

#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/render/RenderStats.h"

namespace engine {

void setQuadVertexPointers(const V3F_C4B_T2F* first) {
  const auto* base = reinterpret_cast<const unsigned char*>(first);
  const GLsizei stride = sizeof(V3F_C4B_T2F);
  // With a buffer bound, GL would read the pointers below as offsets into it instead of as client
  // addresses.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(GLProgram::kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, stride,
                        base + offsetof(V3F_C4B_T2F, x));
  glVertexAttribPointer(GLProgram::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        base + offsetof(V3F_C4B_T2F, r));
  glVertexAttribPointer(GLProgram::kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                        base + offsetof(V3F_C4B_T2F, u));
}

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, size_t capacity) {
  auto* atlas = new TextureAtlas();
  // This reference is held for the atlas's whole life and given back in the destructor.
  if (texture) texture->retain();
  atlas->m_texture = texture;
  atlas->m_quads.reserve(capacity);
  atlas->autorelease();
  return atlas;
}

TextureAtlas::~TextureAtlas() {
  if (m_texture) m_texture->release();
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad& quad, size_t index) {
  if (index >= m_quads.size()) {
    log("TextureAtlas::updateQuad: index %zu past %zu quads", index, m_quads.size());
    return;
  }
  m_quads[index] = quad;
}

void TextureAtlas::drawQuads() {
  if (m_quads.empty()) return;
  SpriteBatcher::flush();
  // 16-bit indices reach 65536 vertices: draw in chunks of 16384 quads.
  constexpr size_t kChunk = 16384;
  // The table only grows. Quad i's indices depend on i alone, so a table built for many quads also
  // serves fewer; quad 2 has 8, 9, 10, 11, 10, 9.
  if (m_indices.size() < std::min(m_quads.size(), kChunk) * 6) {
    const size_t n = std::min(m_quads.size(), kChunk);
    m_indices.resize(n * 6);
    for (size_t i = 0; i < n; ++i) {
      const auto v = static_cast<GLushort>(i * 4);
      const GLushort idx[6] = {v, GLushort(v + 1), GLushort(v + 2), GLushort(v + 3), GLushort(v + 2),
                               GLushort(v + 1)};
      for (size_t k = 0; k < 6; ++k) m_indices[i * 6 + k] = idx[k];
    }
  }
  GLStateCache::bindTexture2D(m_texture ? m_texture->getName() : 0);
  GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosColorTex);
  // As for the vertices: the index pointer is a client address only while no element buffer is
  // bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  for (size_t start = 0; start < m_quads.size(); start += kChunk) {
    const size_t n = std::min(kChunk, m_quads.size() - start);
    // Moving the vertex pointers to the chunk's first quad lets each chunk use the same indices
    // from 0: 20000 quads are drawn as 16384 and then 3616.
    setQuadVertexPointers(&m_quads[start].bl);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, m_indices.data());
    RenderStats::addDrawCalls();
  }
}

}  // namespace engine
