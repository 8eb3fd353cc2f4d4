#include "engine/audio/AudioEngine.h"

#include "engine/base/Log.h"

namespace engine {

namespace {
AudioEngine* g_audio = nullptr;
}

AudioEngine* AudioEngine::getInstance() {
  if (!g_audio) g_audio = new AudioEngine();
  return g_audio;
}

void AudioEngine::end() {
  delete g_audio;
  g_audio = nullptr;
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
  m_requests.push_back("playBackgroundMusic " + path + (loop ? " loop" : ""));
  if (path.empty()) {
    log("AudioEngine::playBackgroundMusic without a path; ignored");
    return;
  }
  m_musicPath = path;
  m_musicLoop = loop;
  m_musicPaused = false;
}

void AudioEngine::stopBackgroundMusic() {
  m_requests.push_back("stopBackgroundMusic");
  m_musicPath.clear();
  m_musicLoop = false;
  m_musicPaused = false;
}

void AudioEngine::pauseBackgroundMusic() {
  m_requests.push_back("pauseBackgroundMusic");
  if (!m_musicPath.empty()) m_musicPaused = true;
}

void AudioEngine::resumeBackgroundMusic() {
  m_requests.push_back("resumeBackgroundMusic");
  m_musicPaused = false;
}

unsigned AudioEngine::playEffect(const std::string& path, bool loop) {
  m_requests.push_back("playEffect " + path + (loop ? " loop" : ""));
  if (++m_lastEffectId == 0) ++m_lastEffectId;
  if (loop && !path.empty()) m_loopingEffects.insert(m_lastEffectId);
  return m_lastEffectId;
}

void AudioEngine::pauseAllEffects() {
  m_requests.push_back("pauseAllEffects");
  m_effectsPaused = true;
}

void AudioEngine::resumeAllEffects() {
  m_requests.push_back("resumeAllEffects");
  m_effectsPaused = false;
}

void AudioEngine::stopAllEffects() {
  m_requests.push_back("stopAllEffects");
  m_loopingEffects.clear();
  m_effectsPaused = false;
}

}  // namespace engine
