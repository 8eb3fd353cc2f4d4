#include "engine/base/SharedLibrary.h"

#include <dlfcn.h>

namespace engine {

void* openSharedLibrary(const char* soname, std::string* error) {
  // Never closed: the libraries keep threads and exit handlers of their own.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = dlerror();
    *error = reason ? reason : std::string("cannot load ") + soname;
  }
  return library;
}

void* sharedLibrarySymbol(void* library, const char* name, std::string* error) {
  dlerror();
  void* address = dlsym(library, name);
  if (!address) {
    const char* reason = dlerror();
    *error = reason ? reason : std::string("no symbol ") + name;
  }
  return address;
}

}  // namespace engine
