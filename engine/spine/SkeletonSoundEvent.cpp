/*
 * Passes the tail of a prefixed animation event name to the shared script handler as its one
 * argument, so "soundeffect_jump" arrives as "jump"; with no handler stored, it returns before
 * reaching the script engine.
 */
#include "engine/spine/SkeletonSoundEvent.h"

#include <cstring>

#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"

namespace engine {

int SkeletonSoundEvent::m_soundHandler = 0;

void SkeletonSoundEvent::onAnimationEvent(const std::string& eventName) {
  const size_t prefixLength = std::strlen(kPrefix);
  if (m_soundHandler <= 0 || eventName.compare(0, prefixLength, kPrefix) != 0) return;
  LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
  if (!stack) return;
  const std::string sound = eventName.substr(prefixLength);
  stack->pushString(sound.c_str(), sound.size());
  stack->executeFunctionByHandler(m_soundHandler, 1);
  stack->clean();
}

}  // namespace engine
