#pragma once
// Draws a host's own nodes over the frame drawn so far, in the view's
// pixels, whatever design size and policy the game chose.
namespace engine {
class GLView;
class Node;
}  // namespace engine

// The GL viewport is the whole frame afterwards (the director sets its own
// each frame).
void drawInFramePixels(engine::GLView* view, engine::Node* root);
