#pragma once
// The skeleton runtime's sound-event hook: one script handler shared by all
// skeleton animations, called with the sound name of "soundeffect_" events.
#include <memory>
#include <string>

namespace engine {

class ScriptCallback;

class SkeletonSoundEvent {
 public:
  static constexpr const char* kPrefix = "soundeffect_";

  // The script function; null: none. Replacing it lets the old one go. It
  // outlives a reload of the script state, where it calls nothing until
  // scripts register again.
  static std::shared_ptr<ScriptCallback> m_soundHandler;

  // For an animation event: when the name begins with the prefix and a
  // handler is stored, calls it with the rest of the name and cleans the stack.
  static void onAnimationEvent(const std::string& eventName);
};

}  // namespace engine
