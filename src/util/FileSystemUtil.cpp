#include "src/util/FileSystemUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

int FileSystemUtil::OpenFolderBelow(const std::string& root, const std::string& relative, bool create) {
  if (root.empty() || relative.find('\0') != std::string::npos) return -1;
  int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  size_t start = 0;
  while (dir >= 0 && start < relative.size()) {
    size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    const std::string part = relative.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    int next = -1;
    if (part != "." && part != "..") {
      // A level that cannot be made fails when it is opened.
      if (create) ::mkdirat(dir, part.c_str(), 0777);
      next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    ::close(dir);
    dir = next;
  }
  return dir;
}
