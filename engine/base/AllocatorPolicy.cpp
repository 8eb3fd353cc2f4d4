#include "engine/base/AllocatorPolicy.h"

#include <malloc.h>

namespace engine {

void mergeFreedBlocksAsTheyGo() {
#ifdef M_MXFAST
  mallopt(M_MXFAST, 0);
#endif
}

void returnFreedPages() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace engine
