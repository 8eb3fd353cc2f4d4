#pragma once
// Cached GL state (current program, textures per unit, blend function,
// enabled vertex attributes): drawing code relies on these calls skipping
// redundant GL work and on blendResetToCache after direct GL blending.
#include <GLES2/gl2.h>

namespace engine {

namespace GLStateCache {

constexpr unsigned kMaxTextureUnits = 16;
enum VertexAttribFlag : unsigned {
  kVertexAttribFlagNone = 0,
  kVertexAttribFlagPosition = 1 << 0,
  kVertexAttribFlagColor = 1 << 1,
  kVertexAttribFlagTexCoord = 1 << 2,
  kVertexAttribFlagPosColorTex = kVertexAttribFlagPosition | kVertexAttribFlagColor | kVertexAttribFlagTexCoord,
};

// Forgets everything cached (after a context change); GL is told again on the next call.
void invalidateStateCache();

void useProgram(GLuint program);
// Clears the cache entry when it names this program.
void deleteProgram(GLuint program);
GLuint currentProgram();

void bindTexture2D(GLuint texture);
void bindTexture2DN(unsigned unit, GLuint texture);
// Makes the unit active (later direct glBindTexture calls land there).
void activeTexture(unsigned unit);
void deleteTexture(GLuint texture);
GLuint boundTexture(unsigned unit);

// ONE, ZERO disables blending.
void blendFunc(GLenum src, GLenum dst);
// Sends the cached blend function to GL again, after code that set GL directly.
void blendResetToCache();

// Bits of VertexAttribFlag; the attributes of the three standard slots.
void enableVertexAttribs(unsigned flags);

}  // namespace GLStateCache

}  // namespace engine
