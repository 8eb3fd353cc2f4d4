/*
 * Maps keys to textures, holding one reference to each, so that a file is decoded and uploaded
 * once. Loading resolves the path to a key, looks it up, and only on a miss decodes the file and
 * stores the result. The listener lives outside the instance, so it outlasts a purge.
 */
#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Image.h"

namespace engine {

namespace {
TextureCache* g_cache = nullptr;
TextureCacheListener* g_listener = nullptr;
}  // namespace

void TextureCache::setListener(TextureCacheListener* listener) { g_listener = listener; }

TextureCacheListener* TextureCache::getListener() { return g_listener; }

TextureCache* TextureCache::getInstance() {
  if (!g_cache) g_cache = new TextureCache();
  return g_cache;
}

void TextureCache::destroyInstance() {
  delete g_cache;
  g_cache = nullptr;
}

TextureCache::~TextureCache() { removeAllTextures(); }

// A name that does not resolve serves as its own key, so the key is empty only for an empty path.
std::string TextureCache::keyFor(const std::string& path) const {
  const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
  return full.empty() ? path : full;
}

Texture2D* TextureCache::addImage(const std::string& path, PixelAlpha alpha) {
  if (path.empty()) return nullptr;
  const std::string key = keyFor(path) + (alpha == PixelAlpha::Premultiplied ? "#premultiplied" : "");
  if (Texture2D* cached = getTextureForKey(key)) return cached;
  Image image;
  if (!image.initWithFile(path)) {
    log("TextureCache: cannot load \"%s\"", path.c_str());
    return nullptr;
  }
  Texture2D* texture = Texture2D::create();
  if (!texture->initWithImage(image, alpha)) return nullptr;
  addTexture(texture, key);
  return texture;
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
  if (!texture || key.empty()) return;
  auto it = m_textures.find(key);
  if (it != m_textures.end() && it->second == texture) return;
  // The new texture is retained before the old one is released. Adding the same texture again
  // under its key has already returned above, with no extra reference and no word to the listener.
  texture->retain();
  if (it != m_textures.end()) {
    it->second->release();
    it->second = texture;
  } else {
    m_textures.emplace(key, texture);
  }
  if (g_listener) g_listener->OnTextureCached(texture, key);
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
  auto it = m_textures.find(key);
  // The key is tried as given first, which finds textures stored under made-up names; only then is
  // it resolved as a path.
  if (it == m_textures.end()) it = m_textures.find(keyFor(key));
  return it == m_textures.end() ? nullptr : it->second;
}

void TextureCache::removeUnusedTextures() {
  for (auto it = m_textures.begin(); it != m_textures.end();) {
    // A count of 1 is the cache's own reference, so nobody else holds the texture.
    if (it->second->getReferenceCount() == 1) {
      it->second->release();
      // Erasing invalidates the iterator, so the walk goes on from the one that erase returns.
      it = m_textures.erase(it);
    } else {
      ++it;
    }
  }
}

void TextureCache::removeAllTextures() {
  for (auto& entry : m_textures) entry.second->release();
  m_textures.clear();
}

}  // namespace engine
