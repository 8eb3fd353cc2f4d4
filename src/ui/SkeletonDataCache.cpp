/*
 * Loads skeletons on first request and hands out shared pointers to them from one lazily created
 * instance. A request goes from the map to the atlas loader, then to the skeleton reader, and its
 * outcome goes back into the map. Each result also owns its atlas, so clearing the cache leaves
 * handed-out data whole.
 */
#include "src/ui/SkeletonDataCache.h"

#include <utility>

#include "engine/spine/SkeletonFile.h"

SkeletonDataCache* SkeletonDataCache::m_pInstance = nullptr;

namespace {
// The data together with the atlas its regions live in.
struct DataWithAtlas {
  std::shared_ptr<engine::spine::Atlas> atlas;
  // Declared after the atlas, so it is destroyed first, while the atlas its regions point into
  // still exists.
  std::unique_ptr<engine::spine::SkeletonData> data;
};
}  // namespace

SkeletonDataCache* SkeletonDataCache::getInstance() {
  if (!m_pInstance) m_pInstance = new SkeletonDataCache();
  return m_pInstance;
}

// Nulling the pointer lets a later getInstance() build a fresh, empty cache.
void SkeletonDataCache::destroyInstance() {
  delete m_pInstance;
  m_pInstance = nullptr;
}

std::shared_ptr<const engine::spine::SkeletonData> SkeletonDataCache::GetSkeletonData(const std::string& json,
                                                                                      const std::string& atlasPath,
                                                                                      float scale) {
  auto found = m_skeletonData.find(json);
  if (found != m_skeletonData.end()) return found->second;
  std::shared_ptr<engine::spine::Atlas> atlas = engine::spine::Atlas::createFromFile(atlasPath);
  std::shared_ptr<const engine::spine::SkeletonData> result;
  if (atlas) {
    // JSON or binary, told apart by the content.
    if (std::unique_ptr<engine::spine::SkeletonData> data = engine::spine::readSkeletonFile(json, atlas.get(), scale)) {
      auto bundle = std::make_shared<DataWithAtlas>(DataWithAtlas{atlas, std::move(data)});
      // Points at the data but counts references on the bundle, so the last holder frees data and
      // atlas together.
      result = std::shared_ptr<const engine::spine::SkeletonData>(bundle, bundle->data.get());
    }
    // Runs even when the skeleton could not be read, so that atlas stays loaded until
    // ClearCache().
    m_atlases.push_back(std::move(atlas));
  }
  m_skeletonData.emplace(json, result);
  return result;
}

void SkeletonDataCache::ClearCache() {
  m_atlases.clear();
  m_skeletonData.clear();
}
