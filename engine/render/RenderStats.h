#pragma once
// What drawing code needs of the frame without knowing the director: the
// draw-call counter every drawing path adds to, and the content scale that
// turns points into texture pixels. The director feeds both and reads the
// counter back at the end of each frame. Main thread only.

namespace engine {

namespace RenderStats {

void addDrawCalls(unsigned count = 1);
unsigned drawCallsThisFrame();
// Starts a frame's count at 0.
void beginFrame();

// Points to pixels; always positive (the director refuses anything else).
void setContentScaleFactor(float factor);
float contentScaleFactor();

}  // namespace RenderStats

}  // namespace engine
