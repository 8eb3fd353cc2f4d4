#include "engine/render/SpriteBatcher.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/RenderStats.h"

namespace engine {
namespace SpriteBatcher {

namespace {
// Runs of at most this many vertices are drawn from client memory.
constexpr size_t kClientMemoryVertices = 256;

// One glDrawElements: its indices count from its first vertex.
struct Call {
  // Index 0 of this call means this entry of State::vertices; flush() turns it into a byte offset,
  // as ES 2.0 has no draw with a base vertex.
  size_t firstVertex = 0;
  size_t firstIndex = 0;
};

struct State {
  std::vector<V3F_C4B_T2F> vertices;
  std::vector<GLushort> indices;
  std::vector<Call> calls;
  GLProgram* program = nullptr;  // retained while triangles are queued
  GLuint texture = 0;
  GLenum blendSrc = GL_ONE;
  GLenum blendDst = GL_ONE_MINUS_SRC_ALPHA;
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  bool enabled = true;
  bool drawing = false;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
State& state() {
  static State s;
  return s;
}

// With the bottom row at exactly 0 0 0 1, w stays 1 and transformInto() can leave out the
// perspective divide.
bool isAffine(const Mat4& t) { return t.m[3] == 0.f && t.m[7] == 0.f && t.m[11] == 0.f && t.m[15] == 1.f; }

// Colour and texture point come over with the copy; only the position is transformed. in must not
// be *out, since x is overwritten before y and z are computed from it.
void transformInto(V3F_C4B_T2F* out, const V3F_C4B_T2F& in, const Mat4& t) {
  *out = in;
  const float* m = t.m;
  out->x = m[0] * in.x + m[4] * in.y + m[8] * in.z + m[12];
  out->y = m[1] * in.x + m[5] * in.y + m[9] * in.z + m[13];
  out->z = m[2] * in.x + m[6] * in.y + m[10] * in.z + m[14];
}

// Into four consecutive vertices in the quad's order (bl, br, tl, tr).
void transformQuad(V3F_C4B_T2F* out, const V3F_C4B_T2F_Quad& quad, const Mat4& t) {
  transformInto(out, quad.bl, t);
  transformInto(out + 1, quad.br, t);
  transformInto(out + 2, quad.tl, t);
  transformInto(out + 3, quad.tr, t);
}

void releaseProgram(State& s) {
  if (s.program) s.program->release();
  s.program = nullptr;
}

}  // namespace

bool accepts(const GLProgram* program, const Mat4& modelView) {
  return state().enabled && program && program->isBatchable() && isAffine(modelView);
}

namespace {
// Makes room for vertexCount more vertices under this key, flushing on a
// change of key; gives the index of the first new vertex within its call,
// or false when the triangles cannot be batched.
bool begin(GLProgram* program, GLuint texture, GLenum blendSrc, GLenum blendDst, size_t vertexCount,
           const Mat4& modelView, size_t* base) {
  State& s = state();
  if (!accepts(program, modelView) || vertexCount > kMaxVerticesPerCall) return false;
  if (!s.vertices.empty() &&
      (program != s.program || texture != s.texture || blendSrc != s.blendSrc || blendDst != s.blendDst))
    flush();
  if (s.vertices.empty()) {
    program->retain();
    releaseProgram(s);
    s.program = program;
    s.texture = texture;
    s.blendSrc = blendSrc;
    s.blendDst = blendDst;
  }
  // A call whose indices would overflow 16 bits ends here; the next starts afresh.
  if (s.calls.empty() || s.vertices.size() - s.calls.back().firstVertex + vertexCount > kMaxVerticesPerCall)
    s.calls.push_back(Call{s.vertices.size(), s.indices.size()});
  *base = s.vertices.size() - s.calls.back().firstVertex;
  return true;
}
}  // namespace

bool add(GLProgram* program, GLuint texture, GLenum blendSrc, GLenum blendDst, const V3F_C4B_T2F_Quad& quad,
         const Mat4& modelView) {
  size_t base = 0;
  if (!begin(program, texture, blendSrc, blendDst, 4, modelView, &base)) return false;
  State& s = state();
  const size_t first = s.vertices.size();
  s.vertices.resize(first + 4);
  V3F_C4B_T2F* out = &s.vertices[first];
  transformQuad(out, quad, modelView);
  const auto v = static_cast<GLushort>(base);
  s.indices.insert(s.indices.end(), {v, GLushort(v + 1), GLushort(v + 2), GLushort(v + 3), GLushort(v + 2),
                                     GLushort(v + 1)});
  return true;
}

bool addTriangles(GLProgram* program, GLuint texture, GLenum blendSrc, GLenum blendDst,
                  const V3F_C4B_T2F* vertices, size_t vertexCount, const GLushort* indices, size_t indexCount,
                  const Mat4& modelView) {
  // Nothing to draw: the run goes on.
  if (indexCount == 0) return true;
  size_t base = 0;
  if (!begin(program, texture, blendSrc, blendDst, vertexCount, modelView, &base)) return false;
  State& s = state();
  const size_t first = s.vertices.size();
  s.vertices.resize(first + vertexCount);
  // All vertices are copied, also those no index names, so the indices need only base added.
  for (size_t i = 0; i < vertexCount; ++i) transformInto(&s.vertices[first + i], vertices[i], modelView);
  const size_t firstIndex = s.indices.size();
  s.indices.resize(firstIndex + indexCount);
  // begin() keeps base + vertexCount within 65536, so the cast loses nothing as long as each index
  // is below vertexCount.
  for (size_t i = 0; i < indexCount; ++i) s.indices[firstIndex + i] = static_cast<GLushort>(base + indices[i]);
  return true;
}

void flush() {
  State& s = state();
  if (s.vertices.empty()) return;
  if (!s.vertexBuffer) glGenBuffers(1, &s.vertexBuffer);
  if (!s.indexBuffer) glGenBuffers(1, &s.indexBuffer);
  GLProgram* program = s.program;
  s.drawing = true;
  // The vertices are in world space already.
  program->setUniformsForBuiltins(Mat4::identity());
  GLStateCache::blendFunc(s.blendSrc, s.blendDst);
  GLStateCache::bindTexture2D(s.texture);
  GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosColorTex);
  // A short run (sprites that each set their own uniforms break runs into
  // single quads) is drawn from client memory: filling the buffers costs the
  // driver more than the copy of a few vertices.
  const bool fromClient = s.vertices.size() <= kClientMemoryVertices;
  uintptr_t vertexOrigin = 0, indexOrigin = 0;
  if (fromClient) {
    vertexOrigin = reinterpret_cast<uintptr_t>(s.vertices.data());
    indexOrigin = reinterpret_cast<uintptr_t>(s.indices.data());
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.vertices.size() * sizeof(V3F_C4B_T2F)),
                 s.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.indices.size() * sizeof(GLushort)),
                 s.indices.data(), GL_STREAM_DRAW);
  }
  const GLsizei stride = sizeof(V3F_C4B_T2F);
  unsigned calls = 0;
  for (size_t c = 0; c < s.calls.size(); ++c) {
    const Call& call = s.calls[c];
    const size_t endIndex = c + 1 < s.calls.size() ? s.calls[c + 1].firstIndex : s.indices.size();
    const uintptr_t base = vertexOrigin + call.firstVertex * sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(GLProgram::kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, x)));
    glVertexAttribPointer(GLProgram::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, r)));
    glVertexAttribPointer(GLProgram::kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, u)));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(endIndex - call.firstIndex), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(indexOrigin + call.firstIndex * sizeof(GLushort)));
    ++calls;
  }
  // The rest of the engine draws from client-side arrays.
  if (!fromClient) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
  s.vertices.clear();
  s.indices.clear();
  s.calls.clear();
  releaseProgram(s);
  s.drawing = false;
  RenderStats::addDrawCalls(calls);
}

bool toWorldSpace(const V3F_C4B_T2F_Quad& quad, const Mat4& modelView, V3F_C4B_T2F_Quad* out) {
  if (!isAffine(modelView)) return false;
  transformQuad(&out->bl, quad, modelView);
  return true;
}

GLProgram* queuedProgram() {
  const State& s = state();
  return s.drawing || s.vertices.empty() ? nullptr : s.program;
}

// What is queued is drawn before batching stops, so it stays below whatever the callers then draw
// themselves.
void setEnabled(bool on) {
  if (!on) flush();
  state().enabled = on;
}

// The buffer names are not deleted, as they mean nothing outside their context; zero makes flush()
// generate new ones.
void contextLost() {
  State& s = state();
  s.vertices.clear();
  s.indices.clear();
  s.calls.clear();
  releaseProgram(s);
  s.vertexBuffer = 0;
  s.indexBuffer = 0;
}

}  // namespace SpriteBatcher
}  // namespace engine
