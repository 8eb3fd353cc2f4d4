#include "engine/spine/SkeletonSoundEvent.h"

#include <cstring>

#include "engine/script/ScriptCallback.h"

namespace engine {

std::shared_ptr<ScriptCallback> SkeletonSoundEvent::m_soundHandler;

void SkeletonSoundEvent::onAnimationEvent(const std::string& eventName) {
  const size_t prefixLength = std::strlen(kPrefix);
  if (!m_soundHandler || eventName.compare(0, prefixLength, kPrefix) != 0) return;
  // Held for the call: the function may register another.
  const std::shared_ptr<ScriptCallback> handler = m_soundHandler;
  const std::string sound = eventName.substr(prefixLength);
  handler->call("skeleton sound event", [&sound](lua_State* L) {
    lua_pushlstring(L, sound.data(), sound.size());
    return 1;
  });
}

}  // namespace engine
