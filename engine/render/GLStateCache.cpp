/*
 * Remembers the program, textures, blend function and vertex attributes last sent to GL, so that
 * the setters pass on only what changes. The memory is file-level state without a lock and
 * describes one context at a time; invalidateStateCache marks it unknown, after which the next
 * calls reach GL again. State set by direct GL calls is not noticed here.
 */
#include "engine/render/GLStateCache.h"

#include "engine/base/Log.h"

namespace engine {
namespace GLStateCache {

namespace {
// Sentinels that no real GL name or enum takes, so the first call always reaches GL.
constexpr GLuint kUnknown = 0xFFFFFFFFu;
GLuint g_program = kUnknown;
GLuint g_textures[kMaxTextureUnits];
GLuint g_activeUnit = kUnknown;
GLenum g_blendSrc = GL_ONE;
GLenum g_blendDst = GL_ONE_MINUS_SRC_ALPHA;
bool g_blendKnown = false;
unsigned g_attribs = kVertexAttribFlagNone;
bool g_attribsKnown = false;
bool g_texturesKnown = false;

void setBlending(GLenum src, GLenum dst) {
  if (src == GL_ONE && dst == GL_ZERO) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(src, dst);
  }
}

// The array starts as zeros, and 0 is a real binding (no texture), so the sentinel must be filled
// in before any entry is compared.
void ensureTextures() {
  if (g_texturesKnown) return;
  for (GLuint& t : g_textures) t = kUnknown;
  g_texturesKnown = true;
}
}  // namespace

void invalidateStateCache() {
  g_program = kUnknown;
  g_texturesKnown = false;
  g_activeUnit = kUnknown;
  g_blendKnown = false;
  g_attribsKnown = false;
}

void useProgram(GLuint program) {
  if (program == g_program) return;
  g_program = program;
  glUseProgram(program);
}

void deleteProgram(GLuint program) {
  // GL may give a deleted name to a later program, which useProgram would then skip as already
  // current.
  if (program == g_program) g_program = kUnknown;
  glDeleteProgram(program);
}

GLuint currentProgram() { return g_program == kUnknown ? 0 : g_program; }

void bindTexture2D(GLuint texture) { bindTexture2DN(0, texture); }

void bindTexture2DN(unsigned unit, GLuint texture) {
  if (unit >= kMaxTextureUnits) {
    log("GLStateCache::bindTexture2DN: unit %u out of range", unit);
    return;
  }
  ensureTextures();
  // A hit returns before the unit is chosen, so the active unit stays as it was.
  if (g_textures[unit] == texture) return;
  g_textures[unit] = texture;
  if (g_activeUnit != unit) {
    g_activeUnit = unit;
    glActiveTexture(GL_TEXTURE0 + unit);
  }
  glBindTexture(GL_TEXTURE_2D, texture);
}

void activeTexture(unsigned unit) {
  if (unit >= kMaxTextureUnits || g_activeUnit == unit) return;
  g_activeUnit = unit;
  glActiveTexture(GL_TEXTURE0 + unit);
}

void deleteTexture(GLuint texture) {
  ensureTextures();
  // One texture can sit in several units, and its name may be reused, so every matching entry
  // goes.
  for (GLuint& t : g_textures)
    if (t == texture) t = kUnknown;
  glDeleteTextures(1, &texture);
}

GLuint boundTexture(unsigned unit) {
  ensureTextures();
  if (unit >= kMaxTextureUnits || g_textures[unit] == kUnknown) return 0;
  return g_textures[unit];
}

void blendFunc(GLenum src, GLenum dst) {
  if (g_blendKnown && src == g_blendSrc && dst == g_blendDst) return;
  g_blendKnown = true;
  g_blendSrc = src;
  g_blendDst = dst;
  setBlending(src, dst);
}

void blendResetToCache() {
  glBlendEquation(GL_FUNC_ADD);
  // Invalidation leaves the remembered pair in place, so this works after it too; before any
  // blendFunc it sends ONE, ONE_MINUS_SRC_ALPHA.
  setBlending(g_blendSrc, g_blendDst);
  g_blendKnown = true;
}

void enableVertexAttribs(unsigned flags) {
  for (GLuint index = 0; index < 3; ++index) {
    const unsigned bit = 1u << index;
    const bool want = (flags & bit) != 0;
    // With 7 cached and flags 3, only slot 2 is touched: it gets disabled.
    if (g_attribsKnown && want == ((g_attribs & bit) != 0)) continue;
    if (want)
      glEnableVertexAttribArray(index);
    else
      glDisableVertexAttribArray(index);
  }
  g_attribs = flags & kVertexAttribFlagPosColorTex;
  g_attribsKnown = true;
}

}  // namespace GLStateCache
}  // namespace engine
