#pragma once
// Opening files for reading that never blocks on a named pipe, a device or a
// socket put where a resource should be: only a regular file opens.
#include <cstdio>

namespace engine {

// A descriptor open for reading, or -1 when the path names no regular file.
int openRegularFile(const char* path);
// The same as a stream ("rb"), or null.
std::FILE* openRegularFileStream(const char* path);

}  // namespace engine
