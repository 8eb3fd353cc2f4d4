#pragma once
// Background music and effects with pause, resume, stop and volumes. Every
// request is recorded as text; once the sound device is open (openOutput,
// SDL2_mixer: WAV, OGG and what the mixer decodes) requests also play.
#include <map>
#include <set>
#include <string>
#include <vector>

struct Mix_Chunk;
struct _Mix_Music;

namespace engine {

class AudioEngine {
 public:
  static AudioEngine* getInstance();
  // Destroys the instance and closes the device; the next getInstance starts afresh.
  static void end();

  // Opens the sound device; false (logged) when there is none, and requests
  // stay recorded only. SDL's audio driver settings apply (SDL_AUDIODRIVER).
  bool openOutput();
  bool isOutputOpen() const { return m_outputOpen; }

  void playBackgroundMusic(const std::string& path, bool loop);
  void stopBackgroundMusic();
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  // Started and not paused.
  bool isBackgroundMusicPlaying() const { return !m_musicPath.empty() && !m_musicPaused; }
  const std::string& getBackgroundMusicPath() const { return m_musicPath; }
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
  Mix_Chunk* effectChunk(const std::string& path);
  void freeMusic();

  std::vector<std::string> m_requests;
  std::string m_musicPath;  // empty: no music
  bool m_musicLoop = false;
  bool m_musicPaused = false;
  std::set<unsigned> m_loopingEffects;
  bool m_effectsPaused = false;
  unsigned m_lastEffectId = 0;
  float m_musicVolume = 1.f;
  float m_effectsVolume = 1.f;

  bool m_outputOpen = false;
  _Mix_Music* m_music = nullptr;
  std::string m_musicData;  // the mixer streams the music from it
  std::map<std::string, Mix_Chunk*> m_chunks;
  std::map<unsigned, int> m_effectChannels;  // effect id -> mixer channel
  std::set<std::string> m_reportedPaths;
};

}  // namespace engine
