#pragma once
// A textured quad: texture rectangle, four 24-byte vertices, colour and
// opacity, blend function; effect sprites rely on the quad and the program.
#include <GLES2/gl2.h>

#include <string>

#include "engine/render/TextureAtlas.h"
#include "engine/scene/Node.h"

namespace engine {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;

struct BlendFunc {
  GLenum src = GL_ONE;
  GLenum dst = GL_ONE_MINUS_SRC_ALPHA;
  bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
};

class Sprite : public Node {
 public:
  // Each nullptr (logged) when the picture cannot be loaded. Autoreleased.
  static Sprite* create();
  static Sprite* create(const std::string& filename);
  static Sprite* createWithTexture(Texture2D* texture);
  static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
  // nullptr for no frame.
  static Sprite* createWithSpriteFrame(SpriteFrame* frame);

  // Plain: the engine's white texture, so a quad of size 0 that shows its
  // colour once a rect is set.
  bool init() override;
  // Ends in initWithTexture(texture, rect), so a subclass that overrides
  // it is initialised from a file through its own override.
  bool initWithFile(const std::string& filename);
  // rect in points of the texture, origin top left; the whole texture by
  // default (false for nullptr: there is no size to take).
  bool initWithTexture(Texture2D* texture);
  // nullptr gives a sprite without a texture, which draws nothing.
  virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
  ~Sprite() override;

  // nullptr leaves the sprite without a texture.
  void setTexture(Texture2D* texture);
  // Virtual: a label that draws its glyphs from a shared atlas makes its
  // own texture only when asked for it.
  virtual Texture2D* getTexture() const { return m_texture; }
  // Also the content size; the picture lies upright in the texture.
  void setTextureRect(const Rect& rect);
  // The picture of rect's size drawn upright at `offset` (points, y up) in
  // content of `contentSize` (a trimmed sprite frame). Rotated: in the
  // texture it lies turned a quarter clockwise, rect.size.height wide and
  // rect.size.width high from rect's origin (a packer's rotated frame).
  void setTextureRect(const Rect& rect, bool rotated, const Size& contentSize, const Vec2& offset);
  const Rect& getTextureRect() const { return m_rect; }
  bool isTextureRectRotated() const { return m_rectRotated; }
  // The frame's texture and rectangle (a frame without a texture: white).
  void setSpriteFrame(SpriteFrame* frame);
  void setFlipX(bool flip);
  void setFlipY(bool flip);

  // Vertices in the sprite's own space (or the batch node's when batched).
  const V3F_C4B_T2F_Quad& getQuad() const { return m_quad; }
  void setOpacity(uint8_t opacity) override;
  void setColor(const Color3B& color) override;
  void setBlendFunc(const BlendFunc& blend) { m_blend = blend; }
  const BlendFunc& getBlendFunc() const { return m_blend; }

  // Plain sprites queue their quad into the sprite batcher; a derived class
  // that draws with its own GL calls keeps the default false of its own.
  void draw() override;
  bool drawsThroughSpriteBatch() const override;

  // Batched drawing: the batch node that draws this sprite from its atlas
  // (set for the whole subtree when the sprite joins it), and the sprite's
  // quad index there, given in drawing order at every draw.
  void setBatchNode(SpriteBatchNode* batch);
  SpriteBatchNode* getBatchNode() const { return m_batchNode; }
  void setAtlasIndex(size_t index) { m_atlasIndex = index; }
  size_t getAtlasIndex() const { return m_atlasIndex; }
  TextureAtlas* getTextureAtlas() const;
  // In a batch only sprites of the batch's texture are taken (others logged, ignored).
  void addChild(Node* child, int localZOrder = 0, int tag = -1) override;
  // Called by the batch node for each child on every draw: moves the quad
  // into the batch's space (its own node-to-parent transform after the
  // parent sprite's), writes it to the atlas and goes on with the children.
  // A hidden sprite, or one under a hidden sprite, writes an empty quad.
  virtual void updateTransform();
  const Mat4& getTransformToBatch() const { return m_transformToBatch; }
  // Hidden in the batch, itself or through a parent.
  bool shouldBeHidden() const { return m_shouldBeHidden; }

 protected:
  Sprite() = default;
  void updateTexCoords();
  void updateVertices();
  void updateColor();
  // For sprites that work out their own batch transform (updateTransform overrides).
  V3F_C4B_T2F_Quad quadTransformedBy(const Mat4& transform) const;
  void writeToAtlas(const V3F_C4B_T2F_Quad& quad);
  void setTransformToBatch(const Mat4& t) { m_transformToBatch = t; }
  void setShouldBeHidden(bool hidden) { m_shouldBeHidden = hidden; }
  void updateChildrenTransform();

  Texture2D* m_texture = nullptr;
  Rect m_rect;
  bool m_rectRotated = false;
  Vec2 m_rectOffset;   // of the drawn rectangle in the content
  Size m_rectContent;  // the content size given with the rectangle
  bool m_flipX = false;
  bool m_flipY = false;
  BlendFunc m_blend;
  V3F_C4B_T2F_Quad m_quad;
  SpriteBatchNode* m_batchNode = nullptr;
  size_t m_atlasIndex = 0;
  Mat4 m_transformToBatch;
  bool m_shouldBeHidden = false;
};

}  // namespace engine
