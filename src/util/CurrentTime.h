#pragma once
#include <cstdint>

// Milliseconds since 1970-01-01 00:00 UTC: seconds × 1000 + microseconds / 1000.
int64_t getCurrentTime();
