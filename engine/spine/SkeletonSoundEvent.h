#pragma once
// The skeleton runtime's sound-event hook: one script handler shared by all
// skeleton animations, called with the sound name of "soundeffect_" events.
#include <string>

namespace engine {

class SkeletonSoundEvent {
 public:
  static constexpr const char* kPrefix = "soundeffect_";

  // Script handler id; 0: none. It outlives a reload of the script state,
  // where the id goes void until scripts register again.
  static int m_soundHandler;

  // For an animation event: when the name begins with the prefix and a
  // handler is stored, calls it with the rest of the name and cleans the stack.
  static void onAnimationEvent(const std::string& eventName);
};

}  // namespace engine
