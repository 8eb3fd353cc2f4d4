/*
 * Reads the system's wall clock, which can jump when reset.
 */
#include "src/util/CurrentTime.h"

#include <sys/time.h>

int64_t getCurrentTime() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}
