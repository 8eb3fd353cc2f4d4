#pragma once
// The barrier around every native entry point that the Java host calls: a
// C++ exception must never unwind into the Java VM (that aborts the process),
// so it becomes an engine log line and the entry point's fallback result.
#include <exception>
#include <utility>

#include "engine/base/Log.h"

namespace engine {

template <class Result, class Body>
Result jniBarrier(const char* entry, Result fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& e) {
    log("%s failed: %s", entry, e.what());
  } catch (...) {
    log("%s failed with an unknown exception", entry);
  }
  return fallback;
}

template <class Body>
void jniBarrier(const char* entry, Body&& body) noexcept {
  jniBarrier(entry, 0, [&] {
    std::forward<Body>(body)();
    return 0;
  });
}

}  // namespace engine
