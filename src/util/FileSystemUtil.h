#pragma once
// Folder creation for the log, the cache and the downloads: one level only,
// open to every user (mode 0777, whatever the process's file-creation mask).
#include "src/util/StringTool.h"

class FileSystemUtil {
 public:
  // True when the folder was created or already exists. Missing parent
  // folders are not created.
  static bool CreateFileDirectory(TextRef path);
};
