#pragma once
// What the paged and unpaged lists share beyond their types: the device
// frame height their move thresholds scale with, taking over the content
// node, clipped drawing and the calls into the script module named on them.
#include <string>

#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"
#include "src/ui/ClipVisibility.h"

namespace list_view {

// The screen height in pixels as the GL view reports it (the window's
// height in points without a view).
float frameHeight();

// The content node becomes the view's child; one that has a parent is moved,
// keeping its actions and schedules.
void adoptContent(engine::Node* view, engine::Node* content);

// The view's visit with its drawing clipped to clip, each of x, y, width
// and height cut to a whole number of points; the content node draws only
// the items that shown may show.
void visitClipped(engine::Node* view, const engine::Rect& clip, ClipVisibility& shown);

// module.function(parameter) when module is not empty. The script may let go
// of the view; it stays alive to the frame's end.
void callModule(engine::Node* view, const std::string& module, const char* function);
void callModule(engine::Node* view, const std::string& module, const char* function, int parameter);

}  // namespace list_view
