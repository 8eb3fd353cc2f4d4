#pragma once
// A sprite of a sprite batch that sits on another sprite, wherever that one
// lives in the scene: at every batch update it takes the target's placement,
// opacity and, when asked, visibility. The target is not held: once it dies
// the follow sprite stays where it was last.
#include "engine/base/WeakRef.h"
#include "engine/render/TextureAtlas.h"
#include "engine/scene/Sprite.h"

namespace engine {
class Texture2D;
}

class FollowSprite : public engine::Sprite {
 public:
  // The whole texture; nullptr without one. Autoreleased.
  static FollowSprite* create(engine::Texture2D* texture);

  void SetTgaSprite(engine::Sprite* target, bool followVisible);
  engine::Sprite* getTarget() const { return m_target.get(); }

  void updateTransform() override;
  // Outside a batch it draws as a plain sprite does.
  bool drawsThroughSpriteBatch() const override { return true; }

 protected:
  FollowSprite() = default;

 private:
  engine::WeakRef<engine::Sprite> m_target;
  bool m_bFollowVisible = false;
  // What was last written to the atlas: kept while there is no target.
  engine::V3F_C4B_T2F_Quad m_placedQuad;
};
