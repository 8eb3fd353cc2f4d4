/*
 * Rectangles pile up until they are cleared, and the whole list is painted again at each draw in
 * the order added; a duplicate is kept and painted twice.
 */
#include "src/ui/DebugRectNode.h"

#include "engine/render/DrawPrimitives.h"

DebugRectNode* DebugRectNode::create() {
  DebugRectNode* node = new DebugRectNode();
  if (!node->init()) {
    delete node;
    return nullptr;
  }
  node->autorelease();
  return node;
}

void DebugRectNode::AddRect(const engine::Rect& rect) { m_rects.push_back(rect); }

void DebugRectNode::Clear() { m_rects.clear(); }

void DebugRectNode::draw() {
  const engine::Color4F colour(0.f, 0.6f, 0.f, 0.5f);
  for (const engine::Rect& r : m_rects)
    engine::DrawPrimitives::drawSolidRect(r.origin, r.origin + engine::Vec2(r.size.width, r.size.height), colour);
}
