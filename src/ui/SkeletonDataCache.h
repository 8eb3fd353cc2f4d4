#pragma once
// Parsed skeleton data by skeleton file path (JSON or binary, told apart by
// the content), so that every animation node of one character shares one
// parse; the atlases the data refers to are kept with it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/spine/Atlas.h"
#include "engine/spine/SkeletonData.h"

class SkeletonDataCache {
 public:
  static SkeletonDataCache* getInstance();
  static void destroyInstance();

  // The data stored under the skeleton path (may be none, also kept, so a
  // broken file is not read again); otherwise loads the atlas and reads the
  // skeleton at the scale. Later requests for the path ignore their atlas and scale.
  std::shared_ptr<const engine::spine::SkeletonData> GetSkeletonData(const std::string& json, const std::string& atlas,
                                                                     float scale);
  // Forgets every atlas and skeleton data. Nodes made earlier share what
  // they use, which lives on until the last of them goes.
  void ClearCache();

  size_t size() const { return m_skeletonData.size(); }

  static SkeletonDataCache* m_pInstance;

 private:
  SkeletonDataCache() = default;
  std::map<std::string, std::shared_ptr<const engine::spine::SkeletonData>> m_skeletonData;
  std::vector<std::shared_ptr<engine::spine::Atlas>> m_atlases;
};
