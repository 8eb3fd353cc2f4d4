#pragma once
// Draws its sprite children (all of its texture) from one atlas in one
// call; each child's quad follows its transform at every visit.
#include <string>

#include "engine/render/TextureAtlas.h"
#include "engine/scene/Sprite.h"

namespace engine {

class SpriteBatchNode : public Node {
 public:
  static constexpr size_t kDefaultCapacity = 29;
  // nullptr (logged) when the picture cannot be loaded. Autoreleased.
  static SpriteBatchNode* create(const std::string& filename, size_t capacity = kDefaultCapacity);
  static SpriteBatchNode* createWithTexture(Texture2D* texture, size_t capacity = kDefaultCapacity);
  ~SpriteBatchNode() override;

  // Only sprites of the batch's texture are taken (others logged, ignored).
  void addChild(Node* child, int localZOrder = 0, int tag = -1) override;
  void removeChild(Node* child, bool cleanup = true) override;

  TextureAtlas* getTextureAtlas() const { return m_atlas; }
  Texture2D* getTexture() const;
  void setBlendFunc(const BlendFunc& blend) { m_blend = blend; }
  const BlendFunc& getBlendFunc() const { return m_blend; }

  // Gives every sprite of the subtree its atlas index in drawing order
  // (a sprite before its children) and has each child update its quad.
  void updateAtlas();
  void visit() override;
  void draw() override;

 protected:
  SpriteBatchNode() = default;
  bool initWithTexture(Texture2D* texture, size_t capacity);

 private:
  void assignIndices(Node* node, size_t* next);

  TextureAtlas* m_atlas = nullptr;
  BlendFunc m_blend;
};

}  // namespace engine
