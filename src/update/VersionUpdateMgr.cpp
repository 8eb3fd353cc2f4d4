#include "src/update/VersionUpdateMgr.h"

#include <cstdio>
#include <string>

#include "engine/io/FileUtils.h"

VersionUpdateMgr* VersionUpdateMgr::ms_pInstance = nullptr;

VersionUpdateMgr::VersionUpdateMgr() = default;

void VersionUpdateMgr::LoadPackVerison() {
  baseVersion = 1;
  packVersion = 1;
  std::string content;
  engine::FileUtils* files = engine::FileUtils::getInstance();
  std::string path = files->fullPathForFilename("VerisonPack.cfg");
  if (path.empty() || !files->getContents(path, false, &content) || content.empty()) return;
  int base = 1, pack = 1;
  int read = std::sscanf(content.c_str(), "%d %d", &base, &pack);
  if (read >= 1) baseVersion = base;
  if (read >= 2) packVersion = pack;
}
