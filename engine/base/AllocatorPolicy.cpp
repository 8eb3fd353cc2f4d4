/*
 * Each function does nothing where the C library lacks the feature, so callers need no platform
 * check.
 */
#include "engine/base/AllocatorPolicy.h"

#include <malloc.h>

namespace engine {

void mergeFreedBlocksAsTheyGo() {
#ifdef M_MXFAST
  mallopt(M_MXFAST, 0);
#endif
}

void trimHeapTopOnlyPastThreshold() {
#ifdef M_TRIM_THRESHOLD
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapTrimThreshold));
#endif
}

void returnFreedPages() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace engine
