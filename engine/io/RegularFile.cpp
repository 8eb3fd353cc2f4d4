/*
 * Opens a path without blocking and checks the open descriptor, not the path, so the file tested
 * is the one returned.
 */
#include "engine/io/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

int openRegularFile(const char* path) {
  if (!path) return -1;
  // Non-blocking, so that opening a pipe without a writer returns at once.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::FILE* openRegularFileStream(const char* path) {
  const int fd = openRegularFile(path);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  // Once fdopen succeeds the stream owns fd and fclose closes it; until then it must be closed
  // here.
  if (!file) ::close(fd);
  return file;
}

}  // namespace engine
