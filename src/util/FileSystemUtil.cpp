/*
 * Creates one folder level with mkdir and counts an already existing directory as success.
 */
#include "src/util/FileSystemUtil.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

bool FileSystemUtil::CreateFileDirectory(TextRef path) {
  // The view may hold no terminator of its own.
  std::string folder(path.view());
  if (folder.empty() || folder.find('\0') != std::string::npos) return false;
  mode_t previous = umask(0);
  int rc = mkdir(folder.c_str(), 0777);
  // Saved at once, since later calls may overwrite errno before it is tested.
  int error = errno;
  umask(previous);
  if (rc == 0) return true;
  struct stat info {};
  return error == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
