/*
 * Plays through SDL2_mixer, with both libraries called through the tables from sdl() and
 * sdlMixer(). Music and effects differ in who owns the bytes: music is streamed from m_musicData,
 * which must outlive m_music, while an effect is decoded whole into a chunk that m_chunks owns
 * until it is unloaded, evicted or the backend is destroyed. open() is the only way to get an
 * instance, so the other methods can count on an open device.
 */
#include "engine/audio/SdlMixerOutput.h"

#include <set>

#include "engine/base/Log.h"
#include "engine/base/SdlLibrary.h"

namespace engine {

namespace {

// Decoded effects kept; beyond it the effects not sounding are dropped.
constexpr size_t kMaxCachedEffects = 128;
constexpr int kMixerChannels = 32;

// Scales to the mixer's 0 to 128 and rounds to nearest: 0.7 gives 89.6, plus 0.5 is 90.1, cut to
// 90.
int mixerVolume(float v) { return static_cast<int>(v * MIX_MAX_VOLUME + 0.5f); }

}  // namespace

// Each step needs the one before it, and a failure undoes what was already set up.
std::unique_ptr<SdlMixerOutput> SdlMixerOutput::open() {
  std::string error;
  if (!loadSdlMixer(&error)) {
    log("AudioEngine: no sound library (%s); sound requests are recorded only", error.c_str());
    return nullptr;
  }
  if (sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log("AudioEngine: no sound device (%s); sound requests are recorded only", sdl().SDL_GetError());
    return nullptr;
  }
  sdlMixer().Mix_Init(MIX_INIT_OGG);
  // 44100 Hz stereo in blocks of 1024 sample frames, about 23 ms each.
  if (sdlMixer().Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    // Logged before the clean-up calls, which could replace SDL's error text.
    log("AudioEngine: cannot open the sound device (%s); sound requests are recorded only", sdl().SDL_GetError());
    sdlMixer().Mix_Quit();
    sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  sdlMixer().Mix_AllocateChannels(kMixerChannels);
  // The constructor is private, so std::make_unique cannot be used.
  return std::unique_ptr<SdlMixerOutput>(new SdlMixerOutput());
}

// Tears down in reverse: sound stops first, then music and chunks are freed while the mixer is
// still open, then the device and SDL's audio close.
SdlMixerOutput::~SdlMixerOutput() {
  sdlMixer().Mix_HaltChannel(-1);
  freeMusic();
  for (auto& chunk : m_chunks) sdlMixer().Mix_FreeChunk(chunk.second);
  sdlMixer().Mix_CloseAudio();
  sdlMixer().Mix_Quit();
  sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlMixerOutput::lastError() const { return sdl().SDL_GetError(); }

void SdlMixerOutput::freeMusic() {
  if (!m_music) return;
  // The mixer reads m_musicData while it plays, so the bytes are cleared only after the music is
  // halted and freed.
  sdlMixer().Mix_HaltMusic();
  sdlMixer().Mix_FreeMusic(m_music);
  m_music = nullptr;
  m_musicData.clear();
}

bool SdlMixerOutput::playMusic(const std::string& data, bool loop) {
  freeMusic();
  m_musicData = data;
  // SDL_RWFromConstMem does not copy, hence the member copy above; the final 1 lets the mixer
  // close the stream itself, also on failure.
  m_music = sdlMixer().Mix_LoadMUS_RW(
      sdl().SDL_RWFromConstMem(m_musicData.data(), static_cast<int>(m_musicData.size())), 1);
  if (!m_music) {
    m_musicData.clear();
    return false;
  }
  // For music -1 repeats for ever and 1 plays once. A failure to start is only logged, because
  // false is kept for data that cannot be decoded.
  if (sdlMixer().Mix_PlayMusic(m_music, loop ? -1 : 1) != 0)
    log("AudioEngine: cannot play the music: %s", sdl().SDL_GetError());
  return true;
}

void SdlMixerOutput::stopMusic() { freeMusic(); }

void SdlMixerOutput::pauseMusic() {
  if (m_music) sdlMixer().Mix_PauseMusic();
}

void SdlMixerOutput::resumeMusic() {
  if (m_music) sdlMixer().Mix_ResumeMusic();
}

void SdlMixerOutput::setMusicVolume(float volume) { sdlMixer().Mix_VolumeMusic(mixerVolume(volume)); }

bool SdlMixerOutput::loadEffect(const std::string& path, const std::string& data) {
  // Decoding comes before the eviction, so a bad file costs no cached effect; data is not needed
  // afterwards.
  Mix_Chunk* chunk = sdlMixer().Mix_LoadWAV_RW(sdl().SDL_RWFromConstMem(data.data(), static_cast<int>(data.size())), 1);
  if (!chunk) return false;
  if (m_chunks.size() >= kMaxCachedEffects) {
    // Mix_GetChunk still names a channel's last chunk after it has ended, so Mix_Playing is asked
    // first. With 32 channels at most 32 of 128 effects survive, and the new one makes 33.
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
  return true;
}

void SdlMixerOutput::unloadEffect(const std::string& path) {
  auto it = m_chunks.find(path);
  if (it == m_chunks.end()) return;
  // Passing -1 only asks for the number of channels. Each one using the chunk is halted before its
  // memory is freed.
  for (int channel = 0; channel < sdlMixer().Mix_AllocateChannels(-1); ++channel)
    if (sdlMixer().Mix_GetChunk(channel) == it->second) sdlMixer().Mix_HaltChannel(channel);
  sdlMixer().Mix_FreeChunk(it->second);
  m_chunks.erase(it);
}

int SdlMixerOutput::playEffect(const std::string& path, bool loop) {
  auto it = m_chunks.find(path);
  if (it == m_chunks.end()) return -1;
  // The first -1 picks a free channel and the last sets no time limit. Here 0 means play once,
  // unlike for music; with all channels busy the result is -1.
  return sdlMixer().Mix_PlayChannelTimed(-1, it->second, loop ? -1 : 0, -1);
}

void SdlMixerOutput::stopChannel(int channel) { sdlMixer().Mix_HaltChannel(channel); }

void SdlMixerOutput::pauseEffects() { sdlMixer().Mix_Pause(-1); }

void SdlMixerOutput::resumeEffects() { sdlMixer().Mix_Resume(-1); }

void SdlMixerOutput::setEffectsVolume(float volume) { sdlMixer().Mix_Volume(-1, mixerVolume(volume)); }

}  // namespace engine
