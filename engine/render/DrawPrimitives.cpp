/*
 * Draws lines, outlines and filled shapes immediately, outside the sprite batch. Shapes become
 * point lists for drawArrays, which has prepare flush queued sprites and set program, matrices,
 * colour and blending before one draw call. Outlines use the shared g_color, solid shapes their
 * own colour argument.
 */
#include "engine/render/DrawPrimitives.h"

#include <GLES2/gl2.h>

#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/render/RenderStats.h"

namespace engine {
namespace DrawPrimitives {

namespace {
Color4F g_color(1.f, 1.f, 1.f, 1.f);

bool prepare(const Color4F& c) {
  SpriteBatcher::flush();
  GLProgram* program = GLProgramCache::getInstance()->getProgram(GLProgramCache::kPositionUColor);
  if (!program) return false;
  program->use();
  program->setUniformsForBuiltins();
  // Premultiplied to suit the GL_ONE source factor: (1, 0.5, 0, 0.5) is sent as (0.5, 0.25, 0,
  // 0.5).
  program->setUniformLocationWith4f(program->getUniformLocation("u_color"), c.r * c.a, c.g * c.a, c.b * c.a,
                                    c.a);
  GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosition);
  GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // With a buffer bound, GL would read points.data() as an offset into it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return true;
}

void drawArrays(GLenum mode, const std::vector<Vec2>& points, const Color4F& color) {
  if (points.empty() || !prepare(color)) return;
  glVertexAttribPointer(GLProgram::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, points.data());
  glDrawArrays(mode, 0, static_cast<GLsizei>(points.size()));
  RenderStats::addDrawCalls();
}
}  // namespace

void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { g_color = Color4F(Color4B(r, g, b, a)); }

void drawLine(const Vec2& from, const Vec2& to) {
  glLineWidth(1.f);
  drawArrays(GL_LINES, {from, to}, g_color);
}

// destination is the opposite corner, not a size: (0,0) and (4,2) give (0,0), (4,0), (4,2), (0,2).
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
  drawSolidPoly({origin, {destination.x, origin.y}, destination, {origin.x, destination.y}}, color);
}

void drawPoly(const std::vector<Vec2>& points, bool closed) {
  glLineWidth(1.f);
  drawArrays(closed ? GL_LINE_LOOP : GL_LINE_STRIP, points, g_color);
}

// The fan spreads from the first point, so a convex outline is filled exactly.
void drawSolidPoly(const std::vector<Vec2>& points, const Color4F& color) {
  drawArrays(GL_TRIANGLE_FAN, points, color);
}

}  // namespace DrawPrimitives
}  // namespace engine
