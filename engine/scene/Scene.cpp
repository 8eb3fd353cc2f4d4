/*
 * Builds an autoreleased node of the director's window size, whose position places its bottom left
 * corner while scale and rotation turn about its centre.
 */
#include "engine/scene/Scene.h"

#include <typeinfo>

#include "engine/scene/Director.h"

namespace engine {

Scene* Scene::create() {
  Scene* scene = new Scene();
  if (!scene->init()) {
    delete scene;
    return nullptr;
  }
  scene->autorelease();
  return scene;
}

bool Scene::drawsThroughSpriteBatch() const { return typeid(*this) == typeid(Scene); }

bool Scene::init() {
  if (!Node::init()) return false;
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Director::getInstance()->getWinSize());
  return true;
}

}  // namespace engine
