#include "engine/render/SpriteBatcher.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/base/Director.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"

namespace engine {
namespace SpriteBatcher {

namespace {
// 16-bit indices reach 65536 vertices: one call draws at most this many quads.
constexpr size_t kQuadsPerCall = 16384;

struct State {
  std::vector<V3F_C4B_T2F_Quad> quads;
  GLProgram* program = nullptr;  // retained while quads are queued
  GLuint texture = 0;
  GLenum blendSrc = GL_ONE;
  GLenum blendDst = GL_ONE_MINUS_SRC_ALPHA;
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  bool enabled = true;
};

State& state() {
  static State s;
  return s;
}

bool isAffine(const Mat4& t) { return t.m[3] == 0.f && t.m[7] == 0.f && t.m[11] == 0.f && t.m[15] == 1.f; }

void transformInto(V3F_C4B_T2F* out, const V3F_C4B_T2F& in, const Mat4& t) {
  *out = in;
  const float* m = t.m;
  out->x = m[0] * in.x + m[4] * in.y + m[8] * in.z + m[12];
  out->y = m[1] * in.x + m[5] * in.y + m[9] * in.z + m[13];
  out->z = m[2] * in.x + m[6] * in.y + m[10] * in.z + m[14];
}

void ensureBuffers(State& s) {
  if (s.indexBuffer) return;
  glGenBuffers(1, &s.vertexBuffer);
  glGenBuffers(1, &s.indexBuffer);
  std::vector<GLushort> indices(kQuadsPerCall * 6);
  for (size_t i = 0; i < kQuadsPerCall; ++i) {
    const auto v = static_cast<GLushort>(i * 4);
    const GLushort quad[6] = {v, GLushort(v + 1), GLushort(v + 2), GLushort(v + 3), GLushort(v + 2),
                              GLushort(v + 1)};
    std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(i * 6));
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
               indices.data(), GL_STATIC_DRAW);
}

void releaseProgram(State& s) {
  if (s.program) s.program->release();
  s.program = nullptr;
}
}  // namespace

bool add(GLProgram* program, GLuint texture, GLenum blendSrc, GLenum blendDst, const V3F_C4B_T2F_Quad& quad,
         const Mat4& modelView) {
  State& s = state();
  if (!s.enabled || !program || !program->isBatchable() || !isAffine(modelView)) return false;
  if (!s.quads.empty() &&
      (program != s.program || texture != s.texture || blendSrc != s.blendSrc || blendDst != s.blendDst))
    flush();
  if (s.quads.empty()) {
    program->retain();
    releaseProgram(s);
    s.program = program;
    s.texture = texture;
    s.blendSrc = blendSrc;
    s.blendDst = blendDst;
  }
  s.quads.emplace_back();
  V3F_C4B_T2F_Quad& out = s.quads.back();
  transformInto(&out.bl, quad.bl, modelView);
  transformInto(&out.br, quad.br, modelView);
  transformInto(&out.tl, quad.tl, modelView);
  transformInto(&out.tr, quad.tr, modelView);
  return true;
}

void flush() {
  State& s = state();
  if (s.quads.empty()) return;
  ensureBuffers(s);
  GLProgram* program = s.program;
  // The vertices are in world space already.
  program->setUniformsForBuiltins(Mat4::identity());
  GLStateCache::blendFunc(s.blendSrc, s.blendDst);
  GLStateCache::bindTexture2D(s.texture);
  GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosColorTex);
  glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.quads.size() * sizeof(V3F_C4B_T2F_Quad)),
               s.quads.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
  const GLsizei stride = sizeof(V3F_C4B_T2F);
  unsigned calls = 0;
  for (size_t start = 0; start < s.quads.size(); start += kQuadsPerCall) {
    const size_t n = std::min(kQuadsPerCall, s.quads.size() - start);
    const size_t base = start * sizeof(V3F_C4B_T2F_Quad);
    glVertexAttribPointer(GLProgram::kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, x)));
    glVertexAttribPointer(GLProgram::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, r)));
    glVertexAttribPointer(GLProgram::kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, u)));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, nullptr);
    ++calls;
  }
  // The rest of the engine draws from client-side arrays.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  s.quads.clear();
  releaseProgram(s);
  Director::getInstance()->addDrawCalls(calls);
}

size_t pendingQuads() { return state().quads.size(); }

void setEnabled(bool on) {
  if (!on) flush();
  state().enabled = on;
}

bool isEnabled() { return state().enabled; }

void contextLost() {
  State& s = state();
  s.quads.clear();
  releaseProgram(s);
  s.vertexBuffer = 0;
  s.indexBuffer = 0;
}

}  // namespace SpriteBatcher
}  // namespace engine
