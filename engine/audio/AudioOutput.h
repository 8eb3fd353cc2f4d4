#pragma once
// Where the audio engine's requests sound: a sound device's backend. The
// audio engine keeps the requests, the state and the files; a backend only
// decodes and plays. The desktop's is SDL2_mixer (SdlMixerOutput).
#include <memory>
#include <string>

namespace engine {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // The music's file bytes (the backend may keep using them until the next
  // music); false (logged once by the caller) when they cannot be decoded.
  virtual bool playMusic(const std::string& data, bool loop) = 0;
  virtual void stopMusic() = 0;
  virtual void pauseMusic() = 0;
  virtual void resumeMusic() = 0;
  // 0 to 1.
  virtual void setMusicVolume(float volume) = 0;

  // Decoded effects by path: loadEffect keeps one (false: cannot decode).
  virtual bool hasEffect(const std::string& path) const = 0;
  virtual bool loadEffect(const std::string& path, const std::string& data) = 0;
  // Stops it where it sounds, then forgets it.
  virtual void unloadEffect(const std::string& path) = 0;
  // A loaded effect on a free channel: the channel, or -1.
  virtual int playEffect(const std::string& path, bool loop) = 0;
  // -1 stops every channel.
  virtual void stopChannel(int channel) = 0;
  virtual void pauseEffects() = 0;
  virtual void resumeEffects() = 0;
  virtual void setEffectsVolume(float volume) = 0;

  // The backend's text for its last failure.
  virtual std::string lastError() const = 0;
};

// The sound device of this platform, or nullptr (logged) when there is none.
// Android's backend is still missing: there it is always nullptr.
std::unique_ptr<AudioOutput> openPlatformAudioOutput();

}  // namespace engine
