#include "engine/scene/SpriteFrameCache.h"

#include "engine/render/Texture2D.h"

namespace engine {

namespace {
SpriteFrameCache* g_frames = nullptr;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
  if (!texture) return nullptr;
  auto* frame = new SpriteFrame();
  texture->retain();
  frame->m_texture = texture;
  frame->m_rect = rect;
  frame->autorelease();
  return frame;
}

SpriteFrame::~SpriteFrame() {
  if (m_texture) m_texture->release();
}

SpriteFrameCache* SpriteFrameCache::getInstance() {
  if (!g_frames) g_frames = new SpriteFrameCache();
  return g_frames;
}

void SpriteFrameCache::destroyInstance() {
  delete g_frames;
  g_frames = nullptr;
}

SpriteFrameCache::~SpriteFrameCache() { removeSpriteFrames(); }

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
  if (!frame) return;
  frame->retain();
  auto it = m_frames.find(name);
  if (it != m_frames.end()) {
    it->second->release();
    it->second = frame;
  } else {
    m_frames.emplace(name, frame);
  }
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
  auto it = m_frames.find(name);
  return it == m_frames.end() ? nullptr : it->second;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
  auto it = m_frames.find(name);
  if (it == m_frames.end()) return;
  it->second->release();
  m_frames.erase(it);
}

void SpriteFrameCache::removeSpriteFrames() {
  for (auto& entry : m_frames) entry.second->release();
  m_frames.clear();
}

}  // namespace engine
