#pragma once
// Background music and effects with pause and resume; with no sound device
// here it keeps the playing/paused state and records every request as text.
#include <set>
#include <string>
#include <vector>

namespace engine {

class AudioEngine {
 public:
  static AudioEngine* getInstance();
  // Destroys the instance; the next getInstance starts afresh.
  static void end();

  void playBackgroundMusic(const std::string& path, bool loop);
  void stopBackgroundMusic();
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  // Started and not paused.
  bool isBackgroundMusicPlaying() const { return !m_musicPath.empty() && !m_musicPaused; }
  const std::string& getBackgroundMusicPath() const { return m_musicPath; }
  bool isBackgroundMusicLooping() const { return m_musicLoop; }

  // Returns the effect's id (never 0).
  unsigned playEffect(const std::string& path, bool loop = false);
  void pauseAllEffects();
  void resumeAllEffects();
  void stopAllEffects();
  bool areEffectsPaused() const { return m_effectsPaused; }
  // Looping effects sound until stopped; one-shot effects have no length here.
  size_t loopingEffectCount() const { return m_loopingEffects.size(); }

  // "playBackgroundMusic PATH[ loop]", "stopBackgroundMusic",
  // "pauseBackgroundMusic", "resumeBackgroundMusic", "playEffect PATH[ loop]",
  // "pauseAllEffects", "resumeAllEffects", "stopAllEffects", in order.
  const std::vector<std::string>& requests() const { return m_requests; }
  void clearRequests() { m_requests.clear(); }

 private:
  AudioEngine() = default;

  std::vector<std::string> m_requests;
  std::string m_musicPath;  // empty: no music
  bool m_musicLoop = false;
  bool m_musicPaused = false;
  std::set<unsigned> m_loopingEffects;
  bool m_effectsPaused = false;
  unsigned m_lastEffectId = 0;
};

}  // namespace engine
