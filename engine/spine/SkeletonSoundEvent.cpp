#include "engine/spine/SkeletonSoundEvent.h"

#include <cstring>

namespace engine {

std::function<void(const std::string& sound)> SkeletonSoundEvent::m_soundHandler;

void SkeletonSoundEvent::onAnimationEvent(const std::string& eventName) {
  const size_t prefixLength = std::strlen(kPrefix);
  if (!m_soundHandler || eventName.compare(0, prefixLength, kPrefix) != 0) return;
  // A copy for the call: the handler may set another.
  const auto handler = m_soundHandler;
  handler(eventName.substr(prefixLength));
}

}  // namespace engine
