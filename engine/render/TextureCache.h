#pragma once
// Textures by resolved path, loaded once; the system installs a watcher told
// of every texture added, and asks for unused textures to be dropped.
#include <string>
#include <unordered_map>

#include "engine/render/Texture2D.h"

namespace engine {

class TextureCacheListener {
 public:
  virtual ~TextureCacheListener() = default;
  // After a texture has been added under key.
  virtual void OnTextureCached(Texture2D* texture, const std::string& key) = 0;
};

class TextureCache {
 public:
  static TextureCache* getInstance();
  // Purge: releases every texture; the watcher slot stays.
  static void destroyInstance();

  // The cached texture of the file, or a new one loaded through the file
  // utilities; nullptr (logged) when the file cannot be read or decoded.
  // A file read as already premultiplied is a texture of its own, cached
  // under the file's key with "#premultiplied" after it.
  Texture2D* addImage(const std::string& path, PixelAlpha alpha = PixelAlpha::Straight);
  // Retains; nullptr or an empty key is refused.
  void addTexture(Texture2D* texture, const std::string& key);
  Texture2D* getTextureForKey(const std::string& key) const;
  // Drops the textures that only the cache holds.
  void removeUnusedTextures();
  void removeAllTextures();
  size_t size() const { return m_textures.size(); }

  // The process-wide watcher slot. Not owned; nullptr clears.
  static void setListener(TextureCacheListener* listener);
  static TextureCacheListener* getListener();

 private:
  TextureCache() = default;
  ~TextureCache();
  std::string keyFor(const std::string& path) const;

  std::unordered_map<std::string, Texture2D*> m_textures;
};

}  // namespace engine
