#include "src/util/FileSystemUtil.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

bool FileSystemUtil::CreateFileDirectory(TextRef path) {
  // The view may hold no terminator of its own.
  std::string folder(path.view());
  if (folder.empty() || folder.find('\0') != std::string::npos) return false;
  // For the owner alone; the process's file-creation mask is left alone,
  // since other threads create files meanwhile.
  int rc = mkdir(folder.c_str(), 0700);
  int error = errno;
  if (rc == 0) return true;
  struct stat info {};
  return error == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
