#pragma once
// Background music and effects with pause, resume, stop and volumes. Every
// request is recorded as text; once a sound device is open (openOutput: the
// platform's backend, AudioOutput) requests also play.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace engine {

class AudioEngine {
 public:
  static AudioEngine* getInstance();
  // Destroys the instance and closes the device; the next getInstance starts afresh.
  static void end();

  // Opens the platform's sound device; false (logged) when there is none,
  // and requests stay recorded only.
  bool openOutput();
  // Plays through this backend from now on, at the current volumes (nullptr:
  // recorded only).
  void setOutput(std::unique_ptr<AudioOutput> output);

  void playBackgroundMusic(const std::string& path, bool loop);
  void stopBackgroundMusic();
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  // Started and not paused.
  bool isBackgroundMusicPlaying() const { return !m_musicPath.empty() && !m_musicPaused; }
  bool isBackgroundMusicLooping() const { return m_musicLoop; }
  // 0 (silent) to 1 (full); other values are clamped.
  void setBackgroundMusicVolume(float volume);
  float getBackgroundMusicVolume() const { return m_musicVolume; }

  // Returns the effect's id (never 0).
  unsigned playEffect(const std::string& path, bool loop = false);
  void stopEffect(unsigned id);
  void pauseAllEffects();
  void resumeAllEffects();
  void stopAllEffects();
  bool areEffectsPaused() const { return m_effectsPaused; }
  // Looping effects sound until stopped; one-shot effects have no length here.
  size_t loopingEffectCount() const { return m_loopingEffects.size(); }
  void setEffectsVolume(float volume);
  float getEffectsVolume() const { return m_effectsVolume; }
  // Decodes an effect ahead of its first play; unloading stops it first.
  void preloadEffect(const std::string& path);
  void unloadEffect(const std::string& path);

  // "playBackgroundMusic PATH[ loop]", "stopBackgroundMusic",
  // "pauseBackgroundMusic", "resumeBackgroundMusic",
  // "setBackgroundMusicVolume V", "playEffect PATH[ loop]", "stopEffect ID",
  // "pauseAllEffects", "resumeAllEffects", "stopAllEffects",
  // "setEffectsVolume V", "preloadEffect PATH", "unloadEffect PATH", in order.
  const std::vector<std::string>& requests() const { return m_requests; }
  void clearRequests() { m_requests.clear(); }

 private:
  AudioEngine() = default;
  ~AudioEngine();
  // The file's bytes through the search paths; false (logged once per path)
  // when it is missing or too large.
  bool readSound(const std::string& path, std::string* data);
  // Without output nothing reads the file: a missing one is still named, once.
  void checkSilentSound(const std::string& path);
  // Loads the effect into the backend when it is not there yet.
  bool loadEffect(const std::string& path);
  // Logged once per path.
  void reportUndecodable(const std::string& path);

  std::vector<std::string> m_requests;
  std::string m_musicPath;  // empty: no music
  bool m_musicLoop = false;
  bool m_musicPaused = false;
  std::set<unsigned> m_loopingEffects;
  bool m_effectsPaused = false;
  unsigned m_lastEffectId = 0;
  float m_musicVolume = 1.f;
  float m_effectsVolume = 1.f;

  std::unique_ptr<AudioOutput> m_output;
  std::map<unsigned, int> m_effectChannels;  // effect id -> the backend's channel
  std::set<std::string> m_reportedPaths;
};

}  // namespace engine
