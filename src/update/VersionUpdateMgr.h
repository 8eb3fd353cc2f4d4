#pragma once
// The update manager: brings the resource cache to the server's newest
// resource version. The package's version file names the cache folder.
#include "engine/base/Ref.h"

class VersionUpdateMgr : public engine::Ref {
 public:
  static VersionUpdateMgr* ms_pInstance;

  VersionUpdateMgr();

  // Reads "VerisonPack.cfg" through the search paths: two white-space
  // separated numbers, the base version and the pack version (1 when absent).
  void LoadPackVerison();

  int GetBaseVersion() const { return baseVersion; }
  int GetPackVersion() const { return packVersion; }

 private:
  int baseVersion = 1;
  int packVersion = -1;
};
