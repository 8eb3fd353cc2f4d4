/*
 * Unlocked globals: draw calls add up until beginFrame zeroes them, while the content scale, 1 at
 * first, carries over from frame to frame.
 */
#include "engine/render/RenderStats.h"

namespace engine {

namespace {
unsigned g_drawCalls = 0;
float g_contentScale = 1.f;
}  // namespace

namespace RenderStats {

void addDrawCalls(unsigned count) { g_drawCalls += count; }
unsigned drawCallsThisFrame() { return g_drawCalls; }
void beginFrame() { g_drawCalls = 0; }

void setContentScaleFactor(float factor) { g_contentScale = factor; }
float contentScaleFactor() { return g_contentScale; }

}  // namespace RenderStats

}  // namespace engine
