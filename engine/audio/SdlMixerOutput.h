#pragma once
// The desktop's sound device through SDL2_mixer (opened at run time): WAV,
// OGG and what the mixer decodes, 32 channels for effects.
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioOutput.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace engine {

class SdlMixerOutput : public AudioOutput {
 public:
  // nullptr (logged) without the library or a device; SDL's audio driver
  // settings apply (SDL_AUDIODRIVER).
  static std::unique_ptr<SdlMixerOutput> open();
  ~SdlMixerOutput() override;

  bool playMusic(const std::string& data, bool loop) override;
  void stopMusic() override;
  void pauseMusic() override;
  void resumeMusic() override;
  void setMusicVolume(float volume) override;
  bool hasEffect(const std::string& path) const override { return m_chunks.count(path) > 0; }
  bool loadEffect(const std::string& path, const std::string& data) override;
  void unloadEffect(const std::string& path) override;
  int playEffect(const std::string& path, bool loop) override;
  void stopChannel(int channel) override;
  void pauseEffects() override;
  void resumeEffects() override;
  void setEffectsVolume(float volume) override;
  std::string lastError() const override;

 private:
  SdlMixerOutput() = default;
  void freeMusic();

  _Mix_Music* m_music = nullptr;
  std::string m_musicData;  // the mixer streams the music from it
  std::map<std::string, Mix_Chunk*> m_chunks;
};

}  // namespace engine
