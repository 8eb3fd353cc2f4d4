#pragma once
// Queues the textured triangles of consecutive plain sprites and skeletons
// and draws each run that shares program, texture and blend function as one
// indexed call from a vertex buffer, vertices moved into world space here so
// the matrices are set once per run. Anything that draws with its own GL
// calls, changes the scissor or reads the frame must flush first; the scene
// graph, the drawing primitives, the texture atlas, the view's scissor and
// capture and the director's frame end already do.
#include <GLES2/gl2.h>

#include <cstddef>

#include "engine/base/Mat4.h"
#include "engine/render/TextureAtlas.h"

namespace engine {

class GLProgram;

namespace SpriteBatcher {

// The most vertices one call can address with 16-bit indices.
constexpr size_t kMaxVerticesPerCall = 65536;

// Queues the quad (in the space of modelView) as the triangles BL-BR-TL and
// TR-TL-BR; false when it cannot be batched (batching off, a program whose
// vertex stage does more than CC_MVPMatrix * a_position, or a projective
// model-view): the caller draws it itself, after flush().
bool add(GLProgram* program, GLuint texture, GLenum blendSrc, GLenum blendDst, const V3F_C4B_T2F_Quad& quad,
         const Mat4& modelView);
// Queues indexed triangles in the space of modelView; every index must be
// below vertexCount. No indices: nothing is queued and the run goes on.
// False as for add(), and for more vertices than one call can address.
bool addTriangles(GLProgram* program, GLuint texture, GLenum blendSrc, GLenum blendDst,
                  const V3F_C4B_T2F* vertices, size_t vertexCount, const GLushort* indices, size_t indexCount,
                  const Mat4& modelView);
// Draws what is queued, in order; nothing when the queue is empty.
void flush();
// True when add() would queue a quad of this program in this space.
bool accepts(const GLProgram* program, const Mat4& modelView);

// The quad moved from the space of modelView into world space, as queued
// quads are; false (out untouched) for a projective model-view.
bool toWorldSpace(const V3F_C4B_T2F_Quad& quad, const Mat4& modelView, V3F_C4B_T2F_Quad* out);

// The program of the queued triangles; nullptr when nothing is queued or
// while they are being drawn. A program's uniform that changes, or a texture
// on a unit above 0 that changes, must flush first (GLProgram does the former).
GLProgram* queuedProgram();

// On by default; off, every sprite and skeleton draws on its own (for comparisons).
void setEnabled(bool on);

// The GL buffers belong to the context that made them: forget them, and
// drop what is queued, when the context goes.
void contextLost();

}  // namespace SpriteBatcher

}  // namespace engine
