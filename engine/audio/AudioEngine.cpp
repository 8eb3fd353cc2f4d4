/*
 * Every play, pause, stop, volume, preload and unload request is written to m_requests and updates
 * the engine's own state, whether or not an output is set; with one, it is also passed on to the
 * backend. An effect goes from playEffect through loadEffect and readSound to the backend, and the
 * channel that comes back is kept under the effect's id so that stopEffect can find it. The three
 * methods that log a bad sound share m_reportedPaths, so one path is logged once at most, even if
 * it later fails in another way.
 */
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {

AudioEngine* g_audio = nullptr;

// Bigger files are not sounds a game plays; they would only take the memory.
constexpr long kMaxSoundBytes = 64L * 1024 * 1024;

// NaN is the one value unequal to itself and becomes 1; otherwise -0.5 gives 0 and 1.7 gives 1.
float clampVolume(float v) { return v != v ? 1.f : std::min(1.f, std::max(0.f, v)); }

// %g drops trailing zeros, so the request text reads "0.5" or "1".
std::string volumeText(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

AudioEngine* AudioEngine::getInstance() {
  if (!g_audio) g_audio = new AudioEngine();
  return g_audio;
}

void AudioEngine::end() {
  delete g_audio;
  g_audio = nullptr;
}

// Private, so only end() can delete the engine; destroying m_output is what closes the device.
AudioEngine::~AudioEngine() = default;

bool AudioEngine::openOutput() {
  if (!m_output) setOutput(openPlatformAudioOutput());
  return m_output != nullptr;
}

// Channel numbers belong to the backend that gave them, so the old ones are forgotten before the
// switch. A new backend gets the stored volumes, but music requested earlier is not started on it.
void AudioEngine::setOutput(std::unique_ptr<AudioOutput> output) {
  m_effectChannels.clear();
  m_output = std::move(output);
  if (!m_output) return;
  m_output->setMusicVolume(m_musicVolume);
  m_output->setEffectsVolume(m_effectsVolume);
}

bool AudioEngine::readSound(const std::string& path, std::string* data) {
  FileUtils* files = FileUtils::getInstance();
  const std::string full = files->fullPathForFilename(path);
  // -1 stands for a path that was not found; a file of exactly 64 MiB still passes the check
  // below.
  const long size = full.empty() ? -1 : files->getFileSize(full);
  const char* problem = nullptr;
  if (full.empty())
    problem = "not found";
  else if (size > kMaxSoundBytes)
    problem = "larger than 64 MiB";
  else if (!files->getContents(full, true, data))
    problem = "cannot be read";
  if (!problem) return true;
  if (m_reportedPaths.insert(path).second) log("AudioEngine: sound '%s' %s", path.c_str(), problem);
  return false;
}

void AudioEngine::checkSilentSound(const std::string& path) {
  // With an output set, readSound does the reporting, so this lookup is left out.
  if (m_output || path.empty() || m_reportedPaths.count(path)) return;
  if (FileUtils::getInstance()->fullPathForFilename(path).empty()) {
    m_reportedPaths.insert(path);
    log("AudioEngine: sound '%s' not found", path.c_str());
  }
}

// Needs m_output, and must directly follow the failed call, since lastError holds only the latest
// failure.
void AudioEngine::reportUndecodable(const std::string& path) {
  if (m_reportedPaths.insert(path).second)
    log("AudioEngine: cannot decode '%s': %s", path.c_str(), m_output->lastError().c_str());
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
  m_requests.push_back("playBackgroundMusic " + path + (loop ? " loop" : ""));
  // An empty path is recorded, but music already playing goes on unchanged.
  if (path.empty()) {
    log("AudioEngine::playBackgroundMusic without a path; ignored");
    return;
  }
  // State follows the request before the file is looked at, so it is the same with or without a
  // device.
  m_musicPath = path;
  m_musicLoop = loop;
  m_musicPaused = false;
  checkSilentSound(path);
  if (!m_output) return;
  // The old music stops even if the new file then turns out to be unreadable.
  m_output->stopMusic();
  std::string data;
  if (!readSound(path, &data)) return;
  if (!m_output->playMusic(data, loop)) reportUndecodable(path);
}

void AudioEngine::stopBackgroundMusic() {
  m_requests.push_back("stopBackgroundMusic");
  m_musicPath.clear();
  m_musicLoop = false;
  m_musicPaused = false;
  if (m_output) m_output->stopMusic();
}

void AudioEngine::pauseBackgroundMusic() {
  m_requests.push_back("pauseBackgroundMusic");
  // Without music there is nothing to pause, so the flag stays false.
  if (!m_musicPath.empty()) m_musicPaused = true;
  if (m_output) m_output->pauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
  m_requests.push_back("resumeBackgroundMusic");
  m_musicPaused = false;
  if (m_output) m_output->resumeMusic();
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
  m_musicVolume = clampVolume(volume);
  m_requests.push_back("setBackgroundMusicVolume " + volumeText(m_musicVolume));
  if (m_output) m_output->setMusicVolume(m_musicVolume);
}

// Callers check m_output first. A path the backend still holds is not read again; one it has
// dropped is loaded anew.
bool AudioEngine::loadEffect(const std::string& path) {
  if (m_output->hasEffect(path)) return true;
  std::string data;
  if (!readSound(path, &data)) return false;
  if (m_output->loadEffect(path, data)) return true;
  reportUndecodable(path);
  return false;
}

unsigned AudioEngine::playEffect(const std::string& path, bool loop) {
  m_requests.push_back("playEffect " + path + (loop ? " loop" : ""));
  // Ids count up and skip 0 when the unsigned counter wraps: after 4294967295 comes 1.
  if (++m_lastEffectId == 0) ++m_lastEffectId;
  if (loop && !path.empty()) m_loopingEffects.insert(m_lastEffectId);
  checkSilentSound(path);
  if (m_output && !path.empty() && loadEffect(path)) {
    const int channel = m_output->playEffect(path, loop);
    // If effect 5 has ended on channel 3 and effect 9 now gets channel 3, the entry for 5 must go,
    // or stopEffect(5) would silence 9.
    if (channel >= 0) {
      // A channel serves one effect at a time.
      for (auto it = m_effectChannels.begin(); it != m_effectChannels.end();)
        it = it->second == channel ? m_effectChannels.erase(it) : std::next(it);
      m_effectChannels[m_lastEffectId] = channel;
    }
  }
  return m_lastEffectId;
}

void AudioEngine::stopEffect(unsigned id) {
  m_requests.push_back("stopEffect " + std::to_string(id));
  m_loopingEffects.erase(id);
  auto it = m_effectChannels.find(id);
  // Ids that never got a channel, or whose channel has since been reused, end here.
  if (it == m_effectChannels.end()) return;
  if (m_output) m_output->stopChannel(it->second);
  m_effectChannels.erase(it);
}

void AudioEngine::pauseAllEffects() {
  m_requests.push_back("pauseAllEffects");
  m_effectsPaused = true;
  if (m_output) m_output->pauseEffects();
}

void AudioEngine::resumeAllEffects() {
  m_requests.push_back("resumeAllEffects");
  m_effectsPaused = false;
  if (m_output) m_output->resumeEffects();
}

void AudioEngine::stopAllEffects() {
  m_requests.push_back("stopAllEffects");
  m_loopingEffects.clear();
  // Stopping everything also lifts the pause, as no paused effect is left.
  m_effectsPaused = false;
  m_effectChannels.clear();
  if (m_output) m_output->stopChannel(-1);
}

void AudioEngine::setEffectsVolume(float volume) {
  m_effectsVolume = clampVolume(volume);
  m_requests.push_back("setEffectsVolume " + volumeText(m_effectsVolume));
  if (m_output) m_output->setEffectsVolume(m_effectsVolume);
}

void AudioEngine::preloadEffect(const std::string& path) {
  m_requests.push_back("preloadEffect " + path);
  checkSilentSound(path);
  if (m_output && !path.empty()) loadEffect(path);
}

void AudioEngine::unloadEffect(const std::string& path) {
  m_requests.push_back("unloadEffect " + path);
  if (m_output) m_output->unloadEffect(path);
}

}  // namespace engine
