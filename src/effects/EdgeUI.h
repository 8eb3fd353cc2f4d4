#pragma once
// Fills the letterbox bars (the parts of the frame outside the viewport that
// the design resolution is drawn into) with a picture, the second bar
// mirrored, in frame pixels and over everything else. Side bars take sprite
// A's picture, top and bottom bars sprite B's.
#include "engine/render/TextureAtlas.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

class CEdgeUI : public engine::Node {
 public:
  enum class Source { None, SpriteA, SpriteB };

  // Autoreleased.
  static CEdgeUI* create();
  ~CEdgeUI() override;

  // Either may be nullptr.
  void SetSprites(engine::Sprite* a, engine::Sprite* b);

  void draw() override;
  // The bars of the GL view's frame and viewport now.
  void setVertices();

  Source getSource() const { return m_source; }
  // Quads in frame pixels, corners bottom left, bottom right, top left, top right.
  const engine::V3F_C4B_T2F_Quad& getQuad(int i) const { return m_quads[i]; }

 protected:
  CEdgeUI() = default;

 private:
  engine::Sprite* m_pSpriteA = nullptr;  // one reference held
  engine::Sprite* m_pSpriteB = nullptr;  // one reference held
  Source m_source = Source::None;
  engine::V3F_C4B_T2F_Quad m_quads[2];
  // The frame and viewport that the quads were made for.
  engine::Size m_frameMadeFor;
  engine::Rect m_viewportMadeFor;
};
