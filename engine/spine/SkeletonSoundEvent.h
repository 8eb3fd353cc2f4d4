#pragma once
// The skeleton runtime's sound-event hook: one handler shared by all
// skeleton animations, called with the sound name of "soundeffect_" events.
#include <functional>
#include <string>

namespace engine {

class SkeletonSoundEvent {
 public:
  static constexpr const char* kPrefix = "soundeffect_";

  // Called with the rest of the event's name; empty: none. Whoever sets it
  // decides what outlives a reload of the script state.
  static std::function<void(const std::string& sound)> m_soundHandler;

  // For an animation event: when the name begins with the prefix and a
  // handler is stored, calls it with the rest of the name.
  static void onAnimationEvent(const std::string& eventName);
};

}  // namespace engine
