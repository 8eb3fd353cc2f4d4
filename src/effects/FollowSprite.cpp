#include "src/effects/FollowSprite.h"

#include "engine/render/Texture2D.h"
#include "engine/scene/SpriteBatchNode.h"

using namespace engine;

FollowSprite* FollowSprite::create(Texture2D* texture) {
  auto* sprite = new FollowSprite();
  if (!sprite->initWithTexture(texture)) {
    delete sprite;
    return nullptr;
  }
  sprite->autorelease();
  return sprite;
}

void FollowSprite::SetTgaSprite(Sprite* target, bool followVisible) {
  m_target.reset(target);
  m_bFollowVisible = followVisible;
}

void FollowSprite::updateTransform() {
  Sprite* target = m_target.get();
  if (!target) {
    // Never given a target, or it is gone: the quad stays as it was (none
    // at first), whatever index the batch gives it now, and shows only
    // while the sprite itself is visible.
    setShouldBeHidden(!isVisible());
    writeToAtlas(shouldBeHidden() ? V3F_C4B_T2F_Quad{} : m_placedQuad);
    updateChildrenTransform();
    return;
  }
  setOpacity(target->getOpacity());
  if (m_bFollowVisible) setVisible(target->isVisible());

  auto* parentSprite = dynamic_cast<Sprite*>(getParent());
  const bool inBatch = !getParent() || getParent() == static_cast<Node*>(getBatchNode());
  const bool parentHidden = !inBatch && parentSprite && parentSprite->shouldBeHidden();
  setShouldBeHidden(!isVisible() || parentHidden);
  if (shouldBeHidden()) {
    m_placedQuad = V3F_C4B_T2F_Quad{};
  } else {
    Mat4 toBatch;
    if (inBatch) {
      // The target's world placement seen from the batch: the two coincide
      // on screen wherever the batch is.
      toBatch = target->getNodeToWorldTransform();
      if (SpriteBatchNode* batch = getBatchNode()) toBatch = batch->getWorldToNodeTransform() * toBatch;
    } else {
      toBatch = getNodeToParentTransform();
      if (parentSprite) toBatch = parentSprite->getTransformToBatch() * toBatch;
    }
    setTransformToBatch(toBatch);
    m_placedQuad = quadTransformedBy(toBatch);
  }
  writeToAtlas(m_placedQuad);
  updateChildrenTransform();
}
