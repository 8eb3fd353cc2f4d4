#include "engine/base/AllocatorPolicy.h"

#include <malloc.h>

namespace engine {

void mergeFreedBlocksAtOnce() {
#ifdef M_MXFAST
  mallopt(M_MXFAST, 0);
#endif
}

}  // namespace engine
