#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/base/SdlLibrary.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {

AudioEngine* g_audio = nullptr;

// Bigger files are not sounds a game plays; they would only take the memory.
constexpr long kMaxSoundBytes = 64L * 1024 * 1024;
// Decoded effects kept; beyond it the effects not sounding are dropped.
constexpr size_t kMaxCachedEffects = 128;
constexpr int kMixerChannels = 32;

float clampVolume(float v) { return v != v ? 1.f : std::min(1.f, std::max(0.f, v)); }

int mixerVolume(float v) { return static_cast<int>(v * MIX_MAX_VOLUME + 0.5f); }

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

AudioEngine::~AudioEngine() {
  if (!m_outputOpen) return;
  sdlMixer().Mix_HaltChannel(-1);
  freeMusic();
  for (auto& chunk : m_chunks) sdlMixer().Mix_FreeChunk(chunk.second);
  sdlMixer().Mix_CloseAudio();
  sdlMixer().Mix_Quit();
  sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioEngine::openOutput() {
  if (m_outputOpen) return true;
  std::string error;
  if (!loadSdlMixer(&error)) {
    log("AudioEngine: no sound library (%s); sound requests are recorded only", error.c_str());
    return false;
  }
  if (sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log("AudioEngine: no sound device (%s); sound requests are recorded only", sdl().SDL_GetError());
    return false;
  }
  sdlMixer().Mix_Init(MIX_INIT_OGG);
  if (sdlMixer().Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log("AudioEngine: cannot open the sound device (%s); sound requests are recorded only", sdl().SDL_GetError());
    sdlMixer().Mix_Quit();
    sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  sdlMixer().Mix_AllocateChannels(kMixerChannels);
  sdlMixer().Mix_VolumeMusic(mixerVolume(m_musicVolume));
  sdlMixer().Mix_Volume(-1, mixerVolume(m_effectsVolume));
  m_outputOpen = true;
  return true;
}

bool AudioEngine::readSound(const std::string& path, std::string* data) {
  FileUtils* files = FileUtils::getInstance();
  const std::string full = files->fullPathForFilename(path);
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
  if (m_outputOpen || path.empty() || m_reportedPaths.count(path)) return;
  if (FileUtils::getInstance()->fullPathForFilename(path).empty()) {
    m_reportedPaths.insert(path);
    log("AudioEngine: sound '%s' not found", path.c_str());
  }
}

void AudioEngine::freeMusic() {
  if (!m_music) return;
  sdlMixer().Mix_HaltMusic();
  sdlMixer().Mix_FreeMusic(m_music);
  m_music = nullptr;
  m_musicData.clear();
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
  checkSilentSound(path);
  if (!m_outputOpen) return;
  freeMusic();
  if (!readSound(path, &m_musicData)) return;
  m_music = sdlMixer().Mix_LoadMUS_RW(
      sdl().SDL_RWFromConstMem(m_musicData.data(), static_cast<int>(m_musicData.size())), 1);
  if (!m_music) {
    if (m_reportedPaths.insert(path).second)
      log("AudioEngine: cannot decode '%s': %s", path.c_str(), sdl().SDL_GetError());
    m_musicData.clear();
    return;
  }
  if (sdlMixer().Mix_PlayMusic(m_music, loop ? -1 : 1) != 0)
    log("AudioEngine: cannot play '%s': %s", path.c_str(), sdl().SDL_GetError());
}

void AudioEngine::stopBackgroundMusic() {
  m_requests.push_back("stopBackgroundMusic");
  m_musicPath.clear();
  m_musicLoop = false;
  m_musicPaused = false;
  if (m_outputOpen) freeMusic();
}

void AudioEngine::pauseBackgroundMusic() {
  m_requests.push_back("pauseBackgroundMusic");
  if (!m_musicPath.empty()) m_musicPaused = true;
  if (m_outputOpen && m_music) sdlMixer().Mix_PauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
  m_requests.push_back("resumeBackgroundMusic");
  m_musicPaused = false;
  if (m_outputOpen && m_music) sdlMixer().Mix_ResumeMusic();
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
  m_musicVolume = clampVolume(volume);
  m_requests.push_back("setBackgroundMusicVolume " + volumeText(m_musicVolume));
  if (m_outputOpen) sdlMixer().Mix_VolumeMusic(mixerVolume(m_musicVolume));
}

Mix_Chunk* AudioEngine::effectChunk(const std::string& path) {
  auto it = m_chunks.find(path);
  if (it != m_chunks.end()) return it->second;
  std::string data;
  if (!readSound(path, &data)) return nullptr;
  Mix_Chunk* chunk = sdlMixer().Mix_LoadWAV_RW(sdl().SDL_RWFromConstMem(data.data(), static_cast<int>(data.size())), 1);
  if (!chunk) {
    if (m_reportedPaths.insert(path).second)
      log("AudioEngine: cannot decode '%s': %s", path.c_str(), sdl().SDL_GetError());
    return nullptr;
  }
  if (m_chunks.size() >= kMaxCachedEffects) {
    std::set<Mix_Chunk*> sounding;
    for (int channel = 0; channel < sdlMixer().Mix_AllocateChannels(-1); ++channel)
      if (sdlMixer().Mix_Playing(channel)) sounding.insert(sdlMixer().Mix_GetChunk(channel));
    for (auto c = m_chunks.begin(); c != m_chunks.end();) {
      if (sounding.count(c->second)) {
        ++c;
      } else {
        sdlMixer().Mix_FreeChunk(c->second);
        c = m_chunks.erase(c);
      }
    }
  }
  m_chunks[path] = chunk;
  return chunk;
}

unsigned AudioEngine::playEffect(const std::string& path, bool loop) {
  m_requests.push_back("playEffect " + path + (loop ? " loop" : ""));
  if (++m_lastEffectId == 0) ++m_lastEffectId;
  if (loop && !path.empty()) m_loopingEffects.insert(m_lastEffectId);
  checkSilentSound(path);
  if (m_outputOpen && !path.empty()) {
    if (Mix_Chunk* chunk = effectChunk(path)) {
      const int channel = sdlMixer().Mix_PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
      if (channel >= 0) {
        // A channel serves one effect at a time.
        for (auto it = m_effectChannels.begin(); it != m_effectChannels.end();)
          it = it->second == channel ? m_effectChannels.erase(it) : std::next(it);
        m_effectChannels[m_lastEffectId] = channel;
      }
    }
  }
  return m_lastEffectId;
}

void AudioEngine::stopEffect(unsigned id) {
  m_requests.push_back("stopEffect " + std::to_string(id));
  m_loopingEffects.erase(id);
  auto it = m_effectChannels.find(id);
  if (it == m_effectChannels.end()) return;
  if (m_outputOpen) sdlMixer().Mix_HaltChannel(it->second);
  m_effectChannels.erase(it);
}

void AudioEngine::pauseAllEffects() {
  m_requests.push_back("pauseAllEffects");
  m_effectsPaused = true;
  if (m_outputOpen) sdlMixer().Mix_Pause(-1);
}

void AudioEngine::resumeAllEffects() {
  m_requests.push_back("resumeAllEffects");
  m_effectsPaused = false;
  if (m_outputOpen) sdlMixer().Mix_Resume(-1);
}

void AudioEngine::stopAllEffects() {
  m_requests.push_back("stopAllEffects");
  m_loopingEffects.clear();
  m_effectsPaused = false;
  m_effectChannels.clear();
  if (m_outputOpen) sdlMixer().Mix_HaltChannel(-1);
}

void AudioEngine::setEffectsVolume(float volume) {
  m_effectsVolume = clampVolume(volume);
  m_requests.push_back("setEffectsVolume " + volumeText(m_effectsVolume));
  if (m_outputOpen) sdlMixer().Mix_Volume(-1, mixerVolume(m_effectsVolume));
}

void AudioEngine::preloadEffect(const std::string& path) {
  m_requests.push_back("preloadEffect " + path);
  checkSilentSound(path);
  if (m_outputOpen && !path.empty()) effectChunk(path);
}

void AudioEngine::unloadEffect(const std::string& path) {
  m_requests.push_back("unloadEffect " + path);
  auto it = m_chunks.find(path);
  if (it == m_chunks.end()) return;
  for (int channel = 0; channel < sdlMixer().Mix_AllocateChannels(-1); ++channel)
    if (sdlMixer().Mix_GetChunk(channel) == it->second) sdlMixer().Mix_HaltChannel(channel);
  sdlMixer().Mix_FreeChunk(it->second);
  m_chunks.erase(it);
}

}  // namespace engine
