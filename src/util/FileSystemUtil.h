#pragma once
// Folder creation for the log, the cache and the downloads: one level only,
// for the owner alone (mode 0700).
#include "src/util/StringTool.h"

class FileSystemUtil {
 public:
  // True when the folder was created or already exists. Missing parent
  // folders are not created.
  static bool CreateFileDirectory(TextRef path);
};
