#pragma once
// Folder creation for the log, the cache and the downloads: one level only,
// for the owner alone (mode 0700).
#include "src/util/StringTool.h"

#include <string>

class FileSystemUtil {
 public:
  // True when the folder was created or already exists. Missing parent
  // folders are not created.
  static bool CreateFileDirectory(TextRef path);

  // The one rule for writing below the cache: opens each folder of
  // `relative` ("a/b"; "" is the root) below `root`, making those that are
  // missing when `create` is set, and never follows a link on the way, so
  // that nothing written or removed below the root lands outside it. The
  // descriptor of the innermost folder (the caller closes it), or -1 when a
  // level is missing, cannot be made, is a link or no folder, or is "." or
  // "..".
  static int OpenFolderBelow(const std::string& root, const std::string& relative, bool create);
};
